# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""What the checks of the Debian package and of cmake --install share: how they fail, the date
a version's files may carry, gzip -n, and running the tools they ask."""

import re
import subprocess


def fail(message):
    """Stops the check with MESSAGE on standard error and status 1."""
    raise SystemExit(message)


def output(*command, **options):
    """COMMAND's standard output (text); a failure stops the check with what it said."""
    ran = subprocess.run(command, capture_output=True, text=True, **options)
    if ran.returncode != 0:
        fail(f"{' '.join(command)} (status {ran.returncode}): {ran.stderr.strip()}")
    return ran.stdout


def newest_release(source):
    """The date of CHANGELOG.md's newest release."""
    with open(f"{source}/CHANGELOG.md", encoding="utf-8") as f:
        found = re.search(r"^## \[[0-9][^]]*\] - ([0-9-]*)$", f.read(), re.M)
    if not found:
        fail("no dated release in CHANGELOG.md")
    return found.group(1)


def may_carry(version, released, date):
    """Whether DATE (YYYY-MM-DD) is one VERSION's files may carry: the newest release's, or for
    a build between releases (X.Y.Z~dev) that or a later one."""
    return date >= released if "~" in version else date == released


def gzip_n(data):
    """Whether gzip bytes DATA were made as gzip -n makes them: flags (byte 3) without FNAME
    and a time (bytes 4-7) of zero."""
    return data[3:8] == bytes(5)
