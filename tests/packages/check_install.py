#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""cmake --install of the Linux build: exactly the tool, its man pages in English and Japanese
(gzip -n: no file name, no time), the udev rule, the AppStream metainfo and the package's
copyright and changelog, under the chosen prefix; and man finding the page of the locale's
language there.

Usage: check_install.py BUILD_DIR SOURCE_DIR VERSION MAINTAINER [HOMEPAGE]
(no HOMEPAGE: the build was given none, and the man pages must name none)"""

import filecmp
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

from tests.packages.built_files import fail, gzip_n, may_carry, newest_release, output

INSTALLED = ["./bin/usbio2-list", "./lib/udev/rules.d/70-usbio2.rules",
             "./share/doc/usbio2-list/changelog.gz", "./share/doc/usbio2-list/copyright",
             "./share/man/ja/man1/usbio2-list.1.gz", "./share/man/man1/usbio2-list.1.gz",
             "./share/metainfo/invalid.usbio2_list.usbio2_list.metainfo.xml"]
# Each page: its path, groff's macros as man-db formats it (for man/ja groff's Japanese macros,
# which break lines between Japanese characters), its sections in order, the one where bugs
# go, the copyright's, the home page's (the last) and the words that name the home page.
PAGES = [
    ("share/man/man1/usbio2-list.1.gz", ["-man"],
     ["NAME", "SYNOPSIS", "DESCRIPTION", "OUTPUT", "EXIT STATUS", "PERMISSIONS", "FILES",
      "REPORTING BUGS", "COPYRIGHT", "SEE ALSO"],
     "REPORTING BUGS", "COPYRIGHT", "home page"),
    ("share/man/ja/man1/usbio2-list.1.gz", ["-man", "-mja"],
     ["名前", "書式", "説明", "出力", "終了ステータス", "権限", "ファイル", "バグ報告", "著作権",
      "関連項目"],
     "バグ報告", "著作権", "ホームページ"),
]


def section(lines, name):
    """The lines of section NAME, from its .SH to the next."""
    start = lines.index(".SH " + name)
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith(".SH ")),
               len(lines))
    return lines[start:end]


def check_page(path, macros, sections, bugs, copyright, home_words, version, released,
               address, homepage):
    """gzip -n, the version and the release date in .TH, exactly SECTIONS in this order, the
    maintainer's address in BUGS, the MIT licence in COPYRIGHT, the home page as one .UR at the
    end of the last section exactly when the build was given one, and no warning from groff
    formatting it as man does for its language."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        text = gzip.decompress(data).decode("utf-8")
    except (OSError, EOFError) as e:
        fail(f"{path} is not gzip: {e}")
    if not gzip_n(data):
        fail(f"{path}: gzip header flags and time: {list(data[3:8])} (not gzip -n)")
    lines = text.split("\n")
    title = "\n".join(line for line in lines if line.startswith(".TH"))
    date = re.match(r'\.TH USBIO2-LIST 1 "([0-9-]*)" "usbio2-list [^"]*" ', title)
    if f'"usbio2-list {version}"' not in title or not date or \
            not may_carry(version, released, date.group(1)):
        fail(f"{path} does not carry date {released} and version {version}: {title}")
    found = [line[4:] for line in lines if line.startswith(".SH ")]
    if found != sections:
        fail(f"{path}: sections {found}, not {sections}")
    if f".I {address}" not in section(lines, bugs) and \
            f".IR {address} ." not in section(lines, bugs):
        fail(f"{path}: {bugs} does not name {address}")
    told = section(lines, copyright)
    if "Copyright 2026 The usbio2-list authors." not in told or "MIT" not in "\n".join(told):
        fail(f"{path}: {copyright} does not give the MIT licence")
    links = [line for line in lines if line.startswith(".UR")]
    if homepage:
        if links != [".UR " + homepage] or links[0] not in section(lines, sections[-1]):
            fail(f"{path}: not one .UR {homepage} in {sections[-1]}: {links}")
        if home_words not in text:
            fail(f"{path}: no word of the {home_words}")
    else:
        if links:
            fail(f"{path}: an address without a home page: {links}")
        named = [line for line in lines if home_words in line or "https://" in line]
        if named:
            fail(f"{path}: a home page named without one: {named}")
    converted = subprocess.run(["preconv", "-e", "UTF-8"], input=text.encode("utf-8"),
                               capture_output=True, check=True).stdout
    groff = subprocess.run(["groff", *macros, "-Tutf8", "-ww", "-z"], input=converted,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if groff.stdout:
        fail(f"{path}: groff: {groff.stdout.decode(errors='replace')}")


def check_man(manpath):
    """man itself: the Japanese page under a Japanese locale, the English one otherwise, and
    the Japanese page shown without a word on standard error."""
    if not shutil.which("man"):
        fail("no man (man-db; scripts/install-deps installs it)")
    if "ja_jp.utf8" not in output("locale", "-a").lower().split():
        fail("no ja_JP.UTF-8 locale (scripts/install-deps makes it)")
    for locale, page in (("ja_JP.UTF-8", "ja/man1/usbio2-list.1.gz"),
                         ("C", "man1/usbio2-list.1.gz"), ("C.UTF-8", "man1/usbio2-list.1.gz")):
        env = dict(os.environ, MANPATH=manpath, LC_ALL=locale)
        ran = subprocess.run(["man", "-w", "usbio2-list"], env=env, text=True,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if ran.returncode != 0:
            fail(f"LC_ALL={locale} man -w: {ran.stdout}")
        if ran.stdout.strip() != f"{manpath}/{page}":
            fail(f"LC_ALL={locale} man -w: {ran.stdout.strip()}, not {manpath}/{page}")
    env = dict(os.environ, MANPATH=manpath, LC_ALL="ja_JP.UTF-8", MANWIDTH="80")
    shown = subprocess.run(["man", "usbio2-list"], env=env, capture_output=True)
    said = shown.stderr.decode(errors="replace")
    if shown.returncode != 0:
        fail(f"LC_ALL=ja_JP.UTF-8 man usbio2-list failed: {said}")
    if said:
        fail(f"LC_ALL=ja_JP.UTF-8 man usbio2-list: {said}")
    if "終了ステータス" not in shown.stdout.decode("utf-8", errors="replace").split("\n"):
        fail("LC_ALL=ja_JP.UTF-8 man usbio2-list shows no Japanese page")


def main(build, source, version, maintainer, homepage=""):
    with tempfile.TemporaryDirectory() as prefix:
        output("cmake", "--install", build, "--prefix", prefix)
        installed = sorted("./" + os.path.relpath(os.path.join(folder, name), prefix)
                           for folder, _, names in os.walk(prefix) for name in names)
        if installed != INSTALLED:
            fail(f"installed: {installed}")
        if not os.access(f"{prefix}/bin/usbio2-list", os.X_OK):
            fail("the tool is not executable")
        if not filecmp.cmp(f"{prefix}/lib/udev/rules.d/70-usbio2.rules",
                           f"{source}/packaging/linux/70-usbio2.rules", shallow=False):
            fail("the rule differs from its source")
        # The man pages' date is that of CHANGELOG.md's newest release, or for a build between
        # releases (X.Y.Z~dev) that or a later one; bugs go to the maintainer.
        released = newest_release(source)
        address = re.fullmatch(r".*<(.*)>", maintainer)
        for path, *page in PAGES:
            check_page(os.path.join(prefix, path), *page, version, released,
                       address.group(1) if address else "", homepage)
        check_man(os.path.join(prefix, "share/man"))
        print("installed: " + " ".join(installed))


if __name__ == "__main__":
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    main(*sys.argv[1:])
