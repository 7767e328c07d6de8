#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Reads CHANGELOG.md (Keep a Changelog) and writes its released versions, newest first, as the
Debian changelog of the package, so that the history is written once. The Unreleased section
is left out of a release's package; a package built between releases (a pre-release, whose
version the build works out: cmake/version.cmake) gets it as its first entry, for distribution
UNRELEASED. Each "### Kind" heading with items becomes a part of its entry; Markdown's code
marks and link targets are dropped, and lines are wrapped within 79 columns. An entry is
timed at midnight UTC of its day, or a second after the entry before it on the same day.

  debian_changelog.py --newest CHANGELOG.md
      prints the newest released version and its date (YYYY-MM-DD)
  debian_changelog.py CHANGELOG.md PACKAGE VERSION MAINTAINER OUTPUT
      writes the Debian changelog; VERSION must be the newest released version
  debian_changelog.py --unreleased YYYY-MM-DD CHANGELOG.md PACKAGE VERSION MAINTAINER OUTPUT
      the same for a pre-release VERSION, dated YYYY-MM-DD: it must be no released version,
      and something must be listed under Unreleased"""

import datetime
import email.utils
import re
import sys
import textwrap

RELEASE = re.compile(r"^## \[([^\]]+)\](?: - (\d{4}-\d{2}-\d{2}))?\s*$")
KIND = re.compile(r"^### (.+?)\s*$")
ITEM = re.compile(r"^[-*] (.*)$")


class Malformed(Exception):
    pass


def plain(text):
    """The text without Markdown's code marks, with each link's text in place of the link."""
    text = re.sub(r"\[([^\]]+)\]\([^)]*\)", r"\1", text)
    return text.replace("`", "")


UNRELEASED = "Unreleased"


def sections(markdown):
    """[(version, date, [(kind, [item...])...])...] of the released versions in file order,
    and the Unreleased section's [(kind, [item...])...] (empty when it is missing)."""
    found, unreleased, current = [], (UNRELEASED, None, []), None
    for number, line in enumerate(markdown.splitlines(), 1):
        release, kind, item = RELEASE.match(line), KIND.match(line), ITEM.match(line)
        if release:
            version, date = release.groups()
            if version.lower() == UNRELEASED.lower():
                current = unreleased
                continue
            if not date:
                raise Malformed("line %d: release %s has no date" % (number, version))
            current = (version, datetime.date.fromisoformat(date), [])
            found.append(current)
        elif current is None:
            continue
        elif kind:
            current[2].append((plain(kind.group(1)), []))
        elif item:
            if not current[2]:
                raise Malformed("line %d: an item outside a ### section" % number)
            current[2][-1][1].append(plain(item.group(1)))
        elif line.startswith("  ") and line.strip() and current[2] and current[2][-1][1]:
            current[2][-1][1][-1] += " " + plain(line.strip())
        elif line.startswith("#"):
            current = None  # a heading that ends the releases (link references, say)
    if not found:
        raise Malformed("no released version")
    return found, [(kind, items) for kind, items in unreleased[2] if items]


def entry(package, version, moment, kinds, maintainer, distribution):
    lines = ["%s (%s) %s; urgency=medium" % (package, version, distribution), ""]
    for kind, items in kinds:
        if not items:
            continue
        lines.append("  * %s:" % kind)
        for item in items:
            lines += textwrap.wrap(item, 79, initial_indent="    - ", subsequent_indent="      ",
                                   break_long_words=False, break_on_hyphens=False)
    lines += ["", " -- %s  %s" % (maintainer, email.utils.format_datetime(moment)), ""]
    return "\n".join(lines)


def moments(dates):
    """The time of each entry, DATES newest first: midnight UTC of its day, or, for entries of
    one day, a second after the one before, as Debian wants each entry later than the last."""
    found = []
    for date in reversed(dates):
        moment = datetime.datetime.combine(date, datetime.time(), datetime.timezone.utc)
        if found and found[-1].date() == date:
            moment = found[-1] + datetime.timedelta(seconds=1)
        found.append(moment)
    return found[::-1]


def main(argv):
    try:
        if len(argv) == 2 and argv[0] == "--newest":
            with open(argv[1], encoding="utf-8") as f:
                version, date, _ = sections(f.read())[0][0]
            print(version, date.isoformat())
            return 0
        prerelease_date = None
        if len(argv) == 7 and argv[0] == "--unreleased":
            try:
                prerelease_date = datetime.date.fromisoformat(argv[1])
            except ValueError:
                raise Malformed("--unreleased takes a date, YYYY-MM-DD, not %s" % argv[1])
            argv = argv[2:]
        if len(argv) != 5:
            sys.exit(__doc__)
        source, package, version, maintainer, output = argv
        with open(source, encoding="utf-8") as f:
            found, unreleased = sections(f.read())
        entries = [(v, d, k, "unstable") for v, d, k in found]
        if prerelease_date is None:
            if found[0][0] != version:
                raise Malformed("the newest release is %s, the package's version %s"
                                % (found[0][0], version))
        else:
            if version in (v for v, _, _ in found):
                raise Malformed("%s is released, not a pre-release" % version)
            if not unreleased:
                raise Malformed("nothing is listed under [Unreleased] for pre-release %s"
                                % version)
            entries.insert(0, (version, prerelease_date, unreleased, "UNRELEASED"))
        text = "\n".join(entry(package, v, moment, k, maintainer, distribution)
                         for (v, _, k, distribution), moment
                         in zip(entries, moments([d for _, d, _, _ in entries])))
        with open(output, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        return 0
    except Malformed as problem:
        print("%s: %s" % (argv[-1] if argv[0] == "--newest" else argv[-5], problem),
              file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
