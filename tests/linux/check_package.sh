#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# The Debian package cpack makes of the Linux build: its control fields, its dependency on the
# C library alone, its files and its maintainer scripts.
# Usage: check_package.sh BUILD_DIR VERSION
set -eu
build=$1 version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "$*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
set -- "$out"/*.deb
[ $# = 1 ] && [ -f "$1" ] || fail "no single package in $out: $*"
deb=$1
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "usbio2-list_${version}_$arch.deb" ] || fail "file name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = usbio2-list ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
# The C library, found by dpkg-shlibdeps; nothing else (not udev: the tool works without it).
field Depends | grep -Eqx 'libc6 \(>= [0-9.]+\)' || fail "Depends: $(field Depends)"
[ "$(field Maintainer)" = "usbio2-list maintainers <usbio2-list@localhost>" ] ||
  fail "Maintainer: $(field Maintainer)"
field Description | head -1 | grep -qx 'list the connected USB-IO2 units' ||
  fail "Description's summary: $(field Description | head -1)"
field Description | grep -q 'vendor ID 0x1352 and product ID 0x0120 or 0x0121' ||
  fail "Description does not say what a unit is: $(field Description)"
# Installed-Size as dpkg counts it: each file's KiB rounded up, 1 for each directory; never the
# blocks of the file system the package was staged on.
counted=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv |
  awk '$1 ~ /^-/ { total += int(($3 + 1023) / 1024); next } { total += 1 } END { print total }')
[ "$(field Installed-Size)" = "$counted" ] ||
  fail "Installed-Size: $(field Installed-Size), its files count $counted"
for relation in Pre-Depends Recommends; do
  [ -z "$(field $relation)" ] || fail "$relation: $(field $relation)"
done

files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort | tr '\n' ' ')
[ "$files" = "./usr/bin/usbio2-list ./usr/lib/udev/rules.d/70-usbio2.rules ./usr/share/man/ja/man1/usbio2-list.1.gz ./usr/share/man/man1/usbio2-list.1.gz " ] ||
  fail "files: $files"

control=$out/control
dpkg-deb -e "$deb" "$control"
for script in postinst postrm; do
  [ -x "$control/$script" ] || fail "no executable $script"
  sh -n "$control/$script" || fail "$script does not parse"
done
echo "$(basename "$deb"): Depends $(field Depends); $files"
