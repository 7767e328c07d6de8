#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Checks the post-link step that points the load-config directory at `_load_config_used`:
from an image with the directory empty (as GNU ld leaves it) it writes the structure's
address and its 64 bytes there and a current checksum, and nothing else; it changes nothing
on a second run, and it refuses a map or a structure it cannot trust rather than write a
wrong directory."""

import os
import re
import struct
import sys
import unittest

from tests.pe import independent_checksum
from tools import pe_reader, pe_set_load_config

EXE = os.environ.get("USBIO2_EXE", "build/win32/bin/usbio2-list.exe")
MAP = os.environ.get("USBIO2_MAP", "build/win32/win32_runtime/usbio2-list.map")


# Where the exe is meant to load, and the size of its load configuration (up to and including
# SecurityCookie, as the runtime declares it).
IMAGE_BASE = 0x400000
STRUCTURE_SIZE = 64


def directory_offset(image):
    """The file offset of the load-config directory entry (index 10), read from the headers."""
    return int.from_bytes(image[0x3C:0x40], "little") + 24 + 96 + 8 * 10


def with_directory(image, rva, size):
    """The image with the load-config directory set as given and its checksum left stale."""
    changed = bytearray(image)
    struct.pack_into("<II", changed, directory_offset(changed), rva, size)
    return bytes(changed)


class LoadConfigStep(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXE, "rb") as f:
            cls.image = f.read()
        with open(MAP, encoding="utf-8", errors="replace") as f:
            cls.map_text = f.read()
        cls.pe = pe_reader.read_pe(cls.image)

    def test_fills_the_directory_ld_left_empty(self):
        as_linked = with_directory(self.image, 0, 0)
        self.assertIsNone(pe_reader.read_pe(as_linked)["load_config"])
        # The structure's address as the map lists it, read here.
        listed = re.findall(r"^\s+0x([0-9a-f]+)\s+_+load_config_used\s*$", self.map_text, re.M)
        self.assertEqual(len(set(listed)), 1, listed)
        rva = int(listed[0], 16) - IMAGE_BASE
        patched = pe_set_load_config.set_load_config(
            as_linked, pe_set_load_config.structure_address(self.map_text))
        at = directory_offset(patched)
        self.assertEqual(struct.unpack_from("<II", patched, at), (rva, STRUCTURE_SIZE))
        field = independent_checksum.checksum_offset(patched)
        self.assertEqual(struct.unpack_from("<I", patched, field)[0],
                         independent_checksum.checksum(patched))
        # Nothing else changed.
        untouched = [(0, field), (field + 4, at), (at + 8, len(patched))]
        for start, end in untouched:
            self.assertEqual(patched[start:end], as_linked[start:end], (start, end))
        # The shipped exe holds the same directory.
        self.assertEqual(struct.unpack_from("<II", self.image, at), (rva, STRUCTURE_SIZE))

    def test_second_run_changes_nothing(self):
        address = pe_set_load_config.structure_address(self.map_text)
        self.assertEqual(pe_set_load_config.set_load_config(self.image, address), self.image)

    def test_map_without_the_structure_is_refused(self):
        stripped = "\n".join(line for line in self.map_text.splitlines()
                             if "load_config_used" not in line)
        with self.assertRaises(ValueError):
            pe_set_load_config.structure_address(stripped)

    def test_structure_outside_read_only_data_is_refused(self):
        text = next(s for s in self.pe["sections"] if s["name"] == ".text")
        with self.assertRaises(ValueError):
            pe_set_load_config.set_load_config(
                self.image, self.pe["image_base"] + text["virtual_address"])

    def test_misaligned_structure_is_refused(self):
        address = pe_set_load_config.structure_address(self.map_text)
        with self.assertRaises(ValueError):
            pe_set_load_config.set_load_config(self.image, address + 2)


if __name__ == "__main__":
    if len(sys.argv) > 2:
        MAP = sys.argv.pop(2)
        EXE = sys.argv.pop(1)
    unittest.main(verbosity=2)
