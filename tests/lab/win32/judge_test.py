# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The Wine lab's judgments (run_lab.py) on records written here, as wine-scenarios writes
them: a scenario that passes, then the same one with one thing wrong at a time, each of which
must fail with its own reason. The lab itself proves the records are the guest's."""

import os
import tempfile
import unittest

from tests.data import report_text
from tests.lab.win32 import run_lab

GUID = "{4d1e55b2-f16f-11cf-88cb-001111000030}"
UNIT_0120 = f"\\\\?\\hid#vid_1352&pid_0120&mi_00#256&lab-0120&0&0#{GUID}"
UNIT_0121 = f"\\\\?\\hid#vid_1352&pid_0121&mi_00#256&lab-0121&0&0#{GUID}"
# Two units and the units' vendor's 0122 board, beside a device of Wine's own.
LISTED = (f"hid\t1352\t0120\tLAB-0120\t{UNIT_0120}\n"
          f"hid\t1352\t0121\tLAB-0121\t{UNIT_0121}\n"
          f"hid\t1352\t0122\tLAB-0122\t\\\\?\\hid#vid_1352&pid_0122#x#{GUID}\n"
          f"hid\t845e\t0001\t\t\\\\?\\hid#wine_kbd#x#{GUID}\n")
EXPECT = "1352 0120 LAB-0120\n1352 0121 LAB-0121\n1352 0122 LAB-0122\n"
# The exe's report of the two units, as Windows' Japanese console takes it.
REPORT = (report_text.count_line("windows-cp932", 2) +
          f"{UNIT_0120}\r\n{UNIT_0121}\r\n".encode("cp932"))


def records(**changes):
    files = {"exe.status": "2\n", "lister.out": LISTED, "lister.err": "", "expect": EXPECT,
             "exe.out": REPORT, "server": "wineserver32\n"}
    files.update(changes)
    return files


class JudgeTest(unittest.TestCase):
    def judge(self, files, count=2, status=2, server="wineserver32"):
        with tempfile.TemporaryDirectory() as folder:
            for name, content in files.items():
                if content is None:
                    continue
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(content if isinstance(content, bytes) else content.encode())
            return run_lab.judge(folder, count, status, server)

    def test_a_scenario_as_expected_passes(self):
        self.assertEqual(self.judge(records()), "")
        no_unit = records(**{"lister.out": LISTED.split("\n", 2)[2], "exe.status": "1\n",
                             "expect": "1352 0122 LAB-0122\n",
                             "exe.out": report_text.none("windows-cp932")})
        self.assertEqual(self.judge(no_unit, count=0, status=1), "")

    def test_each_fault_fails_with_its_reason(self):
        rows = [
            ("no status recorded", records(**{"exe.status": None}), {},
             "nothing recorded: the boards could not be plugged"),
            ("the lister printed nothing",
             records(**{"lister.out": "", "lister.err": "hid_lister: no HID interface set\n"}),
             {}, "the lister printed nothing: hid_lister: no HID interface set"),
            ("Wine did not offer a board",
             records(**{"lister.out": LISTED.replace("LAB-0122", "LAB-OTHER")}), {},
             "Wine offered lab boards [1352 0120 LAB-0120;1352 0121 LAB-0121;"
             "1352 0122 LAB-OTHER], expected [1352 0120 LAB-0120;1352 0121 LAB-0121;"
             "1352 0122 LAB-0122]"),
            ("no device of Wine's own", records(**{"lister.out": LISTED.rsplit("hid\t845e")[0]}),
             {}, "none of Wine's own HID devices is present to be skipped"),
            ("the lister sees fewer units than the scenario has", records(),
             {"count": 3, "status": 3}, "the lister sees 2 USB-IO2 interfaces, not 3"),
            ("LF alone", records(**{"exe.out": REPORT.replace(b"\r\n", b"\n")}), {},
             "the report differs"),
            ("the paths in another order",
             records(**{"exe.out": report_text.count_line("windows-cp932", 2) +
                        f"{UNIT_0121}\r\n{UNIT_0120}\r\n".encode()}), {},
             f"-{UNIT_0121}\\r"),
            ("the report in UTF-8",
             records(**{"exe.out": REPORT.decode("cp932").encode("utf-8")}), {},
             "the report differs"),
            ("a wrong status", records(**{"exe.status": "1\n"}), {}, "exit status 1, expected 2"),
            ("the other width's server", records(**{"server": "wineserver64\n"}), {},
             "the prefix's Wine server was [wineserver64], not wineserver32"),
            ("two servers", records(**{"server": "wineserver32\nwineserver64\n"}), {},
             "the prefix's Wine server was [wineserver32;wineserver64], not wineserver32"),
        ]
        for what, files, arguments, reason in rows:
            with self.subTest(what):
                failure = self.judge(files, **arguments)
                self.assertIn(reason, failure)

    def test_expected_ids_count_interfaces_and_skip_closed_nodes(self):
        self.assertEqual(run_lab.expected_ids(
            ["1352:0121:LAB-DUAL:2", "1352:0120:LAB-SINGLE", "1352:0120:LAB-CLOSED:1:0600",
             "1352:0121:LAB-OPEN:1:0666"]),
            ["1352 0120 LAB-SINGLE", "1352 0121 LAB-DUAL", "1352 0121 LAB-DUAL",
             "1352 0121 LAB-OPEN"])
        self.assertEqual(run_lab.expected_ids([]), [])


if __name__ == "__main__":
    unittest.main()
