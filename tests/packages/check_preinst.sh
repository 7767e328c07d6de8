#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# The armhf package's preinst on each kind of CPU: a stand-in uname says the machine, and in a
# mount namespace of its own a fixture lies over /proc/cpuinfo (or an empty /proc has none), so
# that the script reads what the kernel would show it. ARMv6 and older are refused on install
# and upgrade with the reason and the way forward; ARMv7, ARMv8 and a CPU it cannot tell go on.
# Usage: check_preinst.sh SCRIPT
set -eu
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

# A PATH with the shell's tools and a uname that prints $MACHINE for -m.
mkdir "$work/tools"
for tool in sh sed grep head cat; do ln -s "$(command -v $tool)" "$work/tools/$tool"; done
cat >"$work/tools/uname" <<'STUB'
#!/bin/sh
[ "$*" = -m ] || exit 1
echo "$MACHINE"
STUB
chmod +x "$work/tools/uname"

# /proc/cpuinfo as the kernel writes it (tabs before the colons): a Raspberry Pi Zero W, whose
# ARM1176 says "CPU architecture: 7"; a Raspberry Pi 2; an older ARMv6 kernel; an x86 PC.
printf 'processor\t: 0\nmodel name\t: ARMv6-compatible processor rev 7 (v6l)\nBogoMIPS\t: 997.08\nFeatures\t: half thumb fastmult vfp edsp java tls \nCPU implementer\t: 0x41\nCPU architecture: 7\nCPU variant\t: 0x0\nCPU part\t: 0xb76\nCPU revision\t: 7\n\nHardware\t: BCM2835\nModel\t\t: Raspberry Pi Zero W Rev 1.1\n' >"$work/pi-zero-w"
printf 'processor\t: 0\nmodel name\t: ARMv7 Processor rev 5 (v7l)\nBogoMIPS\t: 38.40\nFeatures\t: half thumb fastmult vfp edsp neon vfpv3 tls vfpv4 idiva idivt vfpd32 lpae evtstrm \nCPU implementer\t: 0x41\nCPU architecture: 7\nCPU part\t: 0xc07\n' >"$work/pi-2"
printf 'Processor\t: ARM926EJ-S rev 5\nCPU architecture: 5TEJ\nCPU part\t: 0x926\n' >"$work/armv5-no-suffix"
printf 'processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU\n' >"$work/x86"

# run NAME ACTION MACHINE CPUINFO EXPECTED_STATUS EXPECTED_LINES: CPUINFO a fixture, or "none"
# for a system without /proc/cpuinfo; EXPECTED_LINES, newline-separated, each a whole line of
# the output (the output is empty when there are none).
run() {
  if [ "$4" = none ]; then
    hide='mount -t tmpfs none /proc'
  else
    hide="mount --bind '$work/$4' /proc/cpuinfo"
  fi
  status=0
  unshare --mount --propagation private sh -c "$hide && exec env -i PATH='$work/tools' \
    MACHINE='$3' sh '$script' '$2'" >"$work/output" 2>&1 || status=$?
  [ "$status" = "$5" ] || fail "$1: status $status, expected $5; the output:
$(cat "$work/output")"
  if [ -z "$6" ]; then
    [ ! -s "$work/output" ] || fail "$1: said something:
$(cat "$work/output")"
  fi
  while IFS= read -r line; do
    [ -z "$line" ] || grep -Fqx -- "$line" "$work/output" || fail "$1: no line [$line] in:
$(cat "$work/output")"
  done <<LINES
$6
LINES
}

# The whole message once, as the user sees it on a Raspberry Pi Zero.
armv6l_message='usbio2-list: not installed: this CPU is ARMv6 (uname -m: armv6l), and this package'"'"'s program
usbio2-list: needs ARMv7 or newer (not a Raspberry Pi 1, Zero or Zero W): here it would stop
usbio2-list: at once with "Illegal instruction". Build the tool on this board instead, from
usbio2-list: its source tree (README.md, "Building from source"):
    sudo apt-get install cmake g++ make
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build
    sudo cmake --install build
usbio2-list: インストールしません。この CPU は ARMv6 (uname -m: armv6l) ですが、
usbio2-list: このパッケージのプログラムは ARMv7 以降用 (Raspberry Pi 1、Zero、Zero W は対象外) で、
usbio2-list: ここでは「Illegal instruction」ですぐに止まります。代わりにソースから、このボードの上で
usbio2-list: ビルドしてください (README.ja.md「ソースからビルドする」):'
run armv6l_install install armv6l pi-zero-w 1 "$armv6l_message"
[ "$(grep -c 'cmake -S \. -B build -DCMAKE_BUILD_TYPE=Release' "$work/output")" = 2 ] ||
  fail "armv6l_install: not the build command once in each language: $(cat "$work/output")"
run armv6l_upgrade upgrade armv6l pi-zero-w 1 "usbio2-list: not installed: this CPU is ARMv6 (uname -m: armv6l), and this package's program"
run armv5tel install armv5tel armv5-no-suffix 1 "usbio2-list: not installed: this CPU is ARMv5 (uname -m: armv5tel), and this package's program"
# dpkg's other calls of a preinst never refuse.
run armv6l_abort_upgrade abort-upgrade armv6l pi-zero-w 0 ""
# ARMv7 and ARMv8 go on, whatever /proc/cpuinfo says: uname -m is read first.
run armv7l install armv7l pi-zero-w 0 ""
run armv8l install armv8l pi-2 0 ""
run aarch64 install aarch64 pi-zero-w 0 ""
run aarch64_upgrade upgrade aarch64 none 0 ""
# A machine name it cannot tell: /proc/cpuinfo decides, and its absence lets it go on.
run unknown_pi_zero_w install unknown pi-zero-w 1 "usbio2-list: not installed: this CPU is ARMv6 (/proc/cpuinfo: model name : ARMv6-compatible processor rev 7 (v6l)), and this package's program"
run unknown_armv5 install unknown armv5-no-suffix 1 "usbio2-list: not installed: this CPU is ARMv5 (/proc/cpuinfo: CPU architecture: 5TEJ), and this package's program"
run unknown_pi_2 install unknown pi-2 0 ""
run unknown_x86 install unknown x86 0 ""
run unknown_no_cpuinfo install unknown none 0 ""
echo "preinst: all cases as expected"
