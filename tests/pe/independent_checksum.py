# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The PE image checksum computed here, apart from the project's PE reader, so that the tests
hold the reader and the post-link step to an answer they did not make themselves."""

import array
import sys

# A PE-shaped image of 0x100 bytes whose checksum is worked out by hand: "MZ" (word 0x5A4D),
# e_lfanew 0x40 (word 0x0040 at 0x3C), "PE\0\0" at 0x40 (words 0x4550, 0x0000), a stale
# checksum 0x12345678 at 0x98 (the optional header's offset 64), which does not count, and
# 0xFFFF at 0xA0. Word sum: 0x5A4D + 0x0040 + 0x4550 + 0xFFFF = 0x19FDC, the carry folded
# back: 0x9FDD; plus the length 0x100: 0xA0DD.
FIXTURE = bytearray(0x100)
FIXTURE[0:2] = b"MZ"
FIXTURE[0x3C:0x40] = (0x40).to_bytes(4, "little")
FIXTURE[0x40:0x44] = b"PE\0\0"
FIXTURE[0x98:0x9C] = (0x12345678).to_bytes(4, "little")
FIXTURE[0xA0:0xA2] = b"\xff\xff"
FIXTURE = bytes(FIXTURE)
FIXTURE_CHECKSUM = 0xA0DD


def checksum(image):
    """Sum of the image's little-endian 16-bit words, the 4 checksum bytes (at e_lfanew + 88)
    read as zero, folded to 16 bits, plus the image's length."""
    field = int.from_bytes(image[0x3C:0x40], "little") + 24 + 64
    data = bytearray(image)
    data[field:field + 4] = bytes(4)
    if len(data) % 2:
        data.append(0)
    words = array.array("H", bytes(data))
    if sys.byteorder != "little":
        words.byteswap()
    total = sum(words)
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(image)
