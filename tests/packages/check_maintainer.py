#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The publisher's facts as whoever publishes sets them: a build configured with another
maintainer and no home page puts that maintainer in the control file, the changelog and both
man pages, and names no home page in the control file or the AppStream metainfo (check_package
and check_install on that build); a maintainer without an address, or a home page that is not a
plain https:// URL, stops the configuration.

Usage: check_maintainer.py SOURCE_DIR VERSION"""

import subprocess
import sys
import tempfile

from tests.packages import check_install, check_package
from tests.packages.built_files import fail

MAINTAINER = "Ada Example <ada@example.org>"
# Home pages refused: http, ftp, no scheme, no host, a blank, quotes and angle brackets.
REFUSED_HOMEPAGES = [
    "http://example.org/usbio2-list",
    "ftp://example.org/usbio2-list",
    "example.org/usbio2-list",
    "https://",
    "https://example.org/usbio2 list",
    'https://example.org/"usbio2-list"',
    "https://example.org/<usbio2-list>",
]


def configure(source, build, maintainer, homepage=None):
    """cmake's configuration of a Linux build in BUILD; the CompletedProcess (both streams in
    stdout)."""
    command = ["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
               "-DUSBIO2_PLATFORM=linux", "-DUSBIO2_LINUX_TESTS=OFF",
               "-DUSBIO2_MAINTAINER=" + maintainer]
    if homepage is not None:
        command.append("-DUSBIO2_HOMEPAGE=" + homepage)
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def main(source, version):
    with tempfile.TemporaryDirectory() as work:
        configured = configure(source, f"{work}/ada", MAINTAINER)
        if configured.returncode != 0:
            fail(f"configuring with USBIO2_MAINTAINER={MAINTAINER}: {configured.stdout}")
        built = subprocess.run(["cmake", "--build", f"{work}/ada"], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
        if built.returncode != 0:
            fail(f"building: {built.stdout}")
        check_package.main(f"{work}/ada", source, version, MAINTAINER)
        check_install.main(f"{work}/ada", source, version, MAINTAINER)

        nameless = configure(source, f"{work}/nameless", "ada@example.org")
        if nameless.returncode == 0:
            fail("USBIO2_MAINTAINER=ada@example.org (no name, no <address>) was taken")
        if 'USBIO2_MAINTAINER is not "Name <address>"' not in nameless.stdout:
            fail(f"no word on USBIO2_MAINTAINER: {nameless.stdout}")

        # Each refused with a line naming the variable and the value (CMake folds a long
        # message over lines).
        for url in REFUSED_HOMEPAGES:
            refused = configure(source, f"{work}/homeless", MAINTAINER, url)
            if refused.returncode == 0:
                fail(f"USBIO2_HOMEPAGE={url} was taken")
            words = f'USBIO2_HOMEPAGE is not an https:// URL without blanks or quotes: "{url}"'
            if words not in " ".join(refused.stdout.split()):
                fail(f"no word on USBIO2_HOMEPAGE={url}: {refused.stdout}")
    print(f"USBIO2_MAINTAINER={MAINTAINER}: in the control file, the changelog and the man pages;")
    print("no USBIO2_HOMEPAGE: no Homepage field and no URL in the metainfo; "
          f"{len(REFUSED_HOMEPAGES)} home pages refused")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
