#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Makes one of the download's instruction texts from its template: fills in the version,
keeps the blocks that hold for this release and drops the others, drops the template's leading
comment lines (those starting with "#": its licence header), and writes it as Notepad on any
Windows since XP reads it, UTF-8 with a byte-order mark and CR LF line ends.

A block is the lines between a line "@IF_name@" and a line "@END_IF@", not nested; name is
one of EXE_SIGNED, EXE_UNSIGNED (whether the exe carries an Authenticode signature),
SUMS_SIGNED, SUMS_UNSIGNED (whether SHA256SUMS.asc is published beside SHA256SUMS), HOMEPAGE,
NO_HOMEPAGE (whether the publisher gave a home page), DOWNLOAD, NO_DOWNLOAD (whether it gave
the download base), or several of them joined by "&", all of which must hold. The text then
says only what the release has. @USBIO2_HOMEPAGE@ is the home page, @USBIO2_DOWNLOAD_URL@ the
download base with this version in place of {version}; a template that uses either where it
is not given is refused.

Usage: user_text.py TEMPLATE OUTPUT VERSION EXE_SIGNED SUMS_SIGNED --homepage=[URL]
                    --download-url=[BASE]
(EXE_SIGNED and SUMS_SIGNED each 1 or 0; an empty URL or BASE for none)"""

import re
import sys


def kept_lines(lines, facts):
    """LINES with the blocks whose condition FACTS makes false taken out, and every block's
    marker lines; raises ValueError on a marker out of place."""
    kept = []
    condition = None
    for number, line in enumerate(lines, 1):
        opening = re.fullmatch(r"@IF_([A-Z_]+(?:&[A-Z_]+)*)@", line)
        if opening:
            if condition is not None:
                raise ValueError("line %d: a block inside a block" % number)
            for name in opening.group(1).split("&"):
                if name not in facts:
                    raise ValueError("line %d: no such condition: %s" % (number, name))
            condition = opening.group(1)
        elif line == "@END_IF@":
            if condition is None:
                raise ValueError("line %d: @END_IF@ without @IF_...@" % number)
            condition = None
        elif condition is None or all(facts[name] for name in condition.split("&")):
            kept.append(line)
    if condition is not None:
        raise ValueError("the block @IF_%s@ has no @END_IF@" % condition)
    return kept


def main(template, output, version, exe_signed, sums_signed, homepage, download_url):
    if exe_signed not in ("0", "1") or sums_signed not in ("0", "1"):
        print("EXE_SIGNED and SUMS_SIGNED are 1 or 0", file=sys.stderr)
        return 2
    if not homepage.startswith("--homepage=") or \
            not download_url.startswith("--download-url="):
        print(__doc__, file=sys.stderr)
        return 2
    homepage = homepage[len("--homepage="):]
    download_url = download_url[len("--download-url="):]
    facts = {"EXE_SIGNED": exe_signed == "1", "EXE_UNSIGNED": exe_signed == "0",
             "SUMS_SIGNED": sums_signed == "1", "SUMS_UNSIGNED": sums_signed == "0",
             "HOMEPAGE": homepage != "", "NO_HOMEPAGE": homepage == "",
             "DOWNLOAD": download_url != "", "NO_DOWNLOAD": download_url == ""}
    with open(template, encoding="utf-8") as f:
        text = f.read()
    lines = text.split("\n")
    while lines and lines[0].startswith("#"):
        lines.pop(0)
    try:
        lines = kept_lines(lines, facts)
    except ValueError as error:
        print("%s: %s" % (template, error), file=sys.stderr)
        return 1
    text = "\n".join(lines)
    text = text.replace("@USBIO2_VERSION@", version)
    # Filled in only when given: a use where it is not is left, and refused below.
    if homepage:
        text = text.replace("@USBIO2_HOMEPAGE@", homepage)
    if download_url:
        text = text.replace("@USBIO2_DOWNLOAD_URL@",
                            download_url.replace("{version}", version).rstrip("/"))
    left = re.findall(r"@[A-Z0-9_]+@", text)
    if left:
        print("%s: no value for %s" % (template, ", ".join(sorted(set(left)))), file=sys.stderr)
        return 1
    if "\r" in text or "\ufeff" in text:
        print("%s: keep the template in LF without a byte-order mark" % template,
              file=sys.stderr)
        return 1
    with open(output, "wb") as f:
        f.write(b"\xef\xbb\xbf" + text.replace("\n", "\r\n").encode("utf-8"))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
