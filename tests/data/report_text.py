# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The report's expected bytes, read from the hand-written files in tests/data/report/
(README.md there): none(platform) for the no-unit report, count_line(platform, n) for the
line that heads a report of n units."""

import os

FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "report")
# Each platform form: the Python codec of its bytes, and its line end.
PLATFORMS = {
    "linux-utf-8": ("utf-8", "\n"),
    "linux-euc-jp": ("euc-jp", "\n"),
    "linux-c": ("ascii", "\n"),
    "windows-cp932": ("cp932", "\r\n"),
    "windows-cp1252": ("cp1252", "\r\n"),
    "host-utf-16le": ("utf-16-le", "\n"),
}


def _read(message, platform):
    if platform not in PLATFORMS:
        raise ValueError("no report form %r; there are %s" % (platform, ", ".join(PLATFORMS)))
    with open(os.path.join(FOLDER, "%s.%s.txt" % (message, platform)), "rb") as f:
        return f.read()


def none(platform):
    """The whole report when no unit is connected, line end included."""
    return _read("none", platform)


def count_line(platform, n):
    """The report's first line for N units, line end included."""
    template = _read("count", platform)
    codec = PLATFORMS[platform][0]
    placeholder = "{count}".encode(codec)
    if template.count(placeholder) != 1:
        raise ValueError("count.%s.txt holds {count} %d times" % (platform,
                                                                  template.count(placeholder)))
    return template.replace(placeholder, str(n).encode(codec))


def encoding(platform):
    """The Python codec of PLATFORM's bytes."""
    return PLATFORMS[platform][0]


def line_end(platform):
    return PLATFORMS[platform][1]
