#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# cmake --install of the Linux build: exactly the tool, its man pages in English and Japanese
# (gzip -n: no file name, no time), the udev rule, the AppStream metainfo and the package's
# copyright and changelog, under the chosen prefix; and man finding the page of the locale's
# language there.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR VERSION MAINTAINER [HOMEPAGE]
# (no HOMEPAGE: the build was given none, and the man pages must name none)
set -eu
build=$1 source=$2 version=$3 maintainer=$4 homepage=${5:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "$*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
[ "$installed" = "./bin/usbio2-list ./lib/udev/rules.d/70-usbio2.rules ./share/doc/usbio2-list/changelog.gz ./share/doc/usbio2-list/copyright ./share/man/ja/man1/usbio2-list.1.gz ./share/man/man1/usbio2-list.1.gz ./share/metainfo/invalid.usbio2_list.usbio2_list.metainfo.xml " ] ||
  fail "installed: $installed"
[ -x "$prefix/bin/usbio2-list" ] || fail "the tool is not executable"
cmp "$prefix/lib/udev/rules.d/70-usbio2.rules" "$source/packaging/linux/70-usbio2.rules" ||
  fail "the rule differs from its source"

# The man pages' date is that of CHANGELOG.md's newest release, or for a build between releases
# (X.Y.Z~dev) that or a later one; bugs go to the maintainer.
released=$(sed -n 's/^## \[[0-9][^]]*\] - \([0-9-]*\)$/\1/p' "$source/CHANGELOG.md" | head -1)
[ -n "$released" ] || fail "no dated release in CHANGELOG.md"
# dated DATE: whether DATE is one the version's files may carry.
dated() {
  case $version in
    *~*) [ "$(printf '%s\n' "$released" "$1" | sort | head -1)" = "$released" ] ;;
    *) [ "$1" = "$released" ] ;;
  esac
}
address=$(echo "$maintainer" | sed -n 's/.*<\(.*\)>$/\1/p')

# check_page PAGE "GROFF MACROS" BUGS_SECTION SECTION...: gzip -n, the version and the release
# date in .TH, exactly these sections in this order, the maintainer's address in BUGS_SECTION,
# and no warning from groff formatting it as man does for its language.
check_page() {
  page=$1 macros=$2 bugs=$3
  shift 3
  gzip -t "$page" || fail "$page is not gzip"
  # The header: flags (byte 3) without FNAME (8), and a time (bytes 4-7) of zero.
  header=$(od -An -tu1 -j3 -N5 "$page" | tr -s ' ' | sed 's/^ //')
  [ "$header" = "0 0 0 0 0" ] || fail "$page: gzip header flags and time: $header (not gzip -n)"
  title=$(zcat "$page" | grep '^\.TH')
  date=$(echo "$title" | sed -n 's/^\.TH USBIO2-LIST 1 "\([0-9-]*\)" "usbio2-list [^"]*" .*/\1/p')
  echo "$title" | grep -qF "\"usbio2-list $version\"" && dated "$date" ||
    fail "$page does not carry date $released and version $version: $title"
  zcat "$page" | sed -n "/^\.SH $bugs\$/,/^\.SH /p" | grep -qxF ".I $address" ||
    zcat "$page" | sed -n "/^\.SH $bugs\$/,/^\.SH /p" | grep -qxF ".IR $address ." ||
    fail "$page: $bugs does not name $address"
  # shellcheck disable=SC2086
  warnings=$(zcat "$page" | preconv -e UTF-8 | groff $macros -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page: groff: $warnings"
  sections=$(zcat "$page" | sed -n 's/^\.SH //p' | tr '\n' '/')
  expected=$(printf '%s/' "$@")
  [ "$sections" = "$expected" ] || fail "$page: sections $sections, not $expected"
}
check_page "$prefix/share/man/man1/usbio2-list.1.gz" "-man" "REPORTING BUGS" \
  NAME SYNOPSIS DESCRIPTION OUTPUT "EXIT STATUS" PERMISSIONS FILES "REPORTING BUGS" COPYRIGHT \
  "SEE ALSO"
# man-db formats a page of man/ja with groff's Japanese macros, which break lines between
# Japanese characters.
check_page "$prefix/share/man/ja/man1/usbio2-list.1.gz" "-man -mja" バグ報告 \
  名前 書式 説明 出力 終了ステータス 権限 ファイル バグ報告 著作権 関連項目

# Both pages say whose the tool is and under which licence.
for page in man1/usbio2-list.1.gz:COPYRIGHT ja/man1/usbio2-list.1.gz:著作権; do
  text=$(zcat "$prefix/share/man/${page%%:*}" | sed -n "/^\.SH ${page#*:}\$/,/^\.SH /p")
  echo "$text" | grep -qx 'Copyright 2026 The usbio2-list authors\.' &&
    echo "$text" | grep -q 'MIT' || fail "${page%%:*}: ${page#*:} does not give the MIT licence"
done

# Both pages end SEE ALSO with the home page, as one .UR, exactly when the build was given one;
# without it they name no address and no home page at all.
for page in "man1/usbio2-list.1.gz:SEE ALSO:home page" "ja/man1/usbio2-list.1.gz:関連項目:ホームページ"; do
  file=$prefix/share/man/${page%%:*} words=${page##*:}
  section=${page#*:} section=${section%:*}
  links=$(zcat "$file" | grep '^\.UR' || true)
  last=$(zcat "$file" | sed -n '/^\.SH /h; /^\.UR /{x;p;x;}')
  if [ -n "$homepage" ]; then
    [ "$links" = ".UR $homepage" ] && [ "$last" = ".SH $section" ] ||
      fail "${page%%:*}: not one .UR $homepage in $section: [$links] in [$last]"
    zcat "$file" | grep -qF "$words" || fail "${page%%:*}: no word of the $words"
  else
    [ -z "$links" ] || fail "${page%%:*}: an address without a home page: $links"
    ! zcat "$file" | grep -qF -e "$words" -e 'https://' ||
      fail "${page%%:*}: a home page named without one: $(zcat "$file" | grep -F -e "$words" -e 'https://')"
  fi
done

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
