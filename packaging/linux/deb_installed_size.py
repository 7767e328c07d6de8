#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Sets the Debian package's Installed-Size as dpkg-gencontrol counts it: each file's size in
KiB rounded up, and 1 for each directory. cpack adds up the sizes the staging folder's file
system reports, where a directory takes 4 KiB on ext4 and a few bytes on tmpfs, so the same
tree gave different packages on different file systems. The rest of the package is kept: the
control archive is written again with its members' names, modes, owners and times, gzip
without a name or time, and the ar members keep their headers but the new size.

Usage: deb_installed_size.py PACKAGE"""

import gzip
import io
import re
import sys
import tarfile

AR_MAGIC = b"!<arch>\n"


def read_ar(data):
    if not data.startswith(AR_MAGIC):
        raise ValueError("not an ar archive")
    members, at = [], len(AR_MAGIC)
    while at < len(data):
        header = data[at:at + 60]
        size = int(header[48:58])
        members.append([header, data[at + 60:at + 60 + size]])
        at += 60 + size + (size & 1)
    return members


def write_ar(members):
    out = bytearray(AR_MAGIC)
    for header, body in members:
        out += header[:48] + b"%-10d" % len(body) + header[58:] + body
        if len(body) & 1:
            out += b"\n"
    return bytes(out)


def installed_size(data_tar):
    total = 0
    with tarfile.open(fileobj=io.BytesIO(data_tar)) as tree:
        for entry in tree.getmembers():
            total += (entry.size + 1023) // 1024 if entry.isfile() else 1
    return total


def with_installed_size(control_tar, size):
    source = tarfile.open(fileobj=io.BytesIO(control_tar))
    packed = io.BytesIO()
    with gzip.GzipFile(fileobj=packed, mode="wb", compresslevel=9, mtime=0) as compressed, \
            tarfile.open(fileobj=compressed, mode="w", format=tarfile.GNU_FORMAT) as target:
        for entry in source.getmembers():
            body = source.extractfile(entry).read() if entry.isfile() else None
            if entry.name in ("./control", "control"):
                body, count = re.subn(rb"(?m)^Installed-Size: \d+$",
                                      b"Installed-Size: %d" % size, body)
                if count != 1:
                    raise ValueError("no single Installed-Size field in the control file")
                entry.size = len(body)
            target.addfile(entry, io.BytesIO(body) if body is not None else None)
    return packed.getvalue()


def main(package):
    with open(package, "rb") as f:
        members = read_ar(f.read())
    names = [header[:16].rstrip(b" /") for header, _ in members]
    data = members[names.index(b"data.tar.gz")][1]
    control = members[names.index(b"control.tar.gz")]
    control[1] = with_installed_size(control[1],
                                     installed_size(gzip.decompress(data)))
    with open(package, "wb") as f:
        f.write(write_ar(members))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
