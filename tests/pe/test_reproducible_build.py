#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Builds usbio2-list.exe and the Windows zip twice more from clean copies of the source tree in
two unrelated folders and checks that both copies and the exe under test are identical byte for
byte, with no time stamp and no folder of any of the builds inside, and that the two zips are
identical too (the copies hold no history: the zip's time comes from SOURCE_DATE_EPOCH, set to
the last commit's as a release sets it).

Usage: test_reproducible_build.py SOURCE_DIR EXE"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from tests.harness.working_tree import copy_tree
from tools import pe_reader

SOURCE = None
EXE = None


def build(source, epoch):
    """The exe and the zip of a clean build in SOURCE."""
    subprocess.run(["cmake", "--preset", "win32"], cwd=source, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "win32", "--target", "usbio2-list",
                    "usbio2_user_texts"], cwd=source, check=True, stdout=subprocess.DEVNULL)
    tree = os.path.join(source, "build", "win32")
    subprocess.run(["cpack", "-G", "ZIP"], cwd=tree, check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, SOURCE_DATE_EPOCH=epoch))
    with open(os.path.join(tree, "bin", "usbio2-list.exe"), "rb") as f:
        exe = f.read()
    [archive] = [name for name in os.listdir(tree) if name.endswith("-win32.zip")]
    with open(os.path.join(tree, archive), "rb") as f:
        return exe, f.read()


class ReproducibleBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXE, "rb") as f:
            cls.shipped = f.read()
        cls.scratch = tempfile.mkdtemp(prefix="usbio2-repro-")
        # Different names and depths, so that any path that leaks in changes the bytes.
        cls.folders = [os.path.join(cls.scratch, "a"),
                       os.path.join(cls.scratch, "second", "checkout-of-usbio2-list")]
        epoch = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"], check=True,
                               capture_output=True, text=True).stdout.strip()
        cls.images, cls.zips = [], []
        for folder in cls.folders:
            copy_tree(SOURCE, folder)
            image, archive = build(folder, epoch)
            cls.images.append(image)
            cls.zips.append(archive)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_two_clean_builds_are_bit_identical(self):
        self.assertEqual(self.images[0], self.images[1])

    def test_two_clean_builds_give_the_same_zip(self):
        self.assertEqual(self.zips[0], self.zips[1])

    def test_clean_build_equals_the_exe_under_test(self):
        self.assertEqual(self.images[0], self.shipped)

    def test_no_time_stamp(self):
        self.assertEqual(pe_reader.read_pe(self.shipped)["timestamp"], 0)

    def test_no_build_folder_inside(self):
        folders = self.folders + [os.path.abspath(SOURCE), os.path.dirname(os.path.abspath(EXE))]
        for image in self.images + [self.shipped]:
            for folder in folders:
                for encoding in ("utf-8", "utf-16-le"):
                    self.assertNotIn(folder.encode(encoding), image, folder)


if __name__ == "__main__":
    SOURCE, EXE = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
