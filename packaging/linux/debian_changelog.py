#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Reads CHANGELOG.md (Keep a Changelog) and writes its released versions, newest first, as the
Debian changelog of the package, so that the history is written once. The Unreleased section
is left out: no package carries it yet. Each "### Kind" heading becomes an entry with the
items below it; Markdown's code marks and link targets are dropped, and lines are wrapped
within 79 columns.

  debian_changelog.py --newest CHANGELOG.md
      prints the newest released version and its date (YYYY-MM-DD)
  debian_changelog.py CHANGELOG.md PACKAGE VERSION MAINTAINER OUTPUT
      writes the Debian changelog; VERSION must be the newest released version"""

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


def releases(markdown):
    """[(version, date, [(kind, [item...])...])...] of the released versions, in file order."""
    found, current = [], None
    for number, line in enumerate(markdown.splitlines(), 1):
        release, kind, item = RELEASE.match(line), KIND.match(line), ITEM.match(line)
        if release:
            version, date = release.groups()
            if version.lower() == "unreleased":
                current = None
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
    return found


def entry(package, version, date, kinds, maintainer):
    lines = ["%s (%s) unstable; urgency=medium" % (package, version), ""]
    for kind, items in kinds:
        lines.append("  * %s:" % kind)
        for item in items:
            lines += textwrap.wrap(item, 79, initial_indent="    - ", subsequent_indent="      ",
                                   break_long_words=False, break_on_hyphens=False)
    moment = datetime.datetime.combine(date, datetime.time(), datetime.timezone.utc)
    lines += ["", " -- %s  %s" % (maintainer, email.utils.format_datetime(moment)), ""]
    return "\n".join(lines)


def main(argv):
    try:
        if len(argv) == 2 and argv[0] == "--newest":
            with open(argv[1], encoding="utf-8") as f:
                version, date, _ = releases(f.read())[0]
            print(version, date.isoformat())
            return 0
        if len(argv) != 5:
            sys.exit(__doc__)
        source, package, version, maintainer, output = argv
        with open(source, encoding="utf-8") as f:
            found = releases(f.read())
        if found[0][0] != version:
            raise Malformed("the newest release is %s, the package's version %s"
                            % (found[0][0], version))
        text = "\n".join(entry(package, v, d, k, maintainer) for v, d, k in found)
        with open(output, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        return 0
    except Malformed as problem:
        print("%s: %s" % (argv[-1] if argv[0] == "--newest" else argv[0], problem),
              file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
