#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""scripts/release's options: an unknown option, a missing file, an option without its
partner or a home page that is not an https:// URL is refused with status 2 and a line naming it, before anything is built. The script
runs from a folder of its own that holds nothing else, so a call it wrongly accepts goes on
and fails there (status 1, no commit to take the time from) instead of building.

The publisher's facts are checked three times over: by the release before it builds, by the
configuration (cmake/publisher.cmake, which every build includes) and, for the publisher's
name, by packaging/windows/manifests.py. One table of names and addresses goes to all of
them, which must take and refuse the same.

Usage: test_release_options.py SOURCE_DIR"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from packaging.windows import manifests

SOURCE = None

HOME = "https://example.org/usbio2-list"
BASE = "https://example.org/usbio2-list/releases/download/v{version}"
UNFIT = ("--publisher: cannot form winget's identifier PUBLISHER.usbio2-list from \"%s\": "
         "2 to 32 characters besides spaces, none of . \\ / : * ? \" < > | or control "
         "characters")
FACTS = ["--publisher", "Example", "--homepage", HOME, "--download-url", BASE]

# (arguments, what the refusal's line must say); "FILE" stands for a file that exists.
REFUSED = [
    (["--sign-p12"], "--sign-p12 needs a value"),
    (["--sign", "FILE"], "unknown option: --sign"),
    (["dist"], "unknown option: dist"),
    (["--sign-p12", "FILE"], "--sign-p12 needs --sign-password-file"),
    (["--sign-password-file", "FILE"], "--sign-password-file needs --sign-p12"),
    (["--sign-p12", "missing.p12", "--sign-password-file", "FILE"],
     "--sign-p12: no such file: missing.p12"),
    (["--sign-p12", "FILE", "--sign-password-file", "missing"],
     "--sign-password-file: no such file: missing"),
    (["--sign-pkcs11", "pkcs11:token=t", "--sign-cert", "FILE"],
     "--sign-pkcs11 needs --sign-pkcs11-module"),
    (["--sign-pkcs11", "pkcs11:token=t", "--sign-pkcs11-module", "FILE"],
     "--sign-pkcs11 needs --sign-cert"),
    (["--sign-pkcs11-module", "FILE"], "--sign-pkcs11-module needs --sign-pkcs11"),
    (["--sign-pin-file", "FILE"], "--sign-pin-file needs --sign-pkcs11"),
    (["--sign-cert", "FILE"], "--sign-cert needs --sign-pkcs11"),
    (["--sign-pkcs11", "pkcs11:token=t", "--sign-pkcs11-module", "FILE", "--sign-cert", "FILE",
      "--sign-pin-file", "missing"], "--sign-pin-file: no such file: missing"),
    (["--sign-p12", "FILE", "--sign-password-file", "FILE", "--sign-pkcs11", "pkcs11:token=t",
      "--sign-pkcs11-module", "FILE", "--sign-cert", "FILE"],
     "--sign-p12 and --sign-pkcs11 exclude each other"),
    (["--timestamp", "http://127.0.0.1:1/"], "--timestamp needs --sign-p12 or --sign-pkcs11"),
    (["--gpg-passphrase-file", "FILE"], "--gpg-passphrase-file needs --gpg-key"),
    (["--gpg-key", "0xABCD", "--gpg-passphrase-file", "missing"],
     "--gpg-passphrase-file: no such file: missing"),
    (["--attach-signature", "FILE", "--sign-p12", "FILE", "--sign-password-file", "FILE"],
     "--attach-signature excludes --sign-p12 and --sign-pkcs11"),
    (["--attach-sums-signature"], "--attach-sums-signature needs a value"),
    (["--attach-sums-signature", "missing.asc"],
     "--attach-sums-signature: no such file: missing.asc"),
    (["--attach-sums-signature", "FILE", "--gpg-key", "0xABCD"],
     "--attach-sums-signature excludes --gpg-key"),
    # The home page: an https:// URL with a host, nothing to quote in a control file or XML.
    (["--homepage"], "--homepage needs a value"),
    (["--homepage", "http://example.org/usbio2-list"],
     "--homepage: not an https:// URL: http://example.org/usbio2-list"),
    (["--homepage", "ftp://example.org/usbio2-list"],
     "--homepage: not an https:// URL: ftp://example.org/usbio2-list"),
    (["--homepage", "example.org/usbio2-list"],
     "--homepage: not an https:// URL: example.org/usbio2-list"),
    (["--homepage", ""], "--homepage: not an https:// URL: "),
    (["--homepage", "https://"], "--homepage: not an https:// URL: https://"),
    (["--homepage", "https://example.org/usbio2 list"],
     "--homepage: blanks or quotes in the URL: https://example.org/usbio2 list"),
    (["--homepage", 'https://example.org/"usbio2-list"'],
     '--homepage: blanks or quotes in the URL: https://example.org/"usbio2-list"'),
    # The publisher's facts, which the winget and Scoop manifests need all together.
    (["--publisher"], "--publisher needs a value"),
    (["--download-url", BASE], "--download-url needs --homepage"),
    (["--download-url", BASE, "--publisher", "Example"], "--download-url needs --homepage"),
    (["--download-url", BASE, "--homepage", HOME], "--download-url needs --publisher"),
    (["--homepage", "https:///usbio2-list"], "--homepage: not an https:// URL: https:///usbio2-list"),
    (FACTS[:4] + ["--download-url", "http://example.org/v{version}"],
     "--download-url: not an https:// URL: http://example.org/v{version}"),
    (FACTS[:4] + ["--download-url", "https://example.org/releases/latest"],
     "--download-url has no {version}: https://example.org/releases/latest"),
    (["--publisher", "Example Inc."] + FACTS[2:], UNFIT % "Example Inc."),
]
REFUSED += [(["--publisher", name] + FACTS[2:], UNFIT % name)
            for name in ("A/B", "C:D", "X", "P" * 33, "Ex\tample", 'Say "hi"')]

# Accepted: the release goes past its options (and stops at once, having no commit here).
ACCEPTED = [
    [],
    ["--sign-p12", "FILE", "--sign-password-file", "FILE", "--timestamp", "http://tsa.invalid/"],
    ["--sign-pkcs11", "pkcs11:token=t;object=k", "--sign-pkcs11-module", "FILE",
     "--sign-cert", "FILE"],
    ["--gpg-key", "0xABCD", "--gpg-passphrase-file", "FILE"],
    ["--attach-signature", "FILE", "--gpg-key", "0xABCD"],
    ["--attach-signature", "FILE", "--attach-sums-signature", "FILE"],
    ["--homepage", "https://example.org/usbio2-list", "--maintainer", "Ada <ada@example.org>"],
    FACTS,
    ["--publisher", "Jane Doe"] + FACTS[2:],
    ["--publisher", "山田商店"] + FACTS[2:],
    ["--publisher", "P" * 32] + FACTS[2:],
    ["--homepage", HOME],
    ["--publisher", "Example"],
]


def release(arguments):
    """The release started from another folder, where FILE exists; its outcome and the
    folders it left beside that one."""
    with tempfile.TemporaryDirectory(prefix="usbio2-release-options.") as root:
        os.mkdir(os.path.join(root, "scripts"))
        for script in ("release", "step.sh"):
            shutil.copy(os.path.join(SOURCE, "scripts", script),
                        os.path.join(root, "scripts"))
        # The package that checks the options, as the release imports it from its own tree.
        os.mkdir(os.path.join(root, "tools"))
        for module in ("__init__.py", "release_options.py"):
            shutil.copy(os.path.join(SOURCE, "tools", module), os.path.join(root, "tools"))
        cwd = os.path.join(root, "elsewhere")
        os.mkdir(cwd)
        open(os.path.join(cwd, "FILE"), "w").close()
        done = subprocess.run([os.path.join(root, "scripts", "release")] + arguments,
                              cwd=cwd, capture_output=True, text=True,
                              env=dict(os.environ, GIT_CEILING_DIRECTORIES=root))
        return done, sorted(os.listdir(root))


class ReleaseOptions(unittest.TestCase):
    def release(self, arguments):
        return release(arguments)

    def test_refused_with_status_2_and_a_line_naming_it(self):
        for arguments, line in REFUSED:
            with self.subTest(arguments=arguments):
                done, left = self.release(arguments)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stderr, "release: %s\n" % line)
                self.assertEqual(done.stdout, "")
                self.assertEqual(left, ["elsewhere", "scripts", "tools"], "it went on to build")

    def test_accepted_options_go_on_to_the_release(self):
        for arguments in ACCEPTED:
            with self.subTest(arguments=arguments):
                done, left = self.release(arguments)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn("no commit to take the time from", done.stderr)


# Publishers' names: whether each can form winget's identifier PUBLISHER.usbio2-list (the
# name without its spaces: 2 to 32 characters, none of . \ / : * ? " < > |, no other blank
# and no control character).
NAMES = [
    ("Example", True), ("Jane Doe", True), ("山田商店", True), ("Ab", True), ("A b", True),
    ("P" * 32, True), ("Ü" * 32, True), ("山" * 16 + " " * 20 + "田" * 16, True),
    ("X", False), ("A ", False), (" A ", False), ("P" * 33, False), ("Ü" * 33, False),
    ("Example Inc.", False), ("A/B", False), ("C:D", False), ("a\\b", False), ("a|b", False),
    ("a*b", False), ("a?b", False), ("a<b>", False), ('Say "hi"', False), ("Ex\tample", False),
    ("Ex\nample", False), ("Ex\x7fample", False), ("Ex\x85ample", False),
    ("Ex\u00a0ample", False), ("Ex\u2009ample", False), ("山田\u3000商店", False),
]
# Addresses, for the home page and, with "/{version}" after them, the download base: https://
# with a host, and nothing to quote in a control file, XML, YAML or a man page.
URLS = [
    ("https://example.org/usbio2-list", True), ("https://example.org", True),
    ("https://example.org:8443/usbio2-list", True), ("https://a-b.example.org/x~y/%7E", True),
    ("http://example.org/usbio2-list", False), ("https://", False), ("https:///x", False),
    ("https://example.org?x", False), ("https://example.org:port/x", False),
    ("https://ex_ample.org/x", False), ("https://example.org/a b", False),
    ('https://example.org/"x"', False), ("https://example.org/'x'", False),
    ("https://example.org/<x>", False), ("https://example.org/a\\b", False),
    ("https://example.org/a\tb", False), ("https://example.org/a\x01b", False),
    ("https://example.org/a\u00a0b", False), ("https://example.org/a\u3000b", False),
]


def configure_script(variable, value):
    """cmake/publisher.cmake in script mode with VARIABLE set to VALUE."""
    return subprocess.run(["cmake", "-D%s=%s" % (variable, value), "-P",
                           os.path.join(SOURCE, "cmake", "publisher.cmake")],
                          capture_output=True, text=True)


def folded(text):
    """TEXT with CMake's folding of long messages over lines undone."""
    return " ".join(text.split())


class PublisherRules(unittest.TestCase):
    """One table for the release's options and the configuration's variables."""

    def cases(self):
        """(option, value, variable, taken, the release's other options) for every entry."""
        for name, taken in NAMES:
            yield "--publisher", name, "USBIO2_PUBLISHER", taken, []
        for url, taken in URLS:
            yield "--homepage", url, "USBIO2_HOMEPAGE", taken, []
            yield ("--download-url", url + "/v{version}", "USBIO2_DOWNLOAD_URL", taken,
                   ["--publisher", "Example", "--homepage", HOME])
        yield ("--download-url", "https://example.org/latest", "USBIO2_DOWNLOAD_URL", False,
               ["--publisher", "Example", "--homepage", HOME])

    def test_the_release_and_the_configuration_take_the_same(self):
        for option, value, variable, taken, others in self.cases():
            with self.subTest(option=option, value=value):
                done, _ = release(others + [option, value])
                self.assertEqual(done.returncode, 1 if taken else 2, done.stderr)
                if not taken:
                    self.assertTrue(done.stderr.startswith("release: %s" % option),
                                    done.stderr)
                    self.assertIn(value, done.stderr)
                configured = configure_script(variable, value)
                self.assertEqual(configured.returncode == 0, taken, configured.stderr)
                if not taken:
                    message = folded(configured.stderr)
                    self.assertIn(variable + " ", message)
                    if folded(value) == value:  # else CMake's folding hides it
                        self.assertIn('"%s"' % value, message)

    def test_the_manifests_take_the_same_names(self):
        for name, taken in NAMES:
            with self.subTest(name=name):
                try:
                    manifests.identifier_part(name)
                    accepted = True
                except manifests.Refused:
                    accepted = False
                self.assertEqual(accepted, taken)

    def test_the_project_s_configuration_checks_them(self):
        # The real project, which stops on them before it looks for a compiler.
        for variable, value, message in (
                ("USBIO2_PUBLISHER", "Example Inc.",
                 'USBIO2_PUBLISHER cannot form winget\'s identifier PUBLISHER.usbio2-list: '
                 '"Example Inc."'),
                ("USBIO2_DOWNLOAD_URL", "https://example.org/latest",
                 'USBIO2_DOWNLOAD_URL has no {version}: "https://example.org/latest"'),
                ("USBIO2_HOMEPAGE", "http://example.org",
                 'USBIO2_HOMEPAGE is not an https:// URL without blanks or quotes: '
                 '"http://example.org"')):
            with self.subTest(variable=variable), \
                    tempfile.TemporaryDirectory(prefix="usbio2-publisher.") as build:
                done = subprocess.run(["cmake", "-S", SOURCE, "-B", build,
                                       "-D%s=%s" % (variable, value)],
                                      capture_output=True, text=True)
                self.assertNotEqual(done.returncode, 0, done.stdout)
                self.assertIn(message, folded(done.stderr))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SOURCE = sys.argv.pop(1)
    unittest.main(verbosity=2)
