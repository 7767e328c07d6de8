#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Packs the download's zip again from cpack's staging folder, the same bytes from any clean
build anywhere: cpack takes the entries in the order the staging folder lists them (which
differs from one file system to another) and writes each file's access and change times and
its owner's user and group IDs beside the modification time. Here the entries come in the
order of their names, each with the time of the last commit (or SOURCE_DATE_EPOCH), the mode
the install rules gave it, and nothing else.

Usage: sorted_zip.py ARCHIVE STAGING_DIR FOLDER SOURCE_DIR
(FOLDER: the one folder the zip unpacks into, as the staging folder's name)"""

import os
import stat
import subprocess
import sys
import time
import zipfile


def epoch(source):
    if "SOURCE_DATE_EPOCH" in os.environ:
        value = os.environ["SOURCE_DATE_EPOCH"]
    else:
        done = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                              capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit("no commit to take the archive's time from: set SOURCE_DATE_EPOCH")
        value = done.stdout.strip()
    if not value.isdigit():
        sys.exit("SOURCE_DATE_EPOCH is not a count of seconds: %r" % value)
    # A zip entry holds a local date and time from 1980 on, at an even second.
    return max(int(value), 315532800) & ~1


def main(archive, staging, folder, source):
    stamp = time.gmtime(epoch(source))[:6]
    names = []
    for under, _, files in os.walk(staging):
        names += [os.path.relpath(os.path.join(under, f), staging) for f in files]
    partial = archive + ".partial"
    with zipfile.ZipFile(partial, "w") as packed:
        for name in sorted(names):
            path = os.path.join(staging, name)
            entry = zipfile.ZipInfo(folder + "/" + name.replace(os.sep, "/"), date_time=stamp)
            entry.create_system = 3  # Unix, so that the modes below are read
            entry.external_attr = (stat.S_IFREG | stat.S_IMODE(os.stat(path).st_mode)) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                packed.writestr(entry, f.read(), compresslevel=9)
    os.replace(partial, archive)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
