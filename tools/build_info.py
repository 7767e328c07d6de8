# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Prints what a release was built from, for whoever rebuilds it (tools.verify_release): its
version, the commit, the publisher's facts it was given (the home page, the publisher's name
and the download base; each empty for none), the Debian release, and the Debian versions of
the tools that make the bytes.

  python3 -m tools.build_info VERSION [HOMEPAGE [PUBLISHER [DOWNLOAD_URL]]]"""

import shutil
import subprocess
import sys

PACKAGES = ("g++-mingw-w64-i686-win32", "binutils-mingw-w64-i686", "g++", "binutils",
            "g++-aarch64-linux-gnu", "binutils-aarch64-linux-gnu", "g++-arm-linux-gnueabihf",
            "binutils-arm-linux-gnueabihf", "libc6:arm64", "libc6:armhf", "cmake", "ninja-build",
            "dpkg-dev", "python3", "osslsigncode")
# And as the tools themselves say it.
TOOLS = ("i686-w64-mingw32-g++", "i686-w64-mingw32-ld", "g++", "ld", "aarch64-linux-gnu-g++",
         "arm-linux-gnueabihf-g++", "cmake", "python3", "osslsigncode")


def package_version(package):
    done = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True,
                          text=True, check=False)
    return done.stdout if done.returncode == 0 else "none"


def tool_version(tool):
    if shutil.which(tool) is None:
        return "none"
    said = subprocess.run([tool, "--version"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True, check=False).stdout
    return said.split("\n", 1)[0]


def lines(version, homepage="", publisher="", download_url=""):
    # git says on stderr why there is no commit; the record then names none.
    commit = subprocess.run(["git", "rev-parse", "HEAD"], stdout=subprocess.PIPE, text=True,
                            check=False).stdout
    with open("/etc/debian_version") as f:
        debian = f.read().rstrip("\n")
    yield "version: " + version
    yield "commit: " + commit.rstrip("\n")
    yield "homepage: " + homepage
    yield "publisher: " + publisher
    yield "download-url: " + download_url
    yield "debian: " + debian
    for package in PACKAGES:
        yield "%s: %s" % (package, package_version(package))
    for tool in TOOLS:
        yield "%s --version: %s" % (tool, tool_version(tool))


def main(arguments):
    if not 1 <= len(arguments) <= 4:
        print("usage: build-info VERSION [HOMEPAGE [PUBLISHER [DOWNLOAD_URL]]]", file=sys.stderr)
        return 2
    sys.stdout.write("".join(line + "\n" for line in lines(*arguments)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
