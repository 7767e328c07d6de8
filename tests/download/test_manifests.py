#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The winget and Scoop manifests that packaging/windows/manifests.py writes for this build's
zip, with example facts: they pass check_manifests.py (the upstream schemas, yamllint and the
checks no schema makes), the same inputs give the same bytes, and facts that cannot make a
manifest are refused. Each
check of check_manifests.py is seen to fail: a table plants one difference at a time in a copy
and expects the checker's line for it.

Usage: test_manifests.py SOURCE_DIR ZIP VERSION"""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from tests.download.check_manifests import check

SOURCE = ZIP = VERSION = None
PUBLISHER = "Example"
HOMEPAGE = "https://example.org/usbio2-list"
BASE = "https://example.org/usbio2-list/releases/download/v{version}"


def generate(output, zip_path=None, publisher=PUBLISHER, homepage=HOMEPAGE, base=BASE,
             **run_options):
    return subprocess.run(
        [sys.executable, os.path.join(SOURCE, "packaging", "windows", "manifests.py"), "write",
         "--zip", zip_path or ZIP, "--version", VERSION, "--publisher", publisher,
         "--homepage", homepage, "--download-url", base, "--output", output],
        capture_output=True, text=True, **run_options)


def files_of(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(root, name), "rb") as f:
                found[os.path.relpath(os.path.join(root, name), folder)] = f.read()
    return found


def winget_file(suffix):
    return os.path.join("winget", "manifests", "e", "Example", "usbio2-list", "%(version)s",
                        "Example.usbio2-list" + suffix)


FILES = {
    "version": winget_file(".yaml"),
    "installer": winget_file(".installer.yaml"),
    "en": winget_file(".locale.en-US.yaml"),
    "ja": winget_file(".locale.ja-JP.yaml"),
    "scoop": os.path.join("scoop", "usbio2-list.json"),
}

# (file, text, its replacement, the start of the checker's line about it). In the texts,
# %(version)s is the build's version, %(sha)s and %(SHA)s the zip's SHA-256.
PLANTED = [
    ("installer", "InstallerSha256: %(SHA)s", "InstallerSha256: " + "AB" * 32,
     "InstallerSha256 is not the zip's SHA-256"),
    ("installer", "\\usbio2-list.exe", "\\usbio2-lister.exe",
     "RelativeFilePath names no file in the zip"),
    ("installer", "PortableCommandAlias: usbio2-list", "PortableCommandAlias: usbio2",
     "PortableCommandAlias usbio2 names no file in the zip"),
    ("installer", "https://example.org/usbio2-list/releases/",
     "https://example.org/usbio2-list/release/",
     "InstallerUrl is not the zip under the download base"),
    ("installer", "Architecture: x86", "Architecture: x64", "Architecture is 'x64', not 'x86'"),
    ("installer", "Architecture: x86", "Architecture: x87", "schema: 'x87' is not one of"),
    ("installer", "NestedInstallerType: portable", "NestedInstallerType: exe",
     "NestedInstallerType is 'exe', not 'portable'"),
    ("version", "PackageVersion: %(version)s", "PackageVersion: 9.9.9",
     "PackageVersion is '9.9.9'"),
    ("version", "PackageVersion: %(version)s", "PackageVersion: 1.10",
     "schema: 1.1 is not of type 'string'"),
    ("version", "DefaultLocale: en-US", "DefaultLocale: ja-JP", "DefaultLocale is 'ja-JP'"),
    ("version", "winget-manifest.version.1.12.0", "winget-manifest.version.1.10.0",
     "the first line is"),
    ("version", "ManifestVersion: 1.12.0", "ManifestVersion: 1.10.0",
     "ManifestVersion is '1.10.0'"),
    ("version", "DefaultLocale: en-US\n", "DefaultLocale: en-US \n",
     "yamllint: 4:21: [error] trailing spaces"),
    ("en", "Publisher: Example", "Publisher: Exampel", "Publisher is 'Exampel'"),
    ("en", "License: MIT", "License: Apache-2.0", "License is 'Apache-2.0', not 'MIT'"),
    ("en", "PackageUrl: https://example.org/usbio2-list", "PackageUrl: https://example.org/",
     "PackageUrl is 'https://example.org/'"),
    ("en", "reads no input.", "reads no input at all.",
     "Description is not the first paragraph of README.en.txt"),
    ("ja", "オプションはなく、", "オプションがあり、",
     "Description is not the first paragraph of README.ja.txt"),
    ("ja", "ShortDescription: usbio2-list.exe は、", "ShortDescription: usbio2-list.exe は",
     "ShortDescription is not the first sentence of README.ja.txt"),
    ("ja", "コマンドです。\nDescription", "コマンドです。USB-IO2 とは、\nDescription",
     "ShortDescription is not the first sentence of README.ja.txt"),
    ("ja", "PackageLocale: ja-JP", "PackageLocale: ja", "PackageLocale is 'ja', not 'ja-JP'"),
    ("scoop", '"hash": "%(sha)s"', '"hash": "' + "ab" * 32 + '"',
     "hash is not the zip's SHA-256"),
    ("scoop", '"version": "%(scoop_version)s"', '"version": "9.9.9"', "version is '9.9.9'"),
    ("scoop", '"extract_dir": "usbio2-list-%(version)s-win32"', '"extract_dir": "usbio2-list"',
     "extract_dir is not the zip's one folder"),
    ("scoop", '"bin": "usbio2-list.exe"', '"bin": "usbio2.exe"',
     "bin names no file in the zip"),
    ("scoop", '"url": "https://example.org/usbio2-list/releases/download/v%(version)s/',
     '"url": "https://example.org/usbio2-list/releases/download/%(version)s/',
     "url is not the zip under the download base"),
    ("scoop", '"homepage": "https://example.org/usbio2-list"',
     '"homepage": "https://example.org/usbio2 list"', "schema: 'https://example.org/usbio2 list'"
     " is not a 'uri'"),
    ("scoop", '"description": "usbio2-list.exe tells', '"description": "usbio2-list.exe shows',
     "description is not the start of README.en.txt's first paragraph"),
    ("scoop", '"license": "MIT"', '"license": "MIT", "licence": "MIT"',
     "schema: Additional properties are not allowed ('licence' was unexpected)"),
    ("scoop", "v$version/usbio2-list-$version", "v$version/usbio2-list-%(version)s",
     "autoupdate.url is not the download base's zip with $version"),
    ("scoop", '"extract_dir": "usbio2-list-$version-win32"',
     '"extract_dir": "usbio2-list-%(version)s-win32"', "autoupdate.extract_dir for 9.8.7"),
    ("scoop", '"url": "$baseurl/SHA256SUMS"', '"url": "$baseurl/SHA256SUMS.asc"',
     "autoupdate.hash.url is '$baseurl/SHA256SUMS.asc'"),
    ("scoop", '"regex": "$sha256\\\\s+$basename"', '"regex": "$sha256"',
     "autoupdate.hash.regex does not find the zip's line in SHA256SUMS"),
    ("scoop", '"regex": "usbio2-list-([\\\\d.]+)-win32', '"regex": "usbio2-list-([\\\\d]+)-win32',
     "checkver.regex does not find 9.8.7"),
    ("scoop", '"url": "https://example.org/usbio2-list",', '"url": "https://example.org/",',
     "checkver.url is 'https://example.org/'"),
]


class Manifests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="usbio2-manifests.")
        cls.made = os.path.join(cls.dir, "made")
        done = generate(cls.made)
        if done.returncode != 0:
            raise AssertionError(done.stderr)
        with open(ZIP, "rb") as f:
            sha = hashlib.sha256(f.read()).hexdigest()
        cls.values = {"version": VERSION, "scoop_version": VERSION.replace("~", "-"),
                      "sha": sha, "SHA": sha.upper()}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def check(self, folder, publisher=PUBLISHER):
        return check(folder, ZIP, VERSION, publisher, HOMEPAGE, BASE)

    def test_the_manifests_pass_every_check(self):
        self.assertEqual(sorted(files_of(self.made)),
                         sorted(path % self.values for path in FILES.values()))
        self.assertEqual(self.check(self.made), [])

    def test_each_planted_difference_is_named(self):
        for key, text, replacement, line in PLANTED:
            with self.subTest(file=key, planted=replacement):
                copy = tempfile.mkdtemp(dir=self.dir)
                shutil.rmtree(copy)
                shutil.copytree(self.made, copy)
                path = os.path.join(copy, FILES[key] % self.values)
                with open(path, encoding="utf-8") as f:
                    content = f.read()
                text, replacement = text % self.values, replacement % self.values
                self.assertEqual(content.count(text), 1, "the row's text is not in the file")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(content.replace(text, replacement))
                faults = self.check(copy)
                where = FILES[key] % self.values + ": "
                self.assertTrue(any(f.startswith(where + line) for f in faults), faults)

    def test_a_missing_or_extra_file_is_named(self):
        copy = os.path.join(self.dir, "files")
        shutil.copytree(self.made, copy)
        os.remove(os.path.join(copy, FILES["ja"] % self.values))
        with open(os.path.join(copy, "scoop", "usbio2-list-old.json"), "w") as f:
            f.write("{}\n")
        faults = self.check(copy)
        self.assertIn(FILES["ja"] % self.values + ": missing", faults)
        self.assertIn(os.path.join("scoop", "usbio2-list-old.json")
                      + ": not an expected manifest", faults)

    def test_the_same_bytes_from_another_place_time_and_umask(self):
        elsewhere = os.path.join(self.dir, "else where")
        os.makedirs(elsewhere)
        shutil.copy(ZIP, elsewhere)
        again = os.path.join(elsewhere, "out")
        done = generate(again, zip_path=os.path.join(elsewhere, os.path.basename(ZIP)),
                        cwd=elsewhere, env=dict(os.environ, TZ="Asia/Tokyo", LC_ALL="C"),
                        preexec_fn=lambda: os.umask(0o077))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(files_of(again), files_of(self.made))

    def test_a_publisher_name_with_spaces_forms_the_identifier_without_them(self):
        folder = os.path.join(self.dir, "jane")
        done = generate(folder, publisher="Jane Doe")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(os.path.isdir(os.path.join(folder, "winget", "manifests", "j", "JaneDoe",
                                                   "usbio2-list", VERSION)))
        self.assertEqual(self.check(folder, publisher="Jane Doe"), [])

    def test_facts_that_cannot_make_a_manifest_are_refused(self):
        refused = [
            ({"homepage": "http://example.org/"}, "--homepage: not an https URL: "
             "http://example.org/"),
            ({"base": "ftp://example.org/{version}"}, "--download-url: not an https URL: "
             "ftp://example.org/{version}"),
            ({"base": "https://example.org/latest"}, "--download-url has no {version}: "
             "https://example.org/latest"),
            ({"publisher": "Example Inc."}, "--publisher: cannot form winget's identifier "
             'PUBLISHER.usbio2-list from "Example Inc.": 2 to 32 characters besides spaces, '
             'none of . \\ / : * ? " < > | or control characters\n'),
            ({"publisher": "A/B"}, '--publisher: cannot form winget\'s identifier '
             'PUBLISHER.usbio2-list from "A/B"'),
            ({"publisher": "X"}, '--publisher: cannot form winget\'s identifier '
             'PUBLISHER.usbio2-list from "X"'),
            ({"publisher": "P" * 33}, '--publisher: cannot form winget\'s identifier '
             'PUBLISHER.usbio2-list from "%s"' % ("P" * 33)),
        ]
        for facts, line in refused:
            with self.subTest(**facts):
                folder = os.path.join(self.dir, "refused")
                done = generate(folder, **facts)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertTrue(done.stderr.startswith("manifests: " + line), done.stderr)
                self.assertFalse(os.path.exists(folder))


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    (SOURCE, ZIP), VERSION = map(os.path.abspath, sys.argv[1:3]), sys.argv[3]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
