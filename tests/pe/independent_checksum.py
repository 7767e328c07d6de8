# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The PE image checksum computed here, apart from the project's PE reader, so that the tests
hold the reader and the post-link step to an answer they did not make themselves."""

import struct


def checksum_offset(image):
    """The file offset of the optional header's CheckSum field: e_lfanew + 4 + 20 + 64."""
    return int.from_bytes(image[0x3C:0x40], "little") + 24 + 64


def checksum(image):
    """Sum of the image's little-endian 16-bit words, the 4 checksum bytes (at e_lfanew + 88)
    read as zero, folded to 16 bits, plus the image's length."""
    field = checksum_offset(image)
    data = bytearray(image)
    data[field:field + 4] = bytes(4)
    if len(data) % 2:
        data.append(0)
    total = sum(struct.unpack("<%dH" % (len(data) // 2), data))
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(image)
