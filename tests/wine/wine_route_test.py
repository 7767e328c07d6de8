# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The Wine route's choices and statuses that need no guest: the forced and in-guest routes,
the command's own status on the host route, and the refusals (status 125, with the reason)."""

import os
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def route(*args, **variables):
    env = dict(os.environ, PYTHONPATH=ROOT)
    for name in ("USBIO2_WINE_ROUTE", "USBIO2_IN_GUEST", "USBIO2_GUEST_SERVER"):
        env.pop(name, None)
    env.update(variables)
    return subprocess.run([sys.executable, "-m", "tools.wine_route"] + list(args), env=env,
                          capture_output=True, text=True, check=False)


class WineRoute(unittest.TestCase):
    def test_which(self):
        # (variables, the route printed)
        for variables, expected in (({"USBIO2_WINE_ROUTE": "host"}, "host"),
                                    ({"USBIO2_WINE_ROUTE": "guest"}, "guest"),
                                    # In the guest, whose kernel runs 32-bit programs.
                                    ({"USBIO2_WINE_ROUTE": "guest", "USBIO2_IN_GUEST": "1"},
                                     "host")):
            with self.subTest(variables=variables):
                done = route("--which", **variables)
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (0, expected + "\n", ""))

    def test_host_route_runs_the_command(self):
        for quiet, said in (([], "wine route: host (forced by USBIO2_WINE_ROUTE)\n"),
                            (["--quiet"], "")):
            with self.subTest(quiet=quiet):
                done = route(*quiet, "--share", "ro:/", "--timeout", "5", "--",
                             "sh", "-c", 'echo "$0 $1"; exit 7', "a b", "c",
                             USBIO2_WINE_ROUTE="host")
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (7, "a b c\n", said))

    def test_refusals(self):
        usage = ("wine route: usage: python3 -m tools.wine_route [--share ro:DIR|rw:DIR]... "
                 "[--timeout SECONDS] -- COMMAND...")
        for args, variables, message in (
                (["--which"], {"USBIO2_WINE_ROUTE": "both"},
                 "wine route: USBIO2_WINE_ROUTE is host, guest or unset, not 'both'"),
                (["--fast", "--", "true"], {}, "wine route: unknown option --fast"),
                (["--timeout", "1m", "--", "true"], {},
                 "wine route: --timeout takes whole numbers, not '1m'"),
                ([], {"USBIO2_WINE_ROUTE": "host"}, usage),
                (["--"], {"USBIO2_WINE_ROUTE": "host"}, usage)):
            with self.subTest(args=args, variables=variables):
                done = route(*args, **variables)
                self.assertEqual((done.returncode, done.stdout, done.stderr.strip()),
                                 (125, "", message))


if __name__ == "__main__":
    unittest.main()
