#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""One whole signed release, and its rebuild: scripts/release with a throwaway PKCS#12 key and
OpenPGP key and the publisher's facts (name, home page, download base), run in a clone of this
tree (its changes committed there, so that the release has its commit), then
scripts/verify-release on what it published. The release must give the signed files, name the
publisher's addresses where users read them and keep every secret out of its output and its
logs; the rebuild must give the same bytes. Then one plain release, as scripts/release makes it
without any option, which must name no address at all: the presets' examples stay out of it.

Usage: test_signed_release.py SOURCE_DIR"""

import gzip
import os
import shutil
import sys
import tempfile
import unittest
import zipfile

from tests.download.check_manifests import check
from tests.sign.throwaway_keys import PASSPHRASE, PASSWORD, Keys, run
from tests.harness.working_tree import copy_tree

# The publisher's facts, which make the release write the winget and Scoop manifests.
FACTS = {"publisher": "Example", "homepage": "https://example.org/usbio2-list",
         "download-url": "https://example.org/usbio2-list/releases/download/v{version}"}

SOURCE = None
# The publisher's home page, which the packages carry and verify-release must rebuild with.
HOMEPAGE = FACTS["homepage"]


def repository_of_the_tree(source, target):
    """A repository in TARGET whose one commit holds SOURCE's tree as it is now."""
    copy_tree(source, target)
    run("git", "-C", target, "init", "-q")
    run("git", "-C", target, "add", "-A")
    run("git", "-C", target, "-c", "user.name=test", "-c", "user.email=test@invalid",
        "commit", "-q", "-m", "the tree under test")


def unpacked_deb(deb, folder):
    """The files of the Debian package DEB, unpacked in FOLDER, by path; gzip's uncompressed."""
    run("dpkg-deb", "-x", deb, folder)
    run("dpkg-deb", "-e", deb, os.path.join(folder, "DEBIAN"))
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with (gzip.open if name.endswith(".gz") else open)(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


class SignedRelease(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = Keys()
        cls.dir = tempfile.mkdtemp(prefix="usbio2-signed-release.")
        cls.src = os.path.join(cls.dir, "src")
        repository_of_the_tree(SOURCE, cls.src)
        cls.release = run(os.path.join(cls.src, "scripts", "release"),
                          *cls.keys.p12_options(), "--gpg-key", cls.keys.gpg_key,
                          "--gpg-passphrase-file", cls.keys.path("passphrase"),
                          *[a for name, value in FACTS.items() for a in ("--" + name, value)],
                          env=cls.keys.env, check=False)
        cls.dist = os.path.join(cls.src, "dist")
        cls.published = os.path.join(cls.dir, "published")
        if cls.release.returncode == 0:
            shutil.copytree(cls.dist, cls.published)
            cls.verify = run(os.path.join(cls.src, "scripts", "verify-release"), cls.published,
                             env=cls.keys.env, check=False)

    @classmethod
    def tearDownClass(cls):
        cls.keys.close()
        shutil.rmtree(cls.dir)

    def setUp(self):
        self.assertEqual(self.release.returncode, 0, self.release.stderr)

    def test_published_files_and_their_signed_sums(self):
        names = sorted(os.listdir(self.published))
        zips = [n for n in names if n.endswith("-win32.zip")]
        self.assertEqual(len(zips), 1, names)
        # One package for each architecture the Linux tool is released for.
        version = zips[0][len("usbio2-list-"):-len("-win32.zip")]
        debs = ["usbio2-list_%s_%s.deb" % (version, arch) for arch in ("amd64", "arm64", "armhf")]
        self.assertEqual(names, sorted(["BUILDINFO.txt", "SHA256SUMS", "SHA256SUMS.asc",
                                        "manifests", "usbio2-list.exe.sig"] + zips + debs))
        # The sums list the downloads; the manifests are not downloads.
        with open(os.path.join(self.published, "SHA256SUMS")) as f:
            listed = sorted(line.split()[1] for line in f)
        self.assertEqual(listed, sorted(set(names) - {"SHA256SUMS", "SHA256SUMS.asc",
                                                      "manifests"}))
        run("sha256sum", "--quiet", "-c", "SHA256SUMS", cwd=self.published)
        verified = run("gpg", "--batch", "--verify", "SHA256SUMS.asc", "SHA256SUMS",
                       cwd=self.published, env=self.keys.env, check=False)
        self.assertEqual(verified.returncode, 0, verified.stderr)
        with open(os.path.join(self.published, "BUILDINFO.txt")) as f:
            info = f.read()
        head = run("git", "-C", self.src, "rev-parse", "HEAD").stdout.strip()
        self.assertIn("commit: %s\n" % head, info)
        self.assertIn("\nhomepage: %s\npublisher: %s\ndownload-url: %s\n"
                      % (HOMEPAGE, FACTS["publisher"], FACTS["download-url"]), info)
        for deb in debs:
            field = run("dpkg-deb", "-f", os.path.join(self.published, deb), "Homepage")
            self.assertEqual(field.stdout.strip(), HOMEPAGE, deb)
        self.assertRegex(info, r"\nosslsigncode: 2\.5-")

    def test_the_zip_holds_the_signed_exe(self):
        zip_name, = [n for n in os.listdir(self.published) if n.endswith("-win32.zip")]
        with zipfile.ZipFile(os.path.join(self.published, zip_name)) as z:
            exe, = [n for n in z.namelist() if n.endswith("/usbio2-list.exe")]
            with open(os.path.join(self.dir, "zipped.exe"), "wb") as f:
                f.write(z.read(exe))
        done = run("osslsigncode", "verify", "-CAfile", self.keys.path("ca.pem"), "-in",
                   os.path.join(self.dir, "zipped.exe"), check=False)
        self.assertEqual(done.returncode, 0, done.stdout)

    def test_the_zip_texts_tell_how_to_check_both_signatures(self):
        zip_name, = [n for n in os.listdir(self.published) if n.endswith("-win32.zip")]
        with zipfile.ZipFile(os.path.join(self.published, zip_name)) as z:
            for language, signature in (("ja", "[デジタル署名]"),
                                        ("en", "Properties > Digital Signatures")):
                text, = [z.read(n).decode("utf-8-sig") for n in z.namelist()
                         if n.endswith("/README.%s.txt" % language)]
                version = zip_name[len("usbio2-list-"):-len("-win32.zip")]
                address = FACTS["download-url"].replace("{version}", version)
                for words in (signature, "Get-AuthenticodeSignature .\\usbio2-list.exe",
                              "gpg --verify SHA256SUMS.asc SHA256SUMS",
                              "\n    %s\r\n" % HOMEPAGE, "\n    %s\r\n" % address):
                    self.assertIn(words, text, language)

    def test_the_man_pages_name_the_home_page(self):
        deb, = [n for n in os.listdir(self.published) if n.endswith("_amd64.deb")]
        files = unpacked_deb(os.path.join(self.published, deb), os.path.join(self.dir, "deb"))
        for page in ("usr/share/man/man1/usbio2-list.1.gz",
                     "usr/share/man/ja/man1/usbio2-list.1.gz"):
            self.assertIn(b"\n.UR %s\n" % HOMEPAGE.encode(), files[page], page)
    def test_the_manifests_are_the_published_zip_s(self):
        zip_name, = [n for n in os.listdir(self.published) if n.endswith("-win32.zip")]
        version = zip_name[len("usbio2-list-"):-len("-win32.zip")]
        self.assertEqual(check(os.path.join(self.published, "manifests"),
                               os.path.join(self.published, zip_name), version,
                               FACTS["publisher"], FACTS["homepage"], FACTS["download-url"]),
                         [])

    def test_no_secret_in_the_output_or_the_logs(self):
        logs = os.path.join(self.src, "build", "release", "logs")
        texts = [self.release.stdout, self.release.stderr]
        for name in os.listdir(logs):
            with open(os.path.join(logs, name), errors="replace") as f:
                texts.append(f.read())
        self.assertIn("sign-exe.log", os.listdir(logs))
        for secret in (PASSWORD, PASSPHRASE):
            for text in texts:
                self.assertNotIn(secret, text)

    def test_rebuilt_bit_for_bit_from_a_clean_clone(self):
        self.assertEqual(self.verify.returncode, 0, self.verify.stdout + self.verify.stderr)
        lines = self.verify.stdout.splitlines()
        zip_name, = [n for n in os.listdir(self.published) if n.endswith("-win32.zip")]
        for what in (zip_name, "BUILDINFO.txt", "usbio2-list.exe.sig", "manifests/",
                     "the signed exe in the zip",
                     "the published exe without its signature and the rebuilt unsigned one"):
            self.assertIn("same: " + what, lines)
        self.assertNotIn("DIFFERENT", self.verify.stdout)


class PlainRelease(unittest.TestCase):
    """scripts/release with no option: no publisher's fact, so no address in any file."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="usbio2-plain-release.")
        cls.src = os.path.join(cls.dir, "src")
        repository_of_the_tree(SOURCE, cls.src)
        cls.release = run(os.path.join(cls.src, "scripts", "release"), check=False)
        cls.dist = os.path.join(cls.src, "dist")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def setUp(self):
        self.assertEqual(self.release.returncode, 0, self.release.stderr)

    def test_no_address_in_any_file(self):
        names = os.listdir(self.dist)
        self.assertNotIn("manifests", names)
        with open(os.path.join(self.dist, "BUILDINFO.txt")) as f:
            self.assertIn("\nhomepage: \npublisher: \ndownload-url: \n", f.read())
        zip_name, = [n for n in names if n.endswith("-win32.zip")]
        with zipfile.ZipFile(os.path.join(self.dist, zip_name)) as z:
            files = {n: z.read(n) for n in z.namelist()}
        texts = [n for n in files if n.endswith(".txt") and "/README." in n]
        self.assertEqual(len(texts), 2, sorted(files))
        for name in texts:
            self.assertNotIn(b"://", files[name], name)
        for deb in sorted(n for n in names if n.endswith(".deb")):
            self.assertEqual(run("dpkg-deb", "-f", os.path.join(self.dist, deb),
                                 "Homepage").stdout.strip(), "", deb)
            files.update({deb + ":" + path: data for path, data in unpacked_deb(
                os.path.join(self.dist, deb), os.path.join(self.dir, deb)).items()})
        pages = [n for n in files if n.endswith("/man1/usbio2-list.1.gz")]
        self.assertEqual(len(pages), 6, sorted(files))
        for name in pages:
            for words in (b"\n.UR ", b"home page", "ホームページ".encode()):
                self.assertNotIn(words, files[name], name)
        for name, data in sorted(files.items()):
            self.assertNotIn(b"example.org", data, name)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SOURCE = sys.argv.pop(1)
    unittest.main(verbosity=2)
