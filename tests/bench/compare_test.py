#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""bench/compare run on two small results files: each figure's change, figures that only one
file has, the versions that moved, and what it refuses."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
COMPARE = os.path.join(HERE, "..", "..", "bench", "compare")
OLD = os.path.join(HERE, "results_old.json")
NEW = os.path.join(HERE, "results_new.json")


def compare(*args):
    return subprocess.run([sys.executable, COMPARE, *args], capture_output=True, text=True,
                          check=False)


class CompareTest(unittest.TestCase):
    def test_each_figure_line(self):
        done = compare(OLD, NEW)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        for expected in [
                "commit: 1111111111111111111111111111111111111111 -> "
                "2222222222222222222222222222222222222222",
                "glibc differs: glibc 2.36 -> glibc 2.37",
                "tool instructions: 200000 -> 203000 instructions (+1.50 %)",
                "tool vs peer, system calls: 0.25 -> 0.25 ratio (0.00 %)",
                # 42 lies within the old run's quartiles (38 to 43); 60 lies below 79.
                "tool time: 40 -> 42 ms (+5.00 %), within the old quartiles",
                "peer time: 80 -> 60 ms (-25.00 %)",
                "walk calls beyond the least: 0 -> 2 calls (from 0)",
                "new figure: only in the new file: 1.5 ratio",
                "retired figure: only in the old file: 7 calls",
        ]:
            with self.subTest(expected=expected):
                self.assertIn(expected, lines)
        # Versions that stay put are not listed; every figure has one line.
        self.assertFalse([line for line in lines if line.startswith(("valgrind", "qemu",
                                                                     "kernel"))])
        self.assertEqual(len(lines), 2 + 7)

    def test_same_file_changes_nothing(self):
        done = compare(OLD, OLD)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertNotIn("differs", done.stdout)
        self.assertEqual(sum(line.endswith("(0.00 %)") or line.endswith("old quartiles")
                             for line in done.stdout.splitlines()), 6)

    def test_refusals(self):
        with tempfile.TemporaryDirectory() as work:
            broken = os.path.join(work, "broken.json")
            with open(broken, "w", encoding="utf-8") as f:
                f.write('{"figures": [{"value": 1}]}')
            for args, message in [((OLD,), "usage: bench/compare OLD.json NEW.json"),
                                  ((OLD, broken), "broken.json: not a results file"),
                                  ((os.path.join(work, "absent.json"), NEW),
                                   "absent.json: not a results file")]:
                with self.subTest(args=args):
                    done = compare(*args)
                    self.assertNotEqual(done.returncode, 0)
                    self.assertIn(message, done.stderr)
                    self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    unittest.main()
