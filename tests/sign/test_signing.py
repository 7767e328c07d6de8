#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The release's signing pieces on the built exe, with throwaway keys: a certificate authority
and code-signing certificate made by openssl, in a PKCS#12 file and in a SoftHSM2 token, and
an OpenPGP key in a temporary GNUPGHOME. Both Authenticode routes must give an exe that
osslsigncode verifies against that authority, and that every PE check still passes on; the
detached signature must rebuild the signed exe from the unsigned one, and back; the sums'
signature must verify until the sums change; and no password, PIN or passphrase may stand on
a command line, in a signing tool's environment or in its output.

Usage: test_signing.py SOURCE_DIR EXE VERSION DOWNLOAD_ZIP SIGNED_ZIP
(SIGNED_ZIP: the download with the exe signed, for the Wine case that runs it unpacked)"""

import filecmp
import os
import shutil
import sys
import tempfile
import unittest
import zipfile

from tests.sign.local_tsa import LocalTsa
from tests.sign.throwaway_keys import PASSPHRASE, PASSWORD, PIN, Keys, run
from tools import pe_reader

SOURCE = EXE = VERSION = DOWNLOAD = SIGNED_DOWNLOAD = None

# Records every call of the signing tools, its arguments and environment, then runs the real
# tool.
RECORDER = """#!/bin/sh
{ printf '%%s\\n' "$0" "$@"; env; } >>"%s"
exec %s "$@"
"""


def pe_read(path):
    with open(path, "rb") as f:
        return pe_reader.read_pe(f.read())


class Signing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="usbio2-sign.")
        cls.keys = Keys()
        cls.tsa = LocalTsa(cls.keys)
        cls.calls = cls.path("calls.log")
        spy = cls.path("bin")
        os.mkdir(spy)
        for tool in ("osslsigncode", "gpg"):
            with open(os.path.join(spy, tool), "w") as f:
                f.write(RECORDER % (cls.calls, shutil.which(tool)))
            os.chmod(os.path.join(spy, tool), 0o755)
        cls.env = dict(cls.keys.env, PATH=spy + os.pathsep + os.environ["PATH"],
                       no_proxy="127.0.0.1", NO_PROXY="127.0.0.1")
        cls.unsigned = cls.path("unsigned.exe")
        shutil.copyfile(EXE, cls.unsigned)
        cls.outputs = []
        cls.signed = {route: cls.path(route + ".exe")
                      for route in ("p12", "pkcs11", "p12-timestamped")}
        cls.sign(cls.signed["p12"], *cls.keys.p12_options())
        cls.sign(cls.signed["pkcs11"], *cls.keys.pkcs11_options())
        cls.sign(cls.signed["p12-timestamped"], *cls.keys.p12_options(),
                 "--timestamp", cls.tsa.url)
        cls.repack_download(cls.signed["p12"])
        cls.sums = cls.path("SHA256SUMS")
        with open(cls.sums, "w") as f:
            f.write("%s  usbio2-list-%s-win32.zip\n" % ("ab" * 32, VERSION))
        done = run(sys.executable, "-m", "tools.sign_sums", cls.keys.gpg_key,
                   cls.keys.path("passphrase"), cls.sums, env=cls.env, check=False)
        cls.outputs.append(done.stdout + done.stderr)
        if done.returncode != 0:
            raise AssertionError("sign-sums failed:\n" + done.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.tsa.close()
        cls.keys.close()
        shutil.rmtree(cls.dir)

    @classmethod
    def path(cls, name):
        return os.path.join(cls.dir, name)

    @classmethod
    def sign(cls, output, *options):
        done = run(sys.executable, "-m", "tools.sign_exe", *options, cls.unsigned, output,
                   env=cls.env, check=False)
        cls.outputs.append(done.stdout + done.stderr)
        if done.returncode != 0:
            raise AssertionError("sign-exe %s failed:\n%s%s" % (options[0], done.stdout,
                                                               done.stderr))

    @classmethod
    def repack_download(cls, signed):
        """The download zip as packed, with the signed exe in the place of the built one."""
        with open(signed, "rb") as f:
            exe = f.read()
        with zipfile.ZipFile(DOWNLOAD) as source, zipfile.ZipFile(SIGNED_DOWNLOAD, "w") as target:
            for entry in source.infolist():
                data = exe if entry.filename.endswith("/usbio2-list.exe") else source.read(entry)
                target.writestr(entry, data)

    def verify(self, exe, ca="ca.pem"):
        return run("osslsigncode", "verify", "-CAfile", self.keys.path(ca), "-TSA-CAfile",
                   self.keys.path("ca.pem"), "-in", exe, check=False)

    def test_both_routes_sign_with_sha256_and_the_program_name(self):
        for route, exe in self.signed.items():
            with self.subTest(route=route):
                done = self.verify(exe)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertIn("Signature verification: ok", done.stdout)
                self.assertRegex(done.stdout, r"Message digest algorithm\s*: SHA256")
                self.assertIn("Text description: usbio2-list", done.stdout)
                self.assertIn("Subject: /CN=usbio2-list throwaway publisher", done.stdout)
                # Against an authority that did not issue the certificate, it fails.
                self.assertNotEqual(self.verify(exe, "other-ca.pem").returncode, 0)

    def test_timestamp_only_when_asked(self):
        self.assertEqual(self.tsa.requests, 1)
        for route, stamped in (("p12-timestamped", True), ("p12", False), ("pkcs11", False)):
            with self.subTest(route=route):
                done = self.verify(self.signed[route])
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertEqual("The signature is timestamped" in done.stdout, stamped)
                if stamped:
                    self.assertIn("Timestamp Server Signature verification: ok", done.stdout)

    def test_a_wrong_password_or_pin_signs_nothing(self):
        with open(self.keys.path("wrong"), "w") as f:
            f.write("not-the-secret\n")
        for route, options in (("p12", self.keys.p12_options("wrong")),
                               ("pkcs11", self.keys.pkcs11_options("wrong"))):
            with self.subTest(route=route):
                out = self.path("wrong-" + route + ".exe")
                done = run(sys.executable, "-m", "tools.sign_exe", *options, self.unsigned, out,
                           env=self.env, check=False)
                self.assertNotEqual(done.returncode, 0)
                self.assertFalse(os.path.exists(out))

    def test_one_changed_byte_of_code_fails_verification(self):
        text = [s for s in pe_read(self.signed["p12"])["sections"] if s["name"] == ".text"][0]
        with open(self.signed["p12"], "rb") as f:
            data = bytearray(f.read())
        data[text["raw_offset"] + 16] ^= 0x01
        changed = self.path("changed.exe")
        with open(changed, "wb") as f:
            f.write(data)
        done = self.verify(changed)
        self.assertNotEqual(done.returncode, 0, done.stdout)
        self.assertIn("MISMATCH", done.stdout)

    def test_the_signature_apart_rebuilds_the_signed_exe_and_removing_it_the_unsigned(self):
        for route, exe in self.signed.items():
            with self.subTest(route=route):
                signature = self.path(route + ".sig")
                run("osslsigncode", "extract-signature", "-in", exe, "-out", signature)
                attached = self.path(route + "-attached.exe")
                run(sys.executable, "-m", "tools.attach_signature", signature, EXE, attached)
                self.assertTrue(filecmp.cmp(attached, exe, shallow=False),
                                "attached differs from signed")
                removed = self.path(route + "-removed.exe")
                run("osslsigncode", "remove-signature", "-in", exe, "-out", removed)
                self.assertTrue(filecmp.cmp(removed, EXE, shallow=False),
                                "signature removed differs from built")

    def test_removal_from_an_exe_not_ending_on_8_bytes_gives_its_padded_form(self):
        # An exe with 3 bytes appended: signing pads it to 8, and removal keeps the padding.
        with open(EXE, "rb") as f:
            odd = f.read() + b"odd"
        with open(self.path("odd.exe"), "wb") as f:
            f.write(odd)
        run(sys.executable, "-m", "tools.sign_exe", *self.keys.p12_options(),
            self.path("odd.exe"), self.path("odd-signed.exe"), env=self.env)
        run("osslsigncode", "remove-signature", "-in", self.path("odd-signed.exe"), "-out",
            self.path("odd-removed.exe"))
        run(sys.executable, "-m", "tools.pe_unsigned_form",
            self.path("odd.exe"), self.path("odd-form.exe"))
        with open(self.path("odd-removed.exe"), "rb") as f:
            removed = f.read()
        self.assertNotEqual(removed, odd)
        self.assertEqual(len(removed), len(odd) + 5)
        self.assertTrue(filecmp.cmp(self.path("odd-removed.exe"), self.path("odd-form.exe"),
                                    shallow=False))
        # The project's own exe needs none of that.
        self.assertEqual(os.path.getsize(EXE) % 8, 0)

    def test_every_pe_check_holds_for_the_signed_exe(self):
        for route, exe in self.signed.items():
            with self.subTest(route=route):
                done = run(sys.executable, os.path.join(SOURCE, "tests", "pe",
                                                        "test_exe_properties.py"), exe, VERSION,
                           check=False)
                self.assertEqual(done.returncode, 0, done.stderr)
                pe = pe_read(exe)
                # The certificate table: the signature, after the unsigned image.
                self.assertEqual(pe["data_directories"][4][0], os.path.getsize(EXE))
                self.assertEqual(sum(pe["data_directories"][4]), os.path.getsize(exe))

    def test_sums_signature_verifies_until_the_sums_change(self):
        sums = self.sums
        with open(sums + ".asc") as f:
            self.assertTrue(f.read().startswith("-----BEGIN PGP SIGNATURE-----"))
        verified = run("gpg", "--batch", "--verify", sums + ".asc", sums, env=self.env,
                       check=False)
        self.assertEqual(verified.returncode, 0, verified.stderr)
        self.assertIn("Good signature", verified.stderr)
        with open(sums, "a") as f:
            f.write("%s  usbio2-list_%s_amd64.deb\n" % ("cd" * 32, VERSION))
        self.assertNotEqual(run("gpg", "--batch", "--verify", sums + ".asc", sums,
                                env=self.env, check=False).returncode, 0)

    def test_no_secret_in_arguments_environment_or_output(self):
        with open(self.calls) as f:
            calls = f.read()
        self.assertIn("-readpass", calls)  # the tools were called and recorded
        self.assertIn("--passphrase-file", calls)
        for secret in (PASSWORD, PIN, PASSPHRASE):
            self.assertNotIn(secret, calls)
            for output in self.outputs:
                self.assertNotIn(secret, output)


if __name__ == "__main__":
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    SOURCE, EXE, VERSION, DOWNLOAD, SIGNED_DOWNLOAD = sys.argv[1:6]
    del sys.argv[1:6]
    unittest.main(verbosity=2)
