#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The harness's settings, each defined once: the load factor's reader (guest/deadline.py) as
the Python scripts, the configuration (cmake/load_factor.cmake) and the guest (the factor the
host hands it, and guest/deadline.sh's waits scaled by it) see it, and the lab's uhid_devices
(given its wait, argv[1]); and the Wine environment (tools/wine_env.py) as the Python callers
and, through its command line, the shell ones see it.

    harness_settings_test.py [UHID_DEVICES]
"""

import contextlib
import io
import os
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

from guest import deadline, launch
from tools import wine_env

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEADLINE = os.path.join(ROOT, "guest", "deadline.sh")
UHID_DEVICES = sys.argv.pop(1) if len(sys.argv) > 1 else None

# USBIO2_LOAD_FACTOR (None: unset) -> the factor read, 30 s scaled, and 3 s scaled in
# hundredths.
GOOD_FACTORS = [
    (None, 1, 30, 300),
    ("", 1, 30, 300),
    ("1", 1, 30, 300),
    ("2", 2, 60, 600),
    ("01", 1, 30, 300),
    ("4", 4, 120, 1200),
    ("9999", 9999, 299970, 2999700),
]
BAD_FACTORS = ["0", "00", "1.5", "0.5", "1.0", "abc", "2x", " 2", "2 ", "+2", "-1", "1..2",
               ".5", "5.", "1,5", "1e3", "10000", "\u0663"]
# The one message of a refused factor, from whoever asked.
REFUSED = 'deadline: USBIO2_LOAD_FACTOR is a whole number from 1 to 9999, not "%s"'


def environment(factor):
    env = dict(os.environ)
    env.pop("USBIO2_LOAD_FACTOR", None)
    if factor is not None:
        env["USBIO2_LOAD_FACTOR"] = factor
    return env


def sh(script, *args, env=None):
    return subprocess.run(["sh", "-c", script, "sh"] + list(args), env=env,
                          capture_output=True, text=True, check=False)


class LoadFactor(unittest.TestCase):
    def program(self, factor):
        """The reader as a program, as the configuration runs it."""
        return subprocess.run([sys.executable, "-m", "guest.deadline"], cwd=ROOT,
                              env=dict(environment(factor), PYTHONPATH=ROOT),
                              capture_output=True, text=True, check=False)

    def python(self, factor, call):
        """CALL's result in this process with the factor set; SystemExit with its code, and
        what was written to stderr."""
        err = io.StringIO()
        with mock.patch.dict(os.environ, environment(factor), clear=True), \
                contextlib.redirect_stderr(err):
            try:
                return call(), err.getvalue()
            except SystemExit as ended:
                return ended, err.getvalue()

    def configure(self, factor):
        """The configuration's reading, in CMake's script mode: the factor it hands the tests."""
        with tempfile.TemporaryDirectory() as folder:
            script = os.path.join(folder, "read.cmake")
            with open(script, "w", encoding="utf-8") as f:
                f.write('set(Python3_Interpreter_FOUND TRUE)\n'
                        'set(USBIO2_PYTHON "${CMAKE_COMMAND}" -E env "PYTHONPATH=%s" "%s")\n'
                        'include("%s")\nmessage(NOTICE "${USBIO2_LOAD_FACTOR}")\n'
                        % (ROOT, sys.executable,
                           os.path.join(ROOT, "cmake", "load_factor.cmake")))
            return subprocess.run(["cmake", "-P", script], env=environment(factor),
                                  capture_output=True, text=True, check=False)

    def guest(self, factor):
        """What a guest is handed: the work folder's load factor file, as guest.run and
        guest.serve lay it out; the SystemExit when refused."""
        with tempfile.TemporaryDirectory() as work:
            made, err = self.python(factor, lambda: launch.layout(work, "true", [], []))
            if isinstance(made, SystemExit):
                self.assertFalse(os.path.exists(os.path.join(work, ".guest", "load_factor")))
                return made, err
            with open(os.path.join(made.meta, "load_factor"), encoding="utf-8") as f:
                return f.read(), err

    def test_good_factors(self):
        for factor, read, seconds, hundredths in GOOD_FACTORS:
            with self.subTest(factor=factor):
                done = self.program(factor)
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (0, "%d\n" % read, ""))
                self.assertEqual(self.python(factor, deadline.load_factor), (read, ""))
                self.assertEqual(self.python(factor, lambda: deadline.scaled(30)),
                                 (seconds, ""))
                done = self.configure(factor)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, "%d\n" % read)
                handed, err = self.guest(factor)
                self.assertEqual((handed, err), ("%d\n" % read, ""))
                # The guest's waits, scaled by the factor as its session exports it.
                done = sh('. "$1" && deadline_seconds 30 && deadline_scaled 3 100', DEADLINE,
                          env=dict(environment(None), USBIO2_LOAD_FACTOR=handed.strip()))
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                self.assertEqual(done.stdout.split(), [str(seconds), str(hundredths)])

    def test_bad_factors_refused_by_every_reader(self):
        for factor in BAD_FACTORS:
            with self.subTest(factor=factor):
                done = self.program(factor)
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (2, "", REFUSED % factor + "\n"))
                for call in [deadline.load_factor, lambda: deadline.scaled(30)]:
                    ended, err = self.python(factor, call)
                    self.assertIsInstance(ended, SystemExit)
                    self.assertEqual((ended.code, err), (2, REFUSED % factor + "\n"))
                done = self.configure(factor)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(REFUSED % factor, done.stderr)
                # No guest is handed a refused factor: its run ends as a guest failure.
                ended, err = self.guest(factor)
                self.assertIsInstance(ended, SystemExit)
                self.assertEqual((ended.code, err), (125, REFUSED % factor + "\n"
                                                     "guest: no load factor for the guest\n"))

    def test_whole_seconds_only(self):
        done = sh('. "$1" && deadline_seconds 1.5', DEADLINE, env=environment("2"))
        self.assertNotEqual(done.returncode, 0)
        self.assertEqual(done.stderr.strip(), 'deadline: a time in whole seconds, not "1.5"')
        # guest.run's and guest.serve's times; a good one scaled.
        for given in ["1.5", "", "-3", "20s", "x"]:
            with self.subTest(given=given):
                ended, err = self.python("2", lambda: launch.whole_seconds(given))
                self.assertIsInstance(ended, SystemExit)
                self.assertEqual((ended.code, err),
                                 (125, 'deadline: a time in whole seconds, not "%s"\n' % given))
        self.assertEqual(self.python("2", lambda: launch.whole_seconds("240")), (480, ""))

    @unittest.skipUnless(UHID_DEVICES, "no uhid_devices given")
    def test_uhid_devices_takes_a_scaled_wait(self):
        # Refused before any device is read; the device word is malformed too, so that not
        # even a wait wrongly taken leads to /dev/uhid.
        for wait in ["", "0", "x", "2.5", "-3", "20s"]:
            with self.subTest(wait=wait):
                done = subprocess.run([UHID_DEVICES, wait, "no-device"],
                                      capture_output=True, text=True, check=False,
                                      env=environment("2"))
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr, "uhid_devices: the first argument is the wait in "
                                 "whole seconds, not '%s'\n" % wait)


# The Wine environment of a prefix of each width, as stated here.
EXPECTED_WINE = {
    "win32": {"WINEPREFIX": "/srv/a prefix", "WINEARCH": "win32",
              "WINESERVER": "/usr/lib/wine/wineserver32", "WINEDEBUG": "-all",
              "WINEDLLOVERRIDES": "mscoree,mshtml="},
    "win64": {"WINEPREFIX": "/srv/a prefix", "WINEARCH": "win64",
              "WINESERVER": "/usr/lib/wine/wineserver64", "WINEDEBUG": "-all",
              "WINEDLLOVERRIDES": "mscoree,mshtml="},
}


def wine_env_command(*args, env=None):
    """The environment's command line, as the shell scripts run it."""
    return subprocess.run([sys.executable, "-m", "tools.wine_env"] + list(args),
                          env=dict(env or os.environ, PYTHONPATH=ROOT),
                          capture_output=True, text=True, check=False)


class WineEnvironment(unittest.TestCase):
    def test_each_width_in_python_and_shell(self):
        for arch, expected in EXPECTED_WINE.items():
            with self.subTest(arch=arch):
                self.assertEqual(wine_env.environment(arch, "/srv/a prefix"), expected)
                self.assertEqual(wine_env.server(arch), expected["WINESERVER"])
                # NAME=VALUE lines, in the order stated.
                done = wine_env_command(arch, "/srv/a prefix")
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                self.assertEqual(done.stdout.splitlines(),
                                 ["%s=%s" % item for item in expected.items()])
                # Exported into a shell with nothing of the caller's Wine settings left.
                caller = dict(os.environ, WINEDEBUG="+relay", WINEARCH="win16")
                exports = wine_env_command("--shell", arch, "/srv/a prefix", env=caller).stdout
                done = sh('eval "$1" && env', exports, env=caller)
                exported = dict(line.split("=", 1) for line in done.stdout.splitlines()
                                if line.startswith("WINE"))
                self.assertEqual(exported, expected)

    def test_a_trace_asked_for(self):
        self.assertEqual(wine_env.environment("win32", "/p", "+relay")["WINEDEBUG"], "+relay")
        self.assertEqual(wine_env.environment("win32", "/p", "")["WINEDEBUG"], "-all")
        self.assertIn("WINEDEBUG=+relay,+snoop\n",
                      wine_env_command("win32", "/p", "+relay,+snoop").stdout)
        self.assertIn("WINEDEBUG=-all\n", wine_env_command("win32", "/p", "").stdout)

    def test_wine_builtins_asked_for(self):
        # Over the prefix's per-application overrides, with the prompts still off.
        self.assertEqual(
            wine_env.environment("win64", "/p", builtin=("hid", "setupapi"))["WINEDLLOVERRIDES"],
            "mscoree,mshtml=;hid,setupapi=b")

    def test_other_width_refused(self):
        message = "wine env: a prefix is win32 or win64, not 'win16'"
        for args in (["win16", "/p"], ["--shell", "win16", "/p"]):
            with self.subTest(args=args):
                done = wine_env_command(*args)
                self.assertEqual((done.returncode, done.stdout, done.stderr.strip()),
                                 (125, "", message))
        for call in (lambda: wine_env.environment("win16", "/p"),
                     lambda: wine_env.server("win16")):
            with self.assertRaises(SystemExit) as refused:
                call()
            self.assertEqual(str(refused.exception), message)


if __name__ == "__main__":
    unittest.main()
