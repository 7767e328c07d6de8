#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# The Debian package cpack makes of the Linux build: its control fields, its dependency on the
# C library alone, its files, its copyright file and changelog, its AppStream metainfo, the
# hardened and stripped tool, its maintainer scripts, and lintian's verdict.
# Usage: check_package.sh BUILD_DIR SOURCE_DIR VERSION MAINTAINER [HOMEPAGE]
# (no HOMEPAGE: the build was given none, and the package must name none)
set -eu
build=$1 source=$2 version=$3 maintainer=$4 homepage=${5:-}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "$*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
set -- "$out"/*.deb
[ $# = 1 ] && [ -f "$1" ] || fail "no single package in $out: $*"
deb=$1
# The architecture the package must name, from the machine its binary was built for: this
# machine's, or the target's in a cross build (cpack would take this machine's).
binary=$out/usbio2-list
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/bin/usbio2-list >"$binary" ||
  fail "no ./usr/bin/usbio2-list in the package"
elf_header=$(readelf -h "$binary")
machine=$(echo "$elf_header" | sed -n 's/^ *Machine: *//p')
case $machine in
  "Advanced Micro Devices X86-64") arch=amd64 ;;
  AArch64) arch=arm64 ;;
  ARM) echo "$elf_header" | grep -q 'hard-float ABI' && arch=armhf || fail "ARM binary without hard float" ;;
  *) fail "a binary for $machine" ;;
esac
[ "$(basename "$deb")" = "usbio2-list_${version}_$arch.deb" ] || fail "file name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = usbio2-list ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
# The C library, found by dpkg-shlibdeps; nothing else (not udev: the tool works without it).
field Depends | grep -Eqx 'libc6 \(>= [0-9.]+\)' || fail "Depends: $(field Depends)"
# ... no older than the newest version of the C library's symbols that the binary takes.
needed=$(readelf --dyn-syms -W "$binary" | grep -o '@GLIBC_[0-9.]*' | sed 's/@GLIBC_//' | sort -uV | tail -1)
[ -n "$needed" ] || fail "the binary takes no versioned C library symbol"
depends=$(field Depends | sed 's/^libc6 (>= \(.*\))$/\1/')
dpkg --compare-versions "$depends" ge "$needed" ||
  fail "Depends: $(field Depends), while the binary takes GLIBC_$needed"
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer: $(field Maintainer), not $maintainer"
field Description | head -1 | grep -qx 'list the connected USB-IO2 units' ||
  fail "Description's summary: $(field Description | head -1)"
field Description | tr '\n' ' ' | grep -q 'vendor ID 0x1352 and product ID 0x0120 or 0x0121' ||
  fail "Description does not say what a unit is: $(field Description)"
long=$(field Description | awk 'length > 80')
[ -z "$long" ] || fail "Description lines over 80 columns: $long"
# Installed-Size as dpkg counts it: each file's KiB rounded up, 1 for each directory; never the
# blocks of the file system the package was staged on.
counted=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv |
  awk '$1 ~ /^-/ { total += int(($3 + 1023) / 1024); next } { total += 1 } END { print total }')
[ "$(field Installed-Size)" = "$counted" ] ||
  fail "Installed-Size: $(field Installed-Size), its files count $counted"
for relation in Pre-Depends Recommends; do
  [ -z "$(field $relation)" ] || fail "$relation: $(field $relation)"
done
[ "$(field Homepage)" = "$homepage" ] || fail "Homepage: [$(field Homepage)], not [$homepage]"

metainfo_path=usr/share/metainfo/invalid.usbio2_list.usbio2_list.metainfo.xml
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort | tr '\n' ' ')
[ "$files" = "./usr/bin/usbio2-list ./usr/lib/udev/rules.d/70-usbio2.rules ./usr/share/doc/usbio2-list/changelog.gz ./usr/share/doc/usbio2-list/copyright ./usr/share/man/ja/man1/usbio2-list.1.gz ./usr/share/man/man1/usbio2-list.1.gz ./$metainfo_path " ] ||
  fail "files: $files"

tree=$out/tree
dpkg-deb -x "$deb" "$tree"
doc=$tree/usr/share/doc/usbio2-list

# The copyright file in Debian's machine-readable format, with the MIT licence in full.
copyright=$doc/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright: not machine-readable: $(head -1 "$copyright")"
for line in 'Files: \*' 'Copyright: 2026 The usbio2-list authors' 'License: MIT' \
  ' Permission is hereby granted, free of charge, to any person obtaining a copy' \
  ' The above copyright notice and this permission notice shall be included in all' \
  ' SOFTWARE\.'; do
  grep -qx "$line" "$copyright" || fail "copyright: no line '$line'"
done
[ "$(grep -cx 'License: MIT' "$copyright")" = 2 ] || fail "copyright: not one Files and one License paragraph"
! grep -q '^#\|@[A-Z_]*@' "$copyright" ||
  fail "copyright: a comment or placeholder left: $(grep '^#\|@[A-Z_]*@' "$copyright")"

# The changelog: gzip -n, Debian's format, this version first, dated as CHANGELOG.md's newest
# release and signed by the maintainer; a build between releases (X.Y.Z~dev) first, for
# distribution UNRELEASED, dated then or later.
changelog=$doc/changelog.gz
header=$(od -An -tu1 -j3 -N5 "$changelog" | tr -s ' ' | sed 's/^ //')
[ "$header" = "0 0 0 0 0" ] || fail "changelog.gz: gzip header flags and time: $header (not gzip -n)"
parsed() { dpkg-parsechangelog -l "$changelog" -S "$1"; }
[ "$(parsed Version)" = "$version" ] || fail "changelog: version $(parsed Version), not $version"
[ "$(parsed Maintainer)" = "$maintainer" ] || fail "changelog: signed by $(parsed Maintainer)"
released=$(sed -n 's/^## \[[0-9][^]]*\] - \([0-9-]*\)$/\1/p' "$source/CHANGELOG.md" | head -1)
dated=$(date -u -d "$(parsed Date)" +%F)
case $version in
  *~*)
    [ "$(parsed Distribution)" = UNRELEASED ] ||
      fail "changelog: a pre-release for $(parsed Distribution), not UNRELEASED"
    [ "$(printf '%s\n' "$released" "$dated" | sort | head -1)" = "$released" ] ||
      fail "changelog: dated $(parsed Date), before CHANGELOG.md's newest release $released"
    ;;
  *)
    [ "$(parsed Distribution)" = unstable ] || fail "changelog: for $(parsed Distribution)"
    [ "$dated" = "$released" ] ||
      fail "changelog: dated $(parsed Date), CHANGELOG.md's newest release $released"
    ;;
esac
zcat "$changelog" | grep -q '^    - .*Debian package' || fail "changelog: no item of CHANGELOG.md"
long=$(zcat "$changelog" | awk '!/^ -- / && length > 80')
[ -z "$long" ] || fail "changelog lines over 80 columns: $long"

# The AppStream metainfo, read as XML: the ID its file is named after, the licences, an English
# and a Japanese summary, a description, the command, a modalias for each USB-IO2 product (the
# hex in capitals, as lintian wants it) and no other, and the home page exactly when the build
# was given one.
metainfo=$tree/$metainfo_path
facts=$(python3 - "$metainfo" <<'PY'
import sys
import xml.etree.ElementTree as ET
LANG = "{http://www.w3.org/XML/1998/namespace}lang"
root = ET.parse(sys.argv[1]).getroot()
print("root", root.tag, root.get("type"))
for child in root:
    if child.tag == "provides":
        for item in child:
            print("provides", item.tag, item.text or "")
    elif child.tag == "description":
        print("description", " ".join(p.get(LANG, "en") for p in child))
    else:
        print(child.tag, child.get(LANG) or child.get("type") or "-", " ".join((child.text or "").split()))
PY
) || fail "metainfo: not well-formed XML: $(cat "$metainfo")"
homepage_line=""
[ -z "$homepage" ] || homepage_line="url homepage $homepage
"
expected="root component console-application
id - invalid.usbio2_list.usbio2_list
metadata_license - MIT
project_license - MIT
name - usbio2-list
summary - List the connected USB-IO2 units
summary ja 接続されている USB-IO2 を一覧表示する
description en ja en ja
${homepage_line}provides modalias usb:v1352p0120d*
provides modalias usb:v1352p0121d*
provides binary usbio2-list"
[ "$facts" = "$expected" ] || fail "metainfo: read as
$facts
not as
$expected"
# ... the same products as the udev rule beside it, which a product added to the rule alone
# would break.
rule_ids=$(sed -n 's/^[^#]*ATTRS{idVendor}=="\([0-9a-fA-F]*\)".*ATTRS{idProduct}=="\([0-9a-fA-F|]*\)".*/\1 \2/p' \
  "$tree/usr/lib/udev/rules.d/70-usbio2.rules" |
  awk '{ n = split($2, p, "|"); for (i = 1; i <= n; i++) print "usb:v" toupper($1) "p" toupper(p[i]) "d*" }' | sort)
metainfo_ids=$(echo "$facts" | sed -n 's/^provides modalias //p' | sort)
[ -n "$rule_ids" ] && [ "$rule_ids" = "$metainfo_ids" ] ||
  fail "metainfo's modaliases [$metainfo_ids], the udev rule's products [$rule_ids]"
# appstreamcli of the system the test runs on: Debian 12's here, Debian 13's (1.0.5, which its
# lintian runs as validate-tree) when the tests run in tests/systems. From 1.0 on it warns
# url-homepage-missing for a metainfo without a home page, and lintian passes that on as
# appstream-metadata-validation-failed: a package built without USBIO2_HOMEPAGE is expected to
# get exactly that warning there, and nothing else (docs/releasing.md says so to publishers).
unset homepage_warning lintian_warning
if [ -z "$homepage" ] && [ "$(appstreamcli --version | sed 's/.*: *\([0-9]*\).*/\1/')" -ge 1 ]; then
  homepage_warning=url-homepage-missing lintian_warning=appstream-metadata-validation-failed
fi
"$(dirname "$0")/check_appstream.sh" ${homepage_warning:+--expect-warning "$homepage_warning"} \
  "$metainfo"

# The tool stripped as Debian strips it, and hardened: a position-independent program, its
# relocations read-only and bound at start, the stack protector and the checked calls in it.
tool=$tree/usr/bin/usbio2-list
sections=$(readelf -SW "$tool")
! echo "$sections" | grep -q ' \.symtab \| \.comment \| \.note ' ||
  fail "tool not stripped of .symtab, .comment and .note: $sections"
readelf -hW "$tool" | grep -q 'Type: *DYN' || fail "tool not position-independent"
readelf -dW "$tool" | grep -q 'FLAGS_1.*NOW.*PIE' || fail "tool not bound at start as a PIE: $(readelf -dW "$tool" | grep FLAGS)"
readelf -lW "$tool" | grep -q GNU_RELRO || fail "tool without read-only relocations"
symbols=$(readelf -W --dyn-syms "$tool")
echo "$symbols" | grep -q ' __stack_chk_fail@' || fail "tool without the stack protector"
echo "$symbols" | grep -q ' __[a-z]*_chk@' || fail "tool without the checked calls of _FORTIFY_SOURCE"

control=$out/control
dpkg-deb -e "$deb" "$control"
# postinst and postrm in each package; the preinst that refuses an ARMv6 CPU in a package of
# 32-bit ARMv7 code alone, as the binary's attributes say (Debian's armhf: the Tag_CPU_arch v7;
# arm64 and amd64 run on every CPU of theirs).
scripts="postinst postrm"
cpu_arch=""
[ "$arch" != armhf ] || cpu_arch=$(readelf -A "$binary" | sed -n 's/^ *Tag_CPU_arch: *//p')
case $cpu_arch in
  v[7-9]*) scripts="preinst $scripts" ;;
esac
[ "$arch" != armhf ] || [ -n "$cpu_arch" ] || fail "no Tag_CPU_arch in the armhf binary"
for script in $scripts; do
  [ -x "$control/$script" ] || fail "no executable $script"
  sh -n "$control/$script" || fail "$script does not parse"
done
present=$(cd "$control" && ls | grep -E '^(pre|post)(inst|rm)$' | sort | tr '\n' ' ')
[ "$present" = "$(echo $scripts | tr ' ' '\n' | sort | tr '\n' ' ')" ] ||
  fail "maintainer scripts: $present, expected $scripts"
[ ! -e "$control/preinst" ] || grep -q 'needs ARMv7 or newer' "$control/preinst" ||
  fail "the armhf package's preinst is not the ARMv6 refusal: $(cat "$control/preinst")"
echo "$(basename "$deb"): Depends $(field Depends) (takes GLIBC_$needed); Homepage [$(field Homepage)]; ${cpu_arch:+Tag_CPU_arch $cpu_arch; }maintainer scripts $present; $files"
"$(dirname "$0")/check_lintian.sh" ${lintian_warning:+--expect-tag "$lintian_warning"} "$deb"
