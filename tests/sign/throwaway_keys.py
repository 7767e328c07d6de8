# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Throwaway signing keys for the release's tests, made on the spot in a folder of their own: a
certificate authority (and a second one that issued nothing), a code-signing certificate and
its key in a PKCS#12 file and in a SoftHSM2 token, and an OpenPGP key in a GNUPGHOME with a
short path (gpg-agent's socket path is limited). Their password, PIN and passphrase are
distinctive, so that a trace of them anywhere is found."""

import os
import shutil
import subprocess
import tempfile

PASSWORD = "pw-Quartz-7713-p12"
PIN = "pin-Lark-5521-token"
PASSPHRASE = "pp-Heron-9034-gpg"
TOKEN = "usbio2-test"
SOFTHSM = "/usr/lib/softhsm/libsofthsm2.so"


def run(*command, check=True, **options):
    return subprocess.run(command, capture_output=True, text=True, check=check, **options)


class Keys:
    def __init__(self, env=None):
        self.dir = tempfile.mkdtemp(prefix="usbio2-keys.")
        self.gnupg = tempfile.mkdtemp(prefix="g", dir="/tmp")
        os.mkdir(self.path("tokens"))
        with open(self.path("softhsm2.conf"), "w") as f:
            f.write("directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n"
                    % self.path("tokens"))
        self.env = dict(env or os.environ, SOFTHSM2_CONF=self.path("softhsm2.conf"),
                        GNUPGHOME=self.gnupg)
        self.make()

    def close(self):
        subprocess.run(["gpgconf", "--kill", "all"], env=self.env, check=False)
        shutil.rmtree(self.dir)
        shutil.rmtree(self.gnupg)

    def path(self, name):
        return os.path.join(self.dir, name)

    def p12_options(self, password="password"):
        return ["--sign-p12", self.path("signer.p12"), "--sign-password-file",
                self.path(password)]

    def pkcs11_options(self, pin="pin"):
        return ["--sign-pkcs11", "pkcs11:token=%s;object=signer;type=private" % TOKEN,
                "--sign-pkcs11-module", SOFTHSM, "--sign-pin-file", self.path(pin),
                "--sign-cert", self.path("chain.pem")]

    def issue(self, name, subject, usage):
        """NAME.key and NAME.pem: a key and its certificate from the throwaway authority, for
        the extended key USAGE."""
        p = self.path
        run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", p(name + ".key"),
            "-out", p(name + ".csr"), "-subj", "/CN=" + subject)
        with open(p(name + ".ext"), "w") as f:
            f.write("basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                    "extendedKeyUsage=critical,%s\n" % usage)
        run("openssl", "x509", "-req", "-in", p(name + ".csr"), "-CA", p("ca.pem"), "-CAkey",
            p("ca.key"), "-CAcreateserial", "-out", p(name + ".pem"), "-days", "30",
            "-extfile", p(name + ".ext"))

    def make(self):
        p = self.path
        for name, secret in (("password", PASSWORD), ("pin", PIN), ("passphrase", PASSPHRASE)):
            with open(p(name), "w") as f:
                f.write(secret + "\n")
        for ca in ("ca", "other-ca"):
            run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                p(ca + ".key"), "-out", p(ca + ".pem"), "-days", "30", "-subj",
                "/CN=usbio2-list throwaway " + ca, "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext",
                "keyUsage=critical,keyCertSign,cRLSign")
        self.issue("signer", "usbio2-list throwaway publisher", "codeSigning")
        # The certificate with its chain, as a token's certificate file must be given: the
        # signature carries it, and attaching it again checks it.
        with open(p("chain.pem"), "w") as f:
            for name in ("signer.pem", "ca.pem"):
                with open(p(name)) as g:
                    f.write(g.read())
        run("openssl", "pkcs12", "-export", "-inkey", p("signer.key"), "-in", p("signer.pem"),
            "-certfile", p("ca.pem"), "-out", p("signer.p12"), "-passout",
            "file:" + p("password"))
        # The token holds the same key; softhsm2-util takes it as PKCS#8.
        run("openssl", "pkcs8", "-topk8", "-nocrypt", "-in", p("signer.key"), "-out",
            p("signer.pk8"))
        run("softhsm2-util", "--init-token", "--free", "--label", TOKEN, "--pin", PIN,
            "--so-pin", "so-" + PIN, env=self.env)
        run("softhsm2-util", "--import", p("signer.pk8"), "--token", TOKEN, "--label", "signer",
            "--id", "01", "--pin", PIN, env=self.env)
        with open(p("key.batch"), "w") as f:
            f.write("Key-Type: eddsa\nKey-Curve: ed25519\nKey-Usage: sign\n"
                    "Name-Real: usbio2-list throwaway release key\nExpire-Date: 0\n"
                    "Passphrase: %s\n%%commit\n" % PASSPHRASE)
        run("gpg", "--batch", "--pinentry-mode", "loopback", "--gen-key", p("key.batch"),
            env=self.env)
        listing = run("gpg", "--batch", "--with-colons", "--list-secret-keys", env=self.env)
        self.gpg_key = [line.split(":")[9] for line in listing.stdout.splitlines()
                       if line.startswith("fpr:")][0]
