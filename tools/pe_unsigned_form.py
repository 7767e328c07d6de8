#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""What osslsigncode's remove-signature gives back for an exe that was signed: the exe itself
when its length is a multiple of 8, as the project's exe always is (its sections end on the
512-byte file alignment). Otherwise signing first pads the file with zeros to 8 bytes, and
removal keeps that padding and writes the checksum of the padded file; this form does the
same, so that a published exe without its signature can be compared exactly with a rebuilt
unsigned one.

Usage: pe_unsigned_form.py IN OUT"""

import struct
import sys

from tools import pe_reader


def unsigned_form(data):
    if len(data) % 8 == 0:
        return data
    padded = bytearray(data + bytes(-len(data) % 8))
    struct.pack_into("<I", padded, pe_reader.header_offsets(padded)["checksum"],
                     pe_reader.pe_checksum(padded))
    return bytes(padded)


def main(source, target):
    with open(source, "rb") as f:
        data = f.read()
    with open(target, "wb") as f:
        f.write(unsigned_form(data))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
