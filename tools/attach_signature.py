# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Attaches a detached Authenticode signature (osslsigncode extract-signature) to an unsigned
exe, as the signer's own run made it. osslsigncode 2.5 also checks the signer's chain here and
fails on one it does not trust; what matters here is the bytes, so it is told to trust the
certificates the signature carries beside the system's. Whether to trust the signer is for
the user's Windows to say.

  python3 -m tools.attach_signature SIGNATURE IN OUT

The status is osslsigncode's (openssl's when the signature cannot be read), 2 on a wrong
call."""

import os
import subprocess
import sys
import tempfile

SYSTEM_CERTIFICATES = "/etc/ssl/certs/ca-certificates.crt"
# The signature file is the PE certificate table entry: this header, then the PKCS#7 signature.
ENTRY_HEADER = 8


def main(arguments):
    if len(arguments) != 3:
        print("usage: attach-signature SIGNATURE IN OUT", file=sys.stderr)
        return 2
    signature, source, target = arguments
    with open(signature, "rb") as f:
        pkcs7 = f.read()[ENTRY_HEADER:]
    with tempfile.NamedTemporaryFile(prefix="usbio2-trusted.") as trusted:
        printed = subprocess.run(["openssl", "pkcs7", "-inform", "DER", "-print_certs"],
                                 input=pkcs7, stdout=trusted, check=False)
        if printed.returncode != 0:
            return printed.returncode
        if os.path.isfile(SYSTEM_CERTIFICATES):
            with open(SYSTEM_CERTIFICATES, "rb") as f:
                trusted.write(f.read())
        trusted.flush()
        if os.path.lexists(target):
            os.remove(target)
        return subprocess.run(["osslsigncode", "attach-signature", "-sigin", signature,
                               "-CAfile", trusted.name, "-in", source, "-out", target],
                              check=False).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
