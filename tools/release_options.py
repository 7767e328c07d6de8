# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""scripts/release's options, checked before anything is built: prints them as shell
assignments for the release to eval (each variable empty when the option is not given, and
sign_options, the words tools.sign_exe takes for the key), or refuses the call with a line
"release: WHY" on standard error and status 2. Files are made absolute from the folder the
release was started in.

  python3 -m tools.release_options [OPTION VALUE]...

The publisher's facts follow cmake/publisher.cmake's rules (PublisherRules in
tests/sign/test_release_options.py holds the two against each other, and against
packaging/windows/manifests.py for the publisher's name)."""

import os
import re
import shlex
import sys

FILES = ("--sign-p12", "--sign-password-file", "--sign-pkcs11-module", "--sign-pin-file",
         "--sign-cert", "--gpg-passphrase-file", "--attach-signature", "--attach-sums-signature")
URLS = ("--homepage", "--download-url")
OPTIONS = FILES + URLS + ("--sign-pkcs11", "--timestamp", "--gpg-key", "--maintainer",
                          "--publisher")
# (option, its partner, the partner's name in the refusal): the option is refused without it.
PARTNERS = (
    ("--sign-p12", ("--sign-password-file",), "--sign-password-file"),
    ("--sign-password-file", ("--sign-p12",), "--sign-p12"),
    ("--sign-pkcs11", ("--sign-pkcs11-module",), "--sign-pkcs11-module"),
    ("--sign-pkcs11", ("--sign-cert",), "--sign-cert"),
    ("--sign-pkcs11-module", ("--sign-pkcs11",), "--sign-pkcs11"),
    ("--sign-pin-file", ("--sign-pkcs11",), "--sign-pkcs11"),
    ("--sign-cert", ("--sign-pkcs11",), "--sign-pkcs11"),
    ("--timestamp", ("--sign-p12", "--sign-pkcs11"), "--sign-p12 or --sign-pkcs11"),
    ("--gpg-passphrase-file", ("--gpg-key",), "--gpg-key"),
)
# (option, the options it excludes, the refusal's words).
EXCLUSIONS = (
    ("--sign-p12", ("--sign-pkcs11",), "--sign-p12 and --sign-pkcs11 exclude each other"),
    ("--attach-signature", ("--sign-p12", "--sign-pkcs11"),
     "--attach-signature excludes --sign-p12 and --sign-pkcs11"),
    ("--attach-sums-signature", ("--gpg-key",), "--attach-sums-signature excludes --gpg-key"),
)
# The manifests need all three facts.
MANIFEST_PARTNERS = (("--download-url", ("--homepage",), "--homepage"),
                     ("--download-url", ("--publisher",), "--publisher"))

# Control characters (C0, DEL, C1) and the blanks other than the ASCII space (no-break,
# ideographic and the other Unicode spaces).
ODD = re.compile("[\x00-\x1f\x7f-\x9f\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f"
                 "\u3000]")
# An address the release writes into the packages, texts and manifests: https:// with a host,
# and nothing a control file, XML, YAML or a man page would need quoted.
URL = re.compile(r"https://[A-Za-z0-9][-A-Za-z0-9.]*(:[0-9]+)?(/[^ \"'<>\\]*)?")
QUOTES = re.compile(r"[\s\"'<>\\]")
# What winget's identifier PUBLISHER.usbio2-list may not hold in its publisher's part.
NOT_IN_IDENTIFIER = re.compile(r'[\s.\\/:*?"<>|]')
UNFIT = ("cannot form winget's identifier PUBLISHER.usbio2-list from \"%s\": 2 to 32 "
         "characters besides spaces, none of . \\ / : * ? \" < > | or control characters")


class Refused(Exception):
    pass


def url_refusal(value):
    """Why VALUE is no address the release takes, or None."""
    if not value.startswith("https://") or not value[8:9].isascii() or \
            not value[8:9].isalnum():
        return "not an https:// URL"
    if QUOTES.search(value) or ODD.search(value):
        return "blanks or quotes in the URL"
    if not URL.fullmatch(value):
        return "not an https:// URL"
    return None


def publisher_fits(publisher):
    """Whether PUBLISHER, without its spaces, can be winget's identifier's first part."""
    part = publisher.replace(" ", "")
    return (not NOT_IN_IDENTIFIER.search(part) and not ODD.search(part)
            and 2 <= len(part) <= 32)


def parsed(arguments, cwd):
    """The options given, by name, each checked by itself."""
    given = {}
    while arguments:
        option = arguments[0]
        if option not in OPTIONS:
            raise Refused("unknown option: " + option)
        if len(arguments) < 2:
            raise Refused(option + " needs a value")
        value = arguments[1]
        if option in FILES:
            if not os.path.isfile(os.path.join(cwd, value)):
                raise Refused("%s: no such file: %s" % (option, value))
            value = os.path.join(cwd, value)
        if option in URLS and url_refusal(value):
            raise Refused("%s: %s: %s" % (option, url_refusal(value), value))
        given[option] = value
        arguments = arguments[2:]
    return given


def checked(given):
    """GIVEN, refused when the options do not go together."""
    def has(option):
        return bool(given.get(option))

    for option, partners, name in PARTNERS:
        if has(option) and not any(has(partner) for partner in partners):
            raise Refused("%s needs %s" % (option, name))
    for option, excluded, words in EXCLUSIONS:
        if has(option) and any(has(other) for other in excluded):
            raise Refused(words)
    for option, partners, name in MANIFEST_PARTNERS:
        if has(option) and not any(has(partner) for partner in partners):
            raise Refused("%s needs %s" % (option, name))
    if has("--download-url") and "{version}" not in given["--download-url"]:
        raise Refused("--download-url has no {version}: " + given["--download-url"])
    if has("--publisher") and not publisher_fits(given["--publisher"]):
        raise Refused("--publisher: " + UNFIT % given["--publisher"])
    return given


def sign_options(given):
    """tools.sign_exe's options for the key (before IN OUT), none without a key."""
    if given.get("--sign-p12"):
        words = ["--sign-p12", given["--sign-p12"],
                 "--sign-password-file", given["--sign-password-file"]]
    elif given.get("--sign-pkcs11"):
        words = ["--sign-pkcs11", given["--sign-pkcs11"],
                 "--sign-pkcs11-module", given["--sign-pkcs11-module"],
                 "--sign-cert", given["--sign-cert"]]
        if given.get("--sign-pin-file"):
            words += ["--sign-pin-file", given["--sign-pin-file"]]
    else:
        return []
    if given.get("--timestamp"):
        words += ["--timestamp", given["--timestamp"]]
    return words


def assignments(given):
    """The shell's assignments for GIVEN: one variable for each option, and sign_options."""
    values = {option[2:].replace("-", "_"): given.get(option, "") for option in OPTIONS}
    values["sign_options"] = shlex.join(sign_options(given))
    return "".join("%s=%s\n" % (name, shlex.quote(value))
                   for name, value in sorted(values.items()))


def main(arguments):
    try:
        given = checked(parsed(arguments, os.getcwd()))
    except Refused as refused:
        print("release: %s" % refused, file=sys.stderr)
        return 2
    sys.stdout.write(assignments(given))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
