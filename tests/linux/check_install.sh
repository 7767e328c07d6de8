#!/bin/sh
# cmake --install of the Linux build: exactly the tool, its man page (gzip -n: no file name, no
# time) and the udev rule, under the chosen prefix.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR VERSION
set -eu
build=$1 source=$2 version=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "$*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
[ "$installed" = "./bin/usbio2-list ./lib/udev/rules.d/70-usbio2.rules ./share/man/man1/usbio2-list.1.gz " ] ||
  fail "installed: $installed"
[ -x "$prefix/bin/usbio2-list" ] || fail "the tool is not executable"
cmp "$prefix/lib/udev/rules.d/70-usbio2.rules" "$source/packaging/linux/70-usbio2.rules" ||
  fail "the rule differs from its source"

page=$prefix/share/man/man1/usbio2-list.1.gz
gzip -t "$page" || fail "the man page is not gzip"
# The header: flags (byte 3) without FNAME (8), and a time (bytes 4-7) of zero.
header=$(od -An -tu1 -j3 -N5 "$page" | tr -s ' ' | sed 's/^ //')
[ "$header" = "0 0 0 0 0" ] || fail "gzip header flags and time: $header (not gzip -n)"
zcat "$page" | grep -q "^\.TH USBIO2-LIST 1 .*\"usbio2-list $version\"" ||
  fail "the man page does not carry version $version"
warnings=$(zcat "$page" | preconv | groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"
for section in NAME SYNOPSIS DESCRIPTION OUTPUT "EXIT STATUS" PERMISSIONS; do
  zcat "$page" | grep -q "^\.SH $section\$" || fail "the man page has no $section"
done
echo "installed: $installed"
