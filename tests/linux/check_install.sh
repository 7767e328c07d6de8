#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# cmake --install of the Linux build: exactly the tool, its man pages in English and Japanese
# (gzip -n: no file name, no time) and the udev rule, under the chosen prefix; and man finding
# the page of the locale's language there.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR VERSION
set -eu
build=$1 source=$2 version=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "$*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
[ "$installed" = "./bin/usbio2-list ./lib/udev/rules.d/70-usbio2.rules ./share/man/ja/man1/usbio2-list.1.gz ./share/man/man1/usbio2-list.1.gz " ] ||
  fail "installed: $installed"
[ -x "$prefix/bin/usbio2-list" ] || fail "the tool is not executable"
cmp "$prefix/lib/udev/rules.d/70-usbio2.rules" "$source/packaging/linux/70-usbio2.rules" ||
  fail "the rule differs from its source"

# check_page PAGE "GROFF MACROS" SECTION...: gzip -n, the version in .TH, exactly these sections
# in this order, and no warning from groff formatting it as man does for its language.
check_page() {
  page=$1 macros=$2
  shift 2
  gzip -t "$page" || fail "$page is not gzip"
  # The header: flags (byte 3) without FNAME (8), and a time (bytes 4-7) of zero.
  header=$(od -An -tu1 -j3 -N5 "$page" | tr -s ' ' | sed 's/^ //')
  [ "$header" = "0 0 0 0 0" ] || fail "$page: gzip header flags and time: $header (not gzip -n)"
  zcat "$page" | grep -q "^\.TH USBIO2-LIST 1 .*\"usbio2-list $version\"" ||
    fail "$page does not carry version $version"
  # shellcheck disable=SC2086
  warnings=$(zcat "$page" | preconv -e UTF-8 | groff $macros -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page: groff: $warnings"
  sections=$(zcat "$page" | sed -n 's/^\.SH //p' | tr '\n' '/')
  expected=$(printf '%s/' "$@")
  [ "$sections" = "$expected" ] || fail "$page: sections $sections, not $expected"
}
check_page "$prefix/share/man/man1/usbio2-list.1.gz" "-man" \
  NAME SYNOPSIS DESCRIPTION OUTPUT "EXIT STATUS" PERMISSIONS FILES "SEE ALSO"
# man-db formats a page of man/ja with groff's Japanese macros, which break lines between
# Japanese characters.
check_page "$prefix/share/man/ja/man1/usbio2-list.1.gz" "-man -mja" \
  名前 書式 説明 出力 終了ステータス 権限 ファイル 関連項目

# man itself: the Japanese page under a Japanese locale, the English one otherwise, and the
# Japanese page shown without a word on standard error.
command -v man >/dev/null || fail "no man (man-db; scripts/install-deps installs it)"
locale -a | grep -qix 'ja_JP.utf8' || fail "no ja_JP.UTF-8 locale (scripts/install-deps makes it)"
manpath=$prefix/share/man
# finds LOCALE PAGE: man -w under LC_ALL=LOCALE names PAGE.
finds() {
  found=$(MANPATH=$manpath LC_ALL=$1 man -w usbio2-list 2>&1) || fail "LC_ALL=$1 man -w: $found"
  [ "$found" = "$2" ] || fail "LC_ALL=$1 man -w: $found, not $2"
}
finds ja_JP.UTF-8 "$manpath/ja/man1/usbio2-list.1.gz"
finds C "$manpath/man1/usbio2-list.1.gz"
finds C.UTF-8 "$manpath/man1/usbio2-list.1.gz"
shown=$prefix/shown
MANPATH=$manpath LC_ALL=ja_JP.UTF-8 MANWIDTH=80 man usbio2-list >"$shown" 2>"$shown.err" ||
  fail "LC_ALL=ja_JP.UTF-8 man usbio2-list failed: $(cat "$shown.err")"
[ ! -s "$shown.err" ] || fail "LC_ALL=ja_JP.UTF-8 man usbio2-list: $(cat "$shown.err")"
grep -q '^終了ステータス$' "$shown" || fail "LC_ALL=ja_JP.UTF-8 man usbio2-list shows no Japanese page"
echo "installed: $installed"
