#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The armhf package's preinst on each kind of CPU: a stand-in uname says the machine, and in a
mount namespace of its own a fixture lies over /proc/cpuinfo (or an empty /proc has none), so
that the script reads what the kernel would show it. ARMv6 and older are refused on install
and upgrade with the reason and the way forward; ARMv7, ARMv8 and a CPU it cannot tell go on.

Usage: check_preinst.py SCRIPT"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile

from tests.packages.built_files import fail

UNAME = """#!/bin/sh
[ "$*" = -m ] || exit 1
echo "$MACHINE"
"""
# /proc/cpuinfo as the kernel writes it (tabs before the colons): a Raspberry Pi Zero W, whose
# ARM1176 says "CPU architecture: 7"; a Raspberry Pi 2; an older ARMv6 kernel; an x86 PC.
CPUINFO = {
    "pi-zero-w": "processor\t: 0\nmodel name\t: ARMv6-compatible processor rev 7 (v6l)\n"
                 "BogoMIPS\t: 997.08\nFeatures\t: half thumb fastmult vfp edsp java tls \n"
                 "CPU implementer\t: 0x41\nCPU architecture: 7\nCPU variant\t: 0x0\n"
                 "CPU part\t: 0xb76\nCPU revision\t: 7\n\nHardware\t: BCM2835\n"
                 "Model\t\t: Raspberry Pi Zero W Rev 1.1\n",
    "pi-2": "processor\t: 0\nmodel name\t: ARMv7 Processor rev 5 (v7l)\nBogoMIPS\t: 38.40\n"
            "Features\t: half thumb fastmult vfp edsp neon vfpv3 tls vfpv4 idiva idivt vfpd32 "
            "lpae evtstrm \nCPU implementer\t: 0x41\nCPU architecture: 7\nCPU part\t: 0xc07\n",
    "armv5-no-suffix": "Processor\t: ARM926EJ-S rev 5\nCPU architecture: 5TEJ\n"
                       "CPU part\t: 0x926\n",
    "x86": "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU\n",
}
# The whole message once, as the user sees it on a Raspberry Pi Zero.
ARMV6L_MESSAGE = """\
usbio2-list: not installed: this CPU is ARMv6 (uname -m: armv6l), and this package's program
usbio2-list: needs ARMv7 or newer (not a Raspberry Pi 1, Zero or Zero W): here it would stop
usbio2-list: at once with "Illegal instruction". Build the tool on this board instead, from
usbio2-list: its source tree (README.md, "Building from source"):
    sudo apt-get install cmake g++ make
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build
    sudo cmake --install build
usbio2-list: インストールしません。この CPU は ARMv6 (uname -m: armv6l) ですが、
usbio2-list: このパッケージのプログラムは ARMv7 以降用 (Raspberry Pi 1、Zero、Zero W は対象外) で、
usbio2-list: ここでは「Illegal instruction」ですぐに止まります。代わりにソースから、このボードの上で
usbio2-list: ビルドしてください (README.ja.md「ソースからビルドする」):""".split("\n")
BUILD_COMMAND = "cmake -S . -B build -DCMAKE_BUILD_TYPE=Release"
REFUSED = "usbio2-list: not installed: this CPU is {}, and this package's program"
# Name, dpkg's action, what uname -m says, the /proc/cpuinfo (None: none), the status, the
# whole lines the output must hold (none: it says nothing).
CASES = [
    ("armv6l_install", "install", "armv6l", "pi-zero-w", 1, ARMV6L_MESSAGE),
    ("armv6l_upgrade", "upgrade", "armv6l", "pi-zero-w", 1,
     [REFUSED.format("ARMv6 (uname -m: armv6l)")]),
    ("armv5tel", "install", "armv5tel", "armv5-no-suffix", 1,
     [REFUSED.format("ARMv5 (uname -m: armv5tel)")]),
    # dpkg's other calls of a preinst never refuse.
    ("armv6l_abort_upgrade", "abort-upgrade", "armv6l", "pi-zero-w", 0, []),
    # ARMv7 and ARMv8 go on, whatever /proc/cpuinfo says: uname -m is read first.
    ("armv7l", "install", "armv7l", "pi-zero-w", 0, []),
    ("armv8l", "install", "armv8l", "pi-2", 0, []),
    ("aarch64", "install", "aarch64", "pi-zero-w", 0, []),
    ("aarch64_upgrade", "upgrade", "aarch64", None, 0, []),
    # A machine name it cannot tell: /proc/cpuinfo decides, and its absence lets it go on.
    ("unknown_pi_zero_w", "install", "unknown", "pi-zero-w", 1,
     [REFUSED.format("ARMv6 (/proc/cpuinfo: model name : ARMv6-compatible processor rev 7 "
                     "(v6l))")]),
    ("unknown_armv5", "install", "unknown", "armv5-no-suffix", 1,
     [REFUSED.format("ARMv5 (/proc/cpuinfo: CPU architecture: 5TEJ)")]),
    ("unknown_pi_2", "install", "unknown", "pi-2", 0, []),
    ("unknown_x86", "install", "unknown", "x86", 0, []),
    ("unknown_no_cpuinfo", "install", "unknown", None, 0, []),
]


def run(work, script, action, machine, cpuinfo):
    """SCRIPT ACTION in a mount namespace whose /proc/cpuinfo is fixture CPUINFO; its status
    and output."""
    hide = (f"mount --bind {shlex.quote(f'{work}/{cpuinfo}')} /proc/cpuinfo" if cpuinfo
            else "mount -t tmpfs none /proc")
    inner = (f"{hide} && exec env -i PATH={shlex.quote(work + '/tools')} "
             f"MACHINE={shlex.quote(machine)} sh {shlex.quote(script)} {shlex.quote(action)}")
    ran = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", inner],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return ran.returncode, ran.stdout.decode("utf-8", errors="replace")


def main(script):
    with tempfile.TemporaryDirectory() as work:
        # A PATH with the shell's tools and a uname that prints $MACHINE for -m.
        os.mkdir(f"{work}/tools")
        for tool in ("sh", "sed", "grep", "head", "cat"):
            os.symlink(shutil.which(tool), f"{work}/tools/{tool}")
        with open(f"{work}/tools/uname", "w", encoding="utf-8") as f:
            f.write(UNAME)
        os.chmod(f"{work}/tools/uname", 0o755)
        for name, text in CPUINFO.items():
            with open(f"{work}/{name}", "w", encoding="utf-8") as f:
                f.write(text)
        for name, action, machine, cpuinfo, status, lines in CASES:
            got, said = run(work, script, action, machine, cpuinfo)
            if got != status:
                fail(f"{name}: status {got}, expected {status}; the output:\n{said}")
            if not lines and said:
                fail(f"{name}: said something:\n{said}")
            for line in lines:
                if line not in said.split("\n"):
                    fail(f"{name}: no line [{line}] in:\n{said}")
            if lines is ARMV6L_MESSAGE and said.count(BUILD_COMMAND) != 2:
                fail(f"{name}: not the build command once in each language: {said}")
    print(f"preinst: all {len(CASES)} cases as expected")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
