#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# The publisher's facts as whoever publishes sets them: a build configured with another
# maintainer and no home page puts that maintainer in the control file, the changelog and both
# man pages, and names no home page in the control file or the AppStream metainfo
# (check_package.sh and check_install.sh on that build); a maintainer without an address, or a
# home page that is not a plain https:// URL, stops the configuration.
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
    -DUSBIO2_LINUX_TESTS=OFF "-DUSBIO2_MAINTAINER=$2" ${3+"-DUSBIO2_HOMEPAGE=$3"}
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

# Home pages refused, each with a line naming the variable and the value.
while IFS= read -r url; do
  if configure "$build/homeless" "$maintainer" "$url" >"$build/homeless.log" 2>&1; then
    fail "USBIO2_HOMEPAGE=$url was taken"
  fi
  # CMake folds a long message over lines.
  tr -s ' \n' '  ' <"$build/homeless.log" |
    grep -qF "USBIO2_HOMEPAGE is not an https:// URL without blanks or quotes: \"$url\"" ||
    fail "no word on USBIO2_HOMEPAGE=$url: $(cat "$build/homeless.log")"
done <<'URLS'
http://example.org/usbio2-list
ftp://example.org/usbio2-list
example.org/usbio2-list
https://
https://example.org/usbio2 list
https://example.org/"usbio2-list"
https://example.org/<usbio2-list>
URLS
echo "USBIO2_MAINTAINER=$maintainer: in the control file, the changelog and the man pages;"
echo "no USBIO2_HOMEPAGE: no Homepage field and no URL in the metainfo; http, ftp, no scheme,"
echo "no host, a blank, quotes and angle brackets refused"
