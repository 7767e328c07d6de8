#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# The armhf tool on the CPUs of the boards: QEMU's user-mode emulator as the build runs it, told
# which core to be. On an ARM1176 (Raspberry Pi 1, Zero, Zero W) the ARMv7 code dies of SIGILL,
# which is why the package's preinst refuses that CPU; on a Cortex-A7 (Raspberry Pi 2) it prints
# the no-unit report (this machine has no unit) and exits 1.
# Usage: check_arm_cpus.sh REPORT TOOL EMULATOR [EMULATOR_ARGUMENT...]
# REPORT: the no-unit report's bytes under a UTF-8 locale (tests/data/report/none.linux-utf-8.txt).
set -eu
report=$1
tool=$2
shift 2
emulator=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

for cpu in arm1176 cortex-a7; do
  status=0
  LC_ALL=C.UTF-8 "$emulator" -cpu $cpu "$@" "$tool" >"$work/$cpu.out" 2>"$work/$cpu.err" ||
    status=$?
  said="status $status; stdout [$(cat "$work/$cpu.out")]; stderr [$(cat "$work/$cpu.err")]"
  case $cpu in
    # Killed by the signal: the shell's 128 + 4 (SIGILL), and nothing printed.
    arm1176) [ "$status" = 132 ] && [ ! -s "$work/$cpu.out" ] || fail "$cpu, not SIGILL: $said" ;;
    cortex-a7)
      [ "$status" = 1 ] && cmp -s "$work/$cpu.out" "$report" ||
        fail "$cpu, not the no-unit report and status 1: $said"
      ;;
  esac
done
echo "arm1176: SIGILL; cortex-a7: the no-unit report, status 1"
