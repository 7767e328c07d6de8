#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The build's version as cmake/version.cmake works it out from a CHANGELOG.md, run in CMake's
script mode: each case a small changelog (and project() number, and SOURCE_DATE_EPOCH), and
the version, the four numbers of the exe's version resource and the files' date it must give,
or the words its configuration error must hold. And no build file names its files by
PROJECT_VERSION, which stays the release's between releases.

Usage: version_rule_test.py SOURCE_DIR"""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = None

RELEASED = """# Changelog

## [Unreleased]

## [1.1.0] - 2026-12-13

### Added

- Something released.

## [1.0.0] - 2026-11-01

### Added

- The first release.
"""


def unreleased(body, changelog=RELEASED):
    """CHANGELOG with BODY under its Unreleased heading."""
    return changelog.replace("## [Unreleased]\n", "## [Unreleased]\n" + body, 1)


def newest(heading):
    """RELEASED with its newest release heading in place of 1.1.0's."""
    return RELEASED.replace("## [1.1.0] - 2026-12-13", heading, 1)


# The moment 2027-01-15 12:00 UTC, and one before 1.1.0's day.
LATER, EARLIER = "1800000000", "1790000000"
RELEASE = ("1.1.0", "1.1.0.0", "2026-12-13", "1.1.0")
PRERELEASE = ("1.1.1~dev", "1.1.0.1", "2026-12-13", "1.1.0")

CASES = [
    # (name, changelog, project() version or None, SOURCE_DATE_EPOCH or None,
    #  (version, numbers, date, newest release) or the words of the error)
    ("nothing under Unreleased: the newest release", RELEASED, "1.1.0", None, RELEASE),
    ("an entry under Unreleased: the next patch's pre-release",
     unreleased("\n### Fixed\n\n- A fix.\n"), "1.1.0", None, PRERELEASE),
    ("an entry marked with an asterisk", unreleased("\n### Fixed\n\n* A fix.\n"), "1.1.0", None,
     PRERELEASE),
    ("the first line of a file without a title",
     "## [Unreleased]\n- A fix.\n## [1.1.0] - 2026-12-13\n", None, None, PRERELEASE),
    ("Windows line ends", unreleased("\n### Fixed\n\n- A fix.\n").replace("\n", "\r\n"), "1.1.0",
     None, PRERELEASE),
    ("headings and a paragraph but no entry under Unreleased",
     unreleased("\n### Added\n\nNothing yet; see the issues.\n\n### Fixed\n"), "1.1.0", None,
     RELEASE),
    ("no Unreleased heading", RELEASED.replace("## [Unreleased]\n\n", ""), "1.1.0", None,
     RELEASE),
    ("a pre-release dated by SOURCE_DATE_EPOCH", unreleased("\n### Fixed\n\n- A fix.\n"),
     "1.1.0", LATER, ("1.1.1~dev", "1.1.0.1", "2027-01-15", "1.1.0")),
    ("a pre-release never dated before its release", unreleased("\n### Fixed\n\n- A fix.\n"),
     "1.1.0", EARLIER, PRERELEASE),
    ("a release dated by its heading alone", RELEASED, "1.1.0", LATER, RELEASE),
    ("the patch number counted, not spelt",
     unreleased("\n- A fix.\n", newest("## [2.9.9] - 2026-12-13")), "2.9.9", None,
     ("2.9.10~dev", "2.9.9.1", "2026-12-13", "2.9.9")),
    ("project() disagreeing with the newest release", RELEASED, "1.0.0", None,
     "newest release is 1.1.0, project() in CMakeLists.txt says 1.0.0"),
    ("project() disagreeing between releases", unreleased("\n- A fix.\n"), "1.1.1", None,
     "newest release is 1.1.0, project() in CMakeLists.txt says 1.1.1"),
    ("a newest release heading without its dash", newest("## [1.1.0] 2026-12-13"), "1.1.0",
     None, 'the newest release heading "## [1.1.0] 2026-12-13" is not'),
    ("a newest release of two numbers", newest("## [1.1] - 2026-12-13"), "1.1.0", None,
     'the newest release heading "## [1.1] - 2026-12-13" is not'),
    ("a newest release in the thirteenth month", newest("## [1.1.0] - 2026-13-01"), "1.1.0",
     None, 'the newest release heading "## [1.1.0] - 2026-13-01" is not'),
    ("a newest release without a date", newest("## [1.1.0]"), "1.1.0", None,
     'the newest release heading "## [1.1.0]" is not'),
    ("no release", "# Changelog\n\n## [Unreleased]\n\n- A start.\n", None, None,
     'has no release heading "## [X.Y.Z] - YYYY-MM-DD"'),
    ("a SOURCE_DATE_EPOCH that is no count of seconds", unreleased("\n- A fix.\n"), "1.1.0",
     "yesterday", "SOURCE_DATE_EPOCH is not a count of seconds"),
]


def version_of(changelog, project_version, epoch):
    """cmake/version.cmake's NAME=VALUE lines on CHANGELOG as {NAME: VALUE}, or its error."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "CHANGELOG.md")
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(changelog)
        command = ["cmake", "-DCHANGELOG=" + path]
        if project_version is not None:
            command.append("-DPROJECT_VERSION=" + project_version)
        command += ["-P", os.path.join(SOURCE, "cmake", "version.cmake")]
        environment = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        if epoch is not None:
            environment["SOURCE_DATE_EPOCH"] = epoch
        done = subprocess.run(command, capture_output=True, text=True, env=environment)
    if done.returncode != 0:
        return None, " ".join(done.stderr.split())
    return dict(line.split("=", 1) for line in done.stdout.splitlines()), done.stderr


class VersionRule(unittest.TestCase):
    def test_cases(self):
        for name, changelog, project_version, epoch, expected in CASES:
            with self.subTest(name):
                found, said = version_of(changelog, project_version, epoch)
                if isinstance(expected, str):
                    self.assertIsNone(found, "no error for: %s" % changelog)
                    self.assertIn(expected, said)
                    continue
                self.assertIsNotNone(found, said)
                version, numbers, date, release = expected
                self.assertEqual(
                    (found["USBIO2_VERSION"], found["USBIO2_VERSION_NUMERIC"],
                     found["USBIO2_VERSION_DATE"], found["USBIO2_RELEASE_VERSION"],
                     found["USBIO2_VERSION_PRERELEASE"]),
                    (version, numbers, date, release, "TRUE" if "~" in version else "FALSE"))

    def test_no_build_file_names_its_files_by_the_project_version(self):
        # Between releases PROJECT_VERSION is the release before; every file takes
        # USBIO2_VERSION. Only the top CMakeLists.txt hands it to cmake/version.cmake.
        allowed = {"CMakeLists.txt", os.path.join("cmake", "version.cmake")}
        found = []
        for folder, folders, files in os.walk(SOURCE):
            if folder == SOURCE:
                folders[:] = [f for f in folders if f not in (".git", "build", "dist")]
            for name in files:
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, SOURCE)
                if relative in allowed or relative == os.path.relpath(__file__, SOURCE):
                    continue
                try:
                    with open(path, encoding="utf-8") as f:
                        text = f.read()
                except (UnicodeDecodeError, OSError):
                    continue
                if "PROJECT_VERSION" in text:
                    found.append(relative)
        self.assertEqual(found, [], "PROJECT_VERSION where USBIO2_VERSION belongs")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SOURCE = sys.argv.pop(1)
    unittest.main(verbosity=2)
