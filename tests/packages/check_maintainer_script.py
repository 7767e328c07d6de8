#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The package's postinst and postrm (one script) against stand-ins for udevadm: they reload
udev's rules and replay the hidraw devices only where a udev daemon answers, and never fail.

Usage: check_maintainer_script.py SCRIPT"""

import os
import shutil
import subprocess
import sys
import tempfile

from tests.packages.built_files import fail

# A udevadm that logs its calls; `control --ping` and the other commands succeed or fail as
# told.
UDEVADM = """#!/bin/sh
echo "$*" >>"$UDEVADM_LOG"
case "$*" in
  "control --ping") exit "$PING_STATUS" ;;
  *) exit "$OTHER_STATUS" ;;
esac
"""
BOTH = ["control --ping", "control --reload", "trigger --subsystem-match=hidraw --action=change"]
# Name, whether udevadm is on PATH, the script's argument, the ping's and the other calls'
# status, the udevadm calls expected.
CASES = [
    ("no_udevadm", False, "configure", 0, 0, []),
    ("no_daemon", True, "configure", 1, 0, ["control --ping"]),
    ("install", True, "configure", 0, 0, BOTH),
    ("remove", True, "remove", 0, 0, BOTH),
    ("reload_fails", True, "configure", 0, 1, BOTH),
    ("upgrade", True, "upgrade", 0, 0, []),
    ("purge", True, "purge", 0, 0, []),
]


def main(script):
    with tempfile.TemporaryDirectory() as work:
        # A PATH with the shell's tools and, when asked, the udevadm.
        os.mkdir(f"{work}/tools")
        os.mkdir(f"{work}/udev")
        for tool in ("sh", "cat"):
            os.symlink(shutil.which(tool), f"{work}/tools/{tool}")
        with open(f"{work}/udev/udevadm", "w", encoding="utf-8") as f:
            f.write(UDEVADM)
        os.chmod(f"{work}/udev/udevadm", 0o755)
        log = f"{work}/log"
        for name, udevadm, argument, ping, other, expected in CASES:
            open(log, "w").close()
            path = f"{work}/tools:{work}/udev" if udevadm else f"{work}/tools"
            ran = subprocess.run([f"{work}/tools/sh", script, argument],
                                 env={"PATH": path, "UDEVADM_LOG": log, "PING_STATUS": str(ping),
                                      "OTHER_STATUS": str(other)},
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if ran.returncode != 0:
                fail(f"{name}: the script failed with status {ran.returncode}; its output:\n"
                     f"{ran.stdout}")
            with open(log, encoding="utf-8") as f:
                calls = f.read().splitlines()
            if calls != expected:
                fail(f"{name}: udevadm calls {calls}, expected {expected}; the script's output:"
                     f"\n{ran.stdout}")
    print(f"maintainer script: all {len(CASES)} cases as expected")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
