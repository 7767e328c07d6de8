#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Reads the built usbio2-list.exe back and checks what it promises to be: a PE32 console
program for Intel 386 that needs no runtime file beside it, runs on 5.0 and later, asks
to run as the invoking user, and is hardened: relocatable, no executable data, no exception
handlers, and imports resolved from the system folder only; and that its version resource
says the build's version and names, in Japanese and in neutral text.

Usage: test_exe_properties.py EXE VERSION"""

import os
import sys
import unittest
import xml.etree.ElementTree as ElementTree

from tests.pe import independent_checksum
from tools import pe_reader

EXE = os.environ.get("USBIO2_EXE", "build/win32/bin/usbio2-list.exe")
VERSION = os.environ.get("USBIO2_VERSION", "")  # the build's: x.y.z, or x.y.z~dev

IMPORTS = {
    "kernel32.dll": None,  # any kernel32 function: the runtime is ours
    "hid.dll": {"HidD_GetHidGuid", "HidD_GetAttributes"},
    "setupapi.dll": {"SetupDiGetClassDevsW", "SetupDiEnumDeviceInterfaces",
                     "SetupDiGetDeviceInterfaceDetailW", "SetupDiDestroyDeviceInfoList"},
}


class ExeProperties(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXE, "rb") as f:
            cls.image = f.read()
        cls.pe = pe_reader.read_pe(cls.image)

    def test_pe32_for_intel_386(self):
        self.assertEqual(self.pe["magic"], 0x10B)
        self.assertEqual(self.pe["machine"], 0x14C)
        self.assertTrue(self.pe["characteristics"] & 0x0002, "not an executable image")
        self.assertTrue(self.pe["characteristics"] & 0x0100, "not marked 32-bit")
        self.assertFalse(self.pe["characteristics"] & 0x2000, "a DLL, not a program")

    def test_console_subsystem(self):
        self.assertEqual(self.pe["subsystem"], 3)

    def test_os_and_subsystem_version_5_0(self):
        self.assertEqual(self.pe["os_version"], [5, 0])
        self.assertEqual(self.pe["subsystem_version"], [5, 0])

    def test_imports_only_the_three_platform_libraries(self):
        imported = {i["dll"].lower(): set(i["functions"]) for i in self.pe["imports"]}
        self.assertEqual(set(imported), set(IMPORTS))
        for dll, functions in IMPORTS.items():
            if functions is not None:
                self.assertEqual(imported[dll], functions, dll)
        # The CRT-free runtime writes text with kernel32 alone.
        self.assertIn("WriteFile", imported["kernel32.dll"])
        self.assertIn("ExitProcess", imported["kernel32.dll"])

    def test_manifest_asks_for_as_invoker_without_ui_access(self):
        self.assertIn("1", self.pe["manifests"], "no RT_MANIFEST resource with id 1")
        root = ElementTree.fromstring(self.pe["manifests"]["1"])
        levels = [e for e in root.iter() if e.tag.endswith("requestedExecutionLevel")]
        self.assertEqual(len(levels), 1)
        self.assertEqual(levels[0].get("level"), "asInvoker")
        self.assertEqual(levels[0].get("uiAccess"), "false")

    def test_dll_characteristics_dynamic_base_nx_compat_no_seh(self):
        # DYNAMIC_BASE 0x40, NX_COMPAT 0x100, NO_SEH 0x400, and nothing else.
        self.assertEqual(self.pe["dll_characteristics"], 0x0540,
                         "%#06x" % self.pe["dll_characteristics"])

    def test_relocations_kept_for_dynamic_base(self):
        self.assertFalse(self.pe["characteristics"] & 0x0001, "relocations stripped")
        relocs = self.pe["data_directories"][5]
        self.assertGreater(relocs[1], 0, "no base relocation directory")

    def test_no_section_both_writable_and_executable(self):
        for section in self.pe["sections"]:
            flags = section["characteristics"]
            self.assertFalse(flags & 0x80000000 and flags & 0x20000000,
                             "%s is writable and executable" % section["name"])
        executable = [s["name"] for s in self.pe["sections"] if s["characteristics"] & 0x20000000]
        self.assertEqual(executable, [".text"])

    def test_load_config_takes_dependent_dlls_from_system32_only(self):
        config = self.pe["load_config"]
        self.assertIsNotNone(config, "no load configuration directory")
        self.assertEqual(config["section"], ".rdata")
        self.assertEqual(config["rva"] % 4, 0)
        # 64 bytes: what Windows XP requires of an x86 load configuration, and enough to hold
        # DependentLoadFlags (offset 54) for Windows 10 and later.
        self.assertEqual(config["directory_size"], 64)
        self.assertEqual(config["size"], 64)
        self.assertEqual(config["dependent_load_flags"], 0x0800)  # LOAD_LIBRARY_SEARCH_SYSTEM32
        self.assertEqual(config["security_cookie"], 0)
        self.assertEqual(config["time_date_stamp"], 0)

    def test_version_resource_in_japanese_and_neutral_text(self):
        self.assertEqual(len(self.pe["version_info"]), 1, "not one version resource")
        info = self.pe["version_info"][0]
        # Release x.y.z is x.y.z.0; a build after it, x.y.(z+1)~dev, is x.y.z.1 and flagged
        # VS_FF_PRERELEASE (2): between the two releases, and never a release's number.
        numbers, prerelease = VERSION.removesuffix("~dev"), VERSION.endswith("~dev")
        major, minor, patch = (int(part) for part in numbers.split("."))
        build = 0
        if prerelease:
            patch, build = patch - 1, 1
        fixed = info["fixed"]
        for half in ("file", "product"):
            self.assertEqual(fixed[half + "_version_ms"], major << 16 | minor, half)
            self.assertEqual(fixed[half + "_version_ls"], patch << 16 | build, half)
        self.assertEqual(fixed["file_os"], 0x40004)  # VOS_NT_WINDOWS32
        self.assertEqual(fixed["file_type"], 1)  # VFT_APP
        # No debug or patched build; a pre-release only between releases.
        self.assertEqual(fixed["file_flags"], 2 if prerelease else 0)
        # Japanese first, then neutral; both tables UTF-16 (code page 1200).
        self.assertEqual(info["translations"], [[0x0411, 1200], [0x0000, 1200]])
        self.assertEqual(sorted(info["strings"]), ["000004B0", "041104B0"])
        # The texts as the download's name spells the version.
        common = {"FileVersion": VERSION, "ProductVersion": VERSION, "ProductName": "usbio2-list",
                  "InternalName": "usbio2-list", "OriginalFilename": "usbio2-list.exe"}
        descriptions = {"041104B0": "接続されている USB-IO2 の一覧",
                        "000004B0": "Lists the connected USB-IO2 units"}
        for table, description in descriptions.items():
            self.assertEqual(info["strings"][table],
                             dict(common, FileDescription=description), table)

    def test_header_checksum_is_current(self):
        # Worked out apart from the reader, whose own function wrote the field.
        self.assertEqual(self.pe["checksum"], independent_checksum.checksum(self.image))
        self.assertEqual(self.pe["computed_checksum"], independent_checksum.checksum(self.image))

    def test_checksum_of_an_image_worked_out_by_hand(self):
        # A PE-shaped image of 0x100 bytes: "MZ" (word 0x5A4D), e_lfanew 0x40 (word 0x0040 at
        # 0x3C), "PE\0\0" at 0x40 (words 0x4550, 0x0000), a stale checksum 0x12345678 at 0x98
        # (the optional header's offset 64), which does not count, and 0xFFFF at 0xA0. Word sum:
        # 0x5A4D + 0x0040 + 0x4550 + 0xFFFF = 0x19FDC, the carry folded back: 0x9FDD; plus the
        # length 0x100: 0xA0DD.
        image = bytearray(0x100)
        image[0:2] = b"MZ"
        image[0x3C:0x40] = (0x40).to_bytes(4, "little")
        image[0x40:0x44] = b"PE\0\0"
        image[0x98:0x9C] = (0x12345678).to_bytes(4, "little")
        image[0xA0:0xA2] = b"\xff\xff"
        image = bytes(image)
        self.assertEqual(independent_checksum.checksum(image), 0xA0DD)
        self.assertEqual(pe_reader.pe_checksum(image), 0xA0DD)


if __name__ == "__main__":
    if len(sys.argv) > 2:
        EXE, VERSION = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
