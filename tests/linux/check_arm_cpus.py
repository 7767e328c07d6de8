#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The armhf tool on the CPUs of the boards: QEMU's user-mode emulator as the build runs it,
told which core to be. On an ARM1176 (Raspberry Pi 1, Zero, Zero W) the ARMv7 code dies of
SIGILL, which is why the package's preinst refuses that CPU; on a Cortex-A7 (Raspberry Pi 2) it
prints the no-unit report (this machine has no unit) and exits 1.

Usage: check_arm_cpus.py REPORT TOOL EMULATOR [EMULATOR_ARGUMENT...]
REPORT: the no-unit report's bytes under a UTF-8 locale (tests/data/report/none.linux-utf-8.txt)."""

import os
import signal
import subprocess
import sys


def main(report, tool, emulator):
    with open(report, "rb") as f:
        no_unit = f.read()
    # Each CPU, the status (a negative one: killed by that signal) and standard output.
    cases = [("arm1176", -signal.SIGILL, b""), ("cortex-a7", 1, no_unit)]
    for cpu, status, printed in cases:
        ran = subprocess.run([emulator[0], "-cpu", cpu, *emulator[1:], tool],
                             env=dict(os.environ, LC_ALL="C.UTF-8"), capture_output=True)
        if (ran.returncode, ran.stdout) != (status, printed):
            expected = (f"killed by {signal.Signals(-status).name} and nothing printed"
                        if status < 0 else f"the no-unit report, status {status}")
            sys.exit(f"{cpu}, not {expected}: status {ran.returncode}; "
                     f"stdout [{ran.stdout.decode(errors='replace')}]; "
                     f"stderr [{ran.stderr.decode(errors='replace')}]")
    print("arm1176: SIGILL; cortex-a7: the no-unit report, status 1")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
