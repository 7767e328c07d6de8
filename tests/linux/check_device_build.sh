#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
#
# The build a user runs on the board itself, without presets: configured with every test-only
# and Windows-only package hidden from CMake, by an older distribution's compiler (g++-11) and
# make, built, installed, and the installed tool run on this machine, which holds no unit.
# Usage: check_device_build.sh SOURCE_DIR
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }
command -v g++-11 >/dev/null || fail "no g++-11 (scripts/install-deps installs it)"

# The README's command, with the packages hidden and the compiler chosen.
hidden=""
for package in GTest Python3 PkgConfig benchmark; do
  hidden="$hidden -DCMAKE_DISABLE_FIND_PACKAGE_$package=ON"
done
# shellcheck disable=SC2086 # one option per word
CXX=g++-11 cmake -S "$source" -B "$work/build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
  $hidden >"$work/configure.log" 2>&1 || fail "configure failed: $(tail -20 "$work/configure.log")"
grep -q 'The CXX compiler identification is GNU 11\.' "$work/configure.log" ||
  fail "not configured with g++-11: $(grep 'compiler identification' "$work/configure.log")"
cmake --build "$work/build" -- VERBOSE=1 >"$work/build.log" 2>&1 ||
  fail "build failed: $(tail -20 "$work/build.log")"
# Warnings are the user's compiler's to give, never a reason to stop (-Werror=format-security,
# one of Debian's hardening flags, is a single check, and stays).
! grep -Eq -- '-Werror( |$)' "$work/build.log" || fail "the build passes -Werror to the user's compiler"
grep -q -- '-Wall' "$work/build.log" || fail "the build log shows no compile command: $(head -5 "$work/build.log")"
# The tool alone: no test, fake, Windows or lab target was built.
built=$(cd "$work/build" && find . -type f -perm -u+x -name 'usbio2*' | sort | tr '\n' ' ')
[ "$built" = "./bin/usbio2-list " ] || fail "built programs: $built"

cmake --install "$work/build" --prefix "$work/prefix" >/dev/null || fail "install failed"
tool=$work/prefix/bin/usbio2-list
[ -x "$tool" ] || fail "no $tool"
status=0
LC_ALL=C.UTF-8 "$tool" >"$work/out" 2>"$work/err" || status=$?
printf 'USB-IO2\343\201\214\350\246\213\343\201\244\343\201\213\343\202\212\343\201\276\343\201\233\343\202\223\n' >"$work/expected"
cmp -s "$work/out" "$work/expected" || fail "the report: $(od -c "$work/out" | head -5)"
[ ! -s "$work/err" ] || fail "the tool wrote to stderr: $(cat "$work/err")"
[ "$status" = 1 ] || fail "exit status $status, not 1"
echo "built with g++-11 and make, installed, and ran: the no-unit report, status 1"
