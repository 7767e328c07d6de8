#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The Debian changelog made from a Keep a Changelog file: each case a small CHANGELOG.md, the
package's version (and for a pre-release its date) and the exact changelog it must give, or the
error it must end with.

Usage: debian_changelog_test.py DEBIAN_CHANGELOG_PY"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None
MAINTAINER = "Ada Example <ada@example.org>"

TWO_RELEASES = """# Changelog

## [Unreleased]

### Fixed

- Not yet released, so in no package.

## [1.1.0] - 2027-02-03

### Added

- A `--quiet` option, described in
  [the manual](docs/manual.md).

### Fixed

- The count line.

## [1.0.0] - 2026-12-13

### Added

- The first release.

[1.1.0]: https://example.org/compare/1.0.0...1.1.0
"""

WRAPPED = """## [1.0.0] - 2026-12-13

### Added

- One item long enough that the Debian changelog must wrap it within its columns, at spaces only, never inside a-hyphenated-word-like-this-long-one.
"""

HEADINGS_ONLY = """## [Unreleased]

### Added

### Fixed

## [1.0.0] - 2026-12-13

### Added

- The first release.
"""

SAME_DAY = """## [Unreleased]

### Fixed

- Another fix.

## [1.0.1] - 2026-12-13

### Fixed

- A fix.

## [1.0.0] - 2026-12-13

### Added

- The first release.
"""

# TWO_RELEASES as the Debian changelog of 1.1.0: its two releases, newest first.
TWO_RELEASES_CHANGELOG = (
    "pkg (1.1.0) unstable; urgency=medium\n\n"
    "  * Added:\n"
    "    - A --quiet option, described in the manual.\n"
    "  * Fixed:\n"
    "    - The count line.\n\n"
    " -- Ada Example <ada@example.org>  Wed, 03 Feb 2027 00:00:00 +0000\n\n"
    "pkg (1.0.0) unstable; urgency=medium\n\n"
    "  * Added:\n"
    "    - The first release.\n\n"
    " -- Ada Example <ada@example.org>  Sun, 13 Dec 2026 00:00:00 +0000\n")

CASES = [
    # (name, markdown, version or [--unreleased, date, version], changelog or None,
    #  error's words or None)
    ("released versions newest first, unreleased left out", TWO_RELEASES, "1.1.0",
     TWO_RELEASES_CHANGELOG, None),
    ("items wrapped within 79 columns", WRAPPED, "1.0.0",
     "pkg (1.0.0) unstable; urgency=medium\n\n"
     "  * Added:\n"
     "    - One item long enough that the Debian changelog must wrap it within its\n"
     "      columns, at spaces only, never inside\n"
     "      a-hyphenated-word-like-this-long-one.\n\n"
     " -- Ada Example <ada@example.org>  Sun, 13 Dec 2026 00:00:00 +0000\n", None),
    ("the package's version not the newest release", TWO_RELEASES, "1.0.0", None,
     "the newest release is 1.1.0, the package's version 1.0.0"),
    ("a release without a date", "## [1.0.0]\n\n### Added\n\n- x\n", "1.0.0", None,
     "release 1.0.0 has no date"),
    ("only unreleased changes", "## [Unreleased]\n\n### Added\n\n- x\n", "1.0.0", None,
     "no released version"),
    ("an item outside a kind of change", "## [1.0.0] - 2026-12-13\n\n- x\n", "1.0.0", None,
     "an item outside a ### section"),
    ("a pre-release: the unreleased items first, for UNRELEASED", TWO_RELEASES,
     ["--unreleased", "2027-03-01", "1.1.1~dev"],
     "pkg (1.1.1~dev) UNRELEASED; urgency=medium\n\n"
     "  * Fixed:\n"
     "    - Not yet released, so in no package.\n\n"
     " -- Ada Example <ada@example.org>  Mon, 01 Mar 2027 00:00:00 +0000\n\n"
     + TWO_RELEASES_CHANGELOG, None),
    ("a release under empty kinds of unreleased changes", HEADINGS_ONLY, "1.0.0",
     "pkg (1.0.0) unstable; urgency=medium\n\n"
     "  * Added:\n"
     "    - The first release.\n\n"
     " -- Ada Example <ada@example.org>  Sun, 13 Dec 2026 00:00:00 +0000\n", None),
    ("two releases and a pre-release on one day, a second apart", SAME_DAY,
     ["--unreleased", "2026-12-13", "1.0.2~dev"],
     "pkg (1.0.2~dev) UNRELEASED; urgency=medium\n\n"
     "  * Fixed:\n"
     "    - Another fix.\n\n"
     " -- Ada Example <ada@example.org>  Sun, 13 Dec 2026 00:00:02 +0000\n\n"
     "pkg (1.0.1) unstable; urgency=medium\n\n"
     "  * Fixed:\n"
     "    - A fix.\n\n"
     " -- Ada Example <ada@example.org>  Sun, 13 Dec 2026 00:00:01 +0000\n\n"
     "pkg (1.0.0) unstable; urgency=medium\n\n"
     "  * Added:\n"
     "    - The first release.\n\n"
     " -- Ada Example <ada@example.org>  Sun, 13 Dec 2026 00:00:00 +0000\n", None),
    ("a pre-release with nothing unreleased", HEADINGS_ONLY,
     ["--unreleased", "2027-03-01", "1.0.1~dev"], None,
     "nothing is listed under [Unreleased] for pre-release 1.0.1~dev"),
    ("a pre-release numbered as a release", TWO_RELEASES,
     ["--unreleased", "2027-03-01", "1.1.0"], None, "1.1.0 is released, not a pre-release"),
    ("a pre-release without a date", TWO_RELEASES, ["--unreleased", "soon", "1.1.1~dev"], None,
     "--unreleased takes a date, YYYY-MM-DD, not soon"),
]


def run(*args):
    return subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True)


class DebianChangelog(unittest.TestCase):
    def test_cases(self):
        for name, markdown, version, expected, error in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                source = os.path.join(folder, "CHANGELOG.md")
                output = os.path.join(folder, "changelog")
                with open(source, "w", encoding="utf-8") as f:
                    f.write(markdown)
                options = version[:-1] if isinstance(version, list) else []
                version = version[-1] if isinstance(version, list) else version
                done = run(*options, source, "pkg", version, MAINTAINER, output)
                if expected is None:
                    self.assertEqual(done.returncode, 1, done.stderr)
                    self.assertIn(error, done.stderr)
                    self.assertFalse(os.path.exists(output))
                    continue
                self.assertEqual(done.returncode, 0, done.stderr)
                with open(output, encoding="utf-8") as f:
                    text = f.read()
                self.assertEqual(text, expected)
                # dpkg reads it as Debian's changelog format.
                parsed = subprocess.run(["dpkg-parsechangelog", "-l", output, "-S", "Version"],
                                        capture_output=True, text=True, check=True)
                self.assertEqual(parsed.stdout.strip(), version)

    def test_newest_release_and_its_date(self):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "CHANGELOG.md")
            with open(source, "w", encoding="utf-8") as f:
                f.write(TWO_RELEASES)
            done = run("--newest", source)
        self.assertEqual((done.returncode, done.stdout), (0, "1.1.0 2027-02-03\n"))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SCRIPT = sys.argv.pop(1)
    unittest.main(verbosity=2)
