#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# USBIO2_MAINTAINER set by whoever publishes: a build configured with another maintainer puts
# that one in the control file, the changelog and both man pages (check_package.sh and
# check_install.sh on that build), and a value without an address stops the configuration.
# Usage: check_maintainer.sh SOURCE_DIR VERSION
set -eu
source=$1 version=$2
here=$(cd "$(dirname "$0")" && pwd)
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
fail() { echo "$*" >&2; exit 1; }

maintainer="Ada Example <ada@example.org>"
configure() {
  cmake -S "$source" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUSBIO2_PLATFORM=linux \
    -DUSBIO2_LINUX_TESTS=OFF "-DUSBIO2_MAINTAINER=$2"
}
configure "$build/ada" "$maintainer" >"$build/configure.log" 2>&1 ||
  fail "configuring with USBIO2_MAINTAINER=$maintainer: $(cat "$build/configure.log")"
cmake --build "$build/ada" >"$build/build.log" 2>&1 || fail "building: $(cat "$build/build.log")"
"$here/check_package.sh" "$build/ada" "$source" "$version" "$maintainer"
"$here/check_install.sh" "$build/ada" "$source" "$version" "$maintainer"

if configure "$build/nameless" "ada@example.org" >"$build/nameless.log" 2>&1; then
  fail "USBIO2_MAINTAINER=ada@example.org (no name, no <address>) was taken"
fi
grep -q 'USBIO2_MAINTAINER is not "Name <address>"' "$build/nameless.log" ||
  fail "no word on USBIO2_MAINTAINER: $(cat "$build/nameless.log")"
echo "USBIO2_MAINTAINER=$maintainer: in the control file, the changelog and the man pages"
