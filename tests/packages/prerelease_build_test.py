#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""A tree between releases, built for real: a copy of this tree, committed, with one entry
added under Unreleased in CHANGELOG.md, must build X.Y.(Z+1)~dev (X.Y.Z its newest release) in
every file: the Debian package (file name, Version, its changelog's first entry, the man
pages; the package's own checks and lintian on it), the exe's version resource and the
Windows zip (its name, its folder and its texts; the download's own checks on it).

Usage: prerelease_build_test.py SOURCE_DIR"""

import os
import re
import subprocess
import sys
import tempfile
import unittest
import zlib

from tests.harness.working_tree import copy_tree

HERE = os.path.dirname(os.path.abspath(__file__))

SOURCE = None
MAINTAINER = "Ada Example <ada@example.org>"
ENTRY = "A fix that no release holds yet."


def run(*command, **options):
    done = subprocess.run(command, capture_output=True, text=True, **options)
    if done.returncode != 0:
        raise AssertionError("%s: %s%s" % (" ".join(command), done.stdout[-3000:],
                                           done.stderr[-3000:]))
    return done.stdout


class PrereleaseBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.source = os.path.join(cls.work.name, "source")
        copy_tree(SOURCE, cls.source)
        changelog = os.path.join(cls.source, "CHANGELOG.md")
        with open(changelog, encoding="utf-8") as f:
            text = f.read()
        major, minor, patch = re.search(r"^## \[(\d+)\.(\d+)\.(\d+)\] - ", text, re.M).groups()
        cls.version = "%s.%s.%d~dev" % (major, minor, int(patch) + 1)
        text = text.replace("## [Unreleased]\n", "## [Unreleased]\n\n### Fixed\n\n- %s\n"
                            % ENTRY, 1)
        with open(changelog, "w", encoding="utf-8") as f:
            f.write(text)
        # Committed, as a clone holds it: the zip takes its time from the last commit. No
        # SOURCE_DATE_EPOCH: the pre-release's date is then its release's.
        cls.environment = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        cls.environment.update(GIT_AUTHOR_DATE="2027-01-15T12:00:00Z",
                               GIT_COMMITTER_DATE="2027-01-15T12:00:00Z")
        git = ["git", "-C", cls.source, "-c", "user.name=t", "-c", "user.email=t@example.org"]
        run(*git, "init", "-q", env=cls.environment)
        run(*git, "add", "-A", env=cls.environment)
        run(*git, "commit", "-q", "-m", "pre-release", env=cls.environment)

        cls.linux = os.path.join(cls.work.name, "linux")
        run("cmake", "-S", cls.source, "-B", cls.linux, "-G", "Ninja",
            "-DCMAKE_BUILD_TYPE=Release", "-DUSBIO2_PLATFORM=linux",
            "-DUSBIO2_LINUX_TESTS=OFF", "-DUSBIO2_MAINTAINER=" + MAINTAINER,
            env=cls.environment)
        run("cmake", "--build", cls.linux, env=cls.environment)
        cls.win32 = os.path.join(cls.work.name, "win32")
        run("cmake", "--preset", "win32", "-B", cls.win32, cwd=cls.source, env=cls.environment)
        run("cmake", "--build", cls.win32, "--target", "usbio2-list", "usbio2_user_texts",
            env=cls.environment)
        cls.exe = os.path.join(cls.win32, "bin", "usbio2-list.exe")

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_debian_package_and_installed_files(self):
        # File name, Version, changelog (version, UNRELEASED, date), man pages, lintian.
        for check in ("check_package", "check_install"):
            run(sys.executable, "-m", "tests.packages." + check, self.linux, self.source,
                self.version, MAINTAINER)
        # The changelog's first entry is the pre-release's, with the entry added.
        with open(os.path.join(self.linux, "packaging", "linux", "doc", "changelog.gz"),
                  "rb") as f:
            changelog = zlib.decompress(f.read(), 16 + zlib.MAX_WBITS).decode("utf-8")
        first = changelog.split("\n -- ")[0]
        self.assertTrue(first.startswith("usbio2-list (%s) UNRELEASED;" % self.version), first)
        self.assertIn("    - " + ENTRY, first)

    def test_exe_version_resource(self):
        run(sys.executable, os.path.join(HERE, "..", "pe", "test_exe_properties.py"), self.exe,
            self.version)

    def test_windows_zip(self):
        with tempfile.TemporaryDirectory() as output:
            run(sys.executable, os.path.join(HERE, "..", "download", "check_zip.py"),
                self.win32, self.source, self.exe, self.version, output)
            self.assertTrue(os.path.isfile(os.path.join(
                output, "usbio2-list-%s-win32.zip" % self.version)))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SOURCE = sys.argv.pop(1)
    unittest.main(verbosity=2)
