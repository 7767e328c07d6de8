#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Makes one of the download's instruction texts from its template: fills in the version,
drops the template's leading comment lines (those starting with "#": its licence header), and
writes it as Notepad on any Windows since XP reads it, UTF-8 with a
byte-order mark and CR LF line ends.

Usage: user_text.py TEMPLATE OUTPUT VERSION"""

import re
import sys


def main(template, output, version):
    with open(template, encoding="utf-8") as f:
        text = f.read()
    lines = text.split("\n")
    while lines and lines[0].startswith("#"):
        lines.pop(0)
    text = "\n".join(lines)
    text = text.replace("@USBIO2_VERSION@", version)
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
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
