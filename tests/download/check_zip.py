#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The Windows download as cpack makes it from the win32 build: usbio2-list-VERSION-win32.zip,
one folder holding the built exe, its instructions in Japanese and English, which Notepad
reads (UTF-8 with a byte-order mark, CR LF) and which carry the version and say how to check
the download as this build makes it, unsigned (the zip against SHA256SUMS alone; the texts of
signed releases are checked by check_user_texts.py), never a digest of their own,
and the licence and the starter for a double-click (both ASCII with CR LF);
its entries sorted, timed at the last commit (or SOURCE_DATE_EPOCH), with set modes, so that
packing again anywhere gives the same bytes.

Usage: check_zip.py BUILD_DIR SOURCE_DIR EXE VERSION OUTPUT_DIR
(the zip stays in OUTPUT_DIR for the Wine case that runs the exe unpacked from it)"""

import hashlib
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

from tests.data import report_text

BUILD = SOURCE = EXE = VERSION = OUTPUT = None


def pack(output, **environment):
    """cpack's zip into OUTPUT, with ENVIRONMENT's changes (None removes a variable); its
    bytes. A umask entry sets the umask cpack runs under."""
    env = dict(os.environ)
    umask = environment.pop("umask", None)
    for name, value in environment.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    subprocess.run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-G", "ZIP",
                    "-B", output], env=env, check=True, stdout=subprocess.DEVNULL,
                   preexec_fn=(lambda: os.umask(umask)) if umask is not None else None)
    with open(os.path.join(output, "usbio2-list-%s-win32.zip" % VERSION), "rb") as f:
        return f.read()


def commit_time():
    return int(subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"], check=True,
                              capture_output=True, text=True).stdout)


class Download(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # As a user's build makes it: the time from the last commit, no variable set.
        cls.packed = pack(OUTPUT, SOURCE_DATE_EPOCH=None)
        cls.zip = zipfile.ZipFile(os.path.join(OUTPUT, "usbio2-list-%s-win32.zip" % VERSION))
        with open(EXE, "rb") as f:
            cls.exe = f.read()
        cls.folder = "usbio2-list-%s-win32/" % VERSION

    def test_one_folder_with_the_exe_texts_licence_and_starter_sorted(self):
        self.assertEqual([e.filename for e in self.zip.infolist()],
                         [self.folder + name for name in
                          ("LICENSE.txt", "README.en.txt", "README.ja.txt",
                           "usbio2-list-pause.bat", "usbio2-list.exe")])
        self.assertIsNone(self.zip.testzip())

    def test_the_exe_is_the_built_one(self):
        self.assertEqual(self.zip.read(self.folder + "usbio2-list.exe"), self.exe)

    def test_entries_timed_at_the_last_commit_with_set_modes(self):
        stamp = time.gmtime(commit_time() & ~1)[:6]  # a zip time is even-second
        modes = {"LICENSE.txt": 0o100644, "README.en.txt": 0o100644, "README.ja.txt": 0o100644,
                 "usbio2-list-pause.bat": 0o100644, "usbio2-list.exe": 0o100755}
        for entry in self.zip.infolist():
            name = entry.filename[len(self.folder):]
            self.assertEqual(entry.date_time, stamp, name)
            self.assertEqual(entry.create_system, 3, name)  # Unix: the modes count
            self.assertEqual(entry.external_attr >> 16, modes[name], name)
            self.assertEqual(entry.extra, b"", name)  # no owner, no access or change time
            self.assertEqual(entry.compress_type, zipfile.ZIP_DEFLATED, name)

    def test_texts_for_notepad_with_the_version_and_how_to_check_the_download(self):
        digest = hashlib.sha256(self.exe).hexdigest()
        checks = ("certutil -hashfile usbio2-list-%s-win32.zip SHA256" % VERSION,
                  "Get-FileHash", "sha256sum -c --ignore-missing SHA256SUMS", "SmartScreen")
        for language in ("ja", "en"):
            raw = self.zip.read(self.folder + "README.%s.txt" % language)
            self.assertTrue(raw.startswith(b"\xef\xbb\xbf"), language + ": no byte-order mark")
            self.crlf_only(raw, language)
            text = raw[3:].decode("utf-8")
            self.assertIsNone(re.search(r"@[A-Z0-9_]+@", text), language + ": a placeholder left")
            # A digest inside the zip proves nothing, and a signed exe's is not known yet.
            self.assertNotIn(digest, text.lower(), language)
            self.assertIsNone(re.search(r"\b[0-9a-fA-F]{64}\b", text), language + ": a digest")
            for needed in checks + (VERSION, "usbio2-list.exe", "%ERRORLEVEL%", "$LASTEXITCODE",
                                    "-1073741801", "PowerShell", "cmd", "LICENSE.txt",
                                    "usbio2-list-pause.bat"):
                self.assertIn(needed, text, language)
            # The sample reports, whole lines as the exe prints them in a Japanese locale.
            for report in (report_text.none("windows-cp932"),
                           report_text.count_line("windows-cp932", 2)):
                self.assertIn(report.decode("cp932"), text, language)
            # The build signs nothing unless a release asks it to, so its texts name no
            # signature and no SHA256SUMS.asc.
            for unsaid in ("Authenticode", "SHA256SUMS.asc", "gpg", "署名", "signature"):
                self.assertNotIn(unsaid, text, language)

    def crlf_only(self, raw, name):
        """Checks that RAW's line ends are all CR LF."""
        self.assertEqual(raw.count(b"\n"), raw.count(b"\r\n"), name + ": a bare LF")
        self.assertEqual(raw.count(b"\r"), raw.count(b"\r\n"), name + ": a bare CR")

    def crlf_ascii(self, name):
        """The text of the zip's NAME, checked to be ASCII with CR LF line ends only."""
        raw = self.zip.read(self.folder + name)
        self.assertTrue(raw.endswith(b"\r\n"), name + ": no line end at the end")
        self.crlf_only(raw, name)
        return raw.decode("ascii")

    def test_licence_is_the_root_licence_with_cr_lf(self):
        text = self.crlf_ascii("LICENSE.txt")
        with open(os.path.join(SOURCE, "LICENSE"), encoding="utf-8") as f:
            self.assertEqual(text, f.read().replace("\n", "\r\n"))
        self.assertIn("Copyright (c) 2026 The usbio2-list authors\r\n", text)
        self.assertIn("Permission is hereby granted, free of charge", text)

    def test_starter_is_ascii_with_cr_lf(self):
        # What it does is proven under Wine (e2e_cases.py, console_starter_units); cmd reads a
        # batch file in the console's code page and splits its lines at CR LF.
        self.crlf_ascii("usbio2-list-pause.bat")

    def test_same_bytes_whatever_the_zone_umask_and_moment(self):
        with tempfile.TemporaryDirectory() as other:
            time.sleep(1.1)  # the staged files' own times differ from the first packing's
            again = pack(other, SOURCE_DATE_EPOCH=str(commit_time()), TZ="Asia/Tokyo",
                         umask=0o077)
        self.assertEqual(again, self.packed)

    def test_source_date_epoch_sets_the_time(self):
        with tempfile.TemporaryDirectory() as other:
            pack(other, SOURCE_DATE_EPOCH="1700000001")
            with zipfile.ZipFile(os.path.join(other, "usbio2-list-%s-win32.zip" % VERSION)) as z:
                self.assertEqual({e.date_time for e in z.infolist()}, {(2023, 11, 14, 22, 13, 20)})


if __name__ == "__main__":
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    BUILD, SOURCE, EXE, VERSION, OUTPUT = sys.argv[1:6]
    del sys.argv[1:6]
    unittest.main(verbosity=2)
