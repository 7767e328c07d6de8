# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Signs a Windows exe with Authenticode through osslsigncode (2.5, as Debian 12 ships it):
SHA-256, the program's name in the signature, a key in a PKCS#12 file or in a PKCS#11 token.
Passwords and PINs are read by osslsigncode from their files (-readpass), so they never stand
on a command line or in an environment.

  python3 -m tools.sign_exe (--sign-p12 FILE --sign-password-file FILE |
                             --sign-pkcs11 URI --sign-pkcs11-module LIB [--sign-pin-file FILE]
                             --sign-cert FILE) [--timestamp URL] IN OUT

The caller (scripts/release) has checked that the options go together. The status is
osslsigncode's, 2 on a wrong call."""

import os
import subprocess
import sys

OPTIONS = ("--sign-p12", "--sign-password-file", "--sign-pkcs11", "--sign-pkcs11-module",
           "--sign-pin-file", "--sign-cert", "--timestamp")


def osslsigncode_options(given):
    """osslsigncode's options for the key, the PIN and the timestamp GIVEN by option name."""
    if given.get("--sign-p12"):
        options = ["-pkcs12", given["--sign-p12"], "-readpass", given["--sign-password-file"]]
    else:
        # The engine is libengine-pkcs11-openssl's, found by its name: osslsigncode 2.5 fails
        # to load it from a path given with -pkcs11engine.
        options = ["-pkcs11module", given["--sign-pkcs11-module"], "-certs",
                   given["--sign-cert"], "-key", given["--sign-pkcs11"]]
        if given.get("--sign-pin-file"):
            options += ["-readpass", given["--sign-pin-file"]]
    if given.get("--timestamp"):
        options += ["-ts", given["--timestamp"]]
    return options


def main(arguments):
    given = {}
    while len(arguments) > 2:
        if arguments[0] not in OPTIONS:
            print("sign-exe: unknown option %s" % arguments[0], file=sys.stderr)
            return 2
        given[arguments[0]] = arguments[1]
        arguments = arguments[2:]
    if len(arguments) != 2:
        print("usage: sign-exe OPTIONS IN OUT", file=sys.stderr)
        return 2
    source, target = arguments
    if os.path.lexists(target):
        os.remove(target)
    # No terminal to ask for a PIN: without a PIN file the token must not need one.
    return subprocess.run(["osslsigncode", "sign", *osslsigncode_options(given), "-h", "sha256",
                           "-n", "usbio2-list", "-in", source, "-out", target],
                          stdin=subprocess.DEVNULL, check=False).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
