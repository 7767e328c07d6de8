# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Signs a checksum file with OpenPGP: FILE.asc beside it, a detached armoured signature. gpg
reads the passphrase from its file, so it never stands on a command line or in an
environment; without one the key must have none, as no one is there to type it.

  python3 -m tools.sign_sums KEYID [PASSPHRASE_FILE] FILE

The status is gpg's, 2 on a wrong call."""

import os
import subprocess
import sys


def main(arguments):
    if len(arguments) not in (2, 3):
        print("usage: sign-sums KEYID [PASSPHRASE_FILE] FILE", file=sys.stderr)
        return 2
    key, path = arguments[0], arguments[-1]
    passphrase = ["--passphrase-file", arguments[1]] if len(arguments) == 3 else []
    if os.path.lexists(path + ".asc"):
        os.remove(path + ".asc")
    return subprocess.run(["gpg", "--batch", "--yes", "--pinentry-mode", "loopback", *passphrase,
                           "--local-user", key, "--armor", "--detach-sign",
                           "--output", path + ".asc", path],
                          stdin=subprocess.DEVNULL, check=False).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
