#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The Linux tool needs the C library and nothing else: no C++ runtime, no HID or udev library.
Where the stack protector's guard lives in the dynamic loader (arm64), the tool names the
loader too; it is the one the tool requests as its interpreter, part of the C library.

Usage: check_dependencies.py TOOL"""

import re
import subprocess
import sys


def readelf(*arguments):
    return subprocess.run(["readelf", *arguments], check=True, capture_output=True,
                          text=True).stdout


def main(tool):
    needed = sorted(re.findall(r"\(NEEDED\).*\[(.*)\]", readelf("-d", tool)))
    loader = re.search(r"Requesting program interpreter: (.*)\]$", readelf("-lW", tool), re.M)
    if not loader:
        sys.exit("no program interpreter")
    allowed = (["libc.so.6"], sorted(["libc.so.6", loader.group(1).rsplit("/", 1)[-1]]))
    if needed not in allowed:
        sys.exit(f"unexpected shared libraries: {' '.join(needed)} (allowed: "
                 f"{' or '.join(' '.join(a) for a in allowed)})")
    print("needs only: " + " ".join(needed))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
