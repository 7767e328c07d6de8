#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Debian's validators on what the package ships, as Debian's tools run them, with every
error or warning failing:

- lintian on a Debian package as an archive would check it: every tag shown (-I --pedantic)
  and no override honoured, so that no tag can be waved through from inside the package;
- appstreamcli, offline and pedantic, on an AppStream metainfo; the notes it prints besides
  are shown.

Both tools print a finding a line, "E: WHERE TAG ..." or "W: WHERE TAG ...". With
--expect-warning TAG the caller expects that one warning (check_package.py says when: a
metainfo without a home page, which appstreamcli 1.0 and newer warn about and lintian passes on
as appstream-metadata-validation-failed), and it must be there and be the only one.

Standard library only, and nothing imported from the source tree: tests/systems copies this
file alone into Debian 13 to run its lintian, and scripts/release runs it on the packages.

Usage: validators.py lintian|appstream [--expect-warning TAG] FILE..."""

import os
import re
import shutil
import subprocess
import sys

FINDING = re.compile(r"([EW]): [^ ]* ([^ ]*)")
# lintian's note about running as root goes; anything else it says stays.
ROOT_NOTE = "running with root privileges is not recommended!"


def fail(message):
    raise SystemExit(message)


def said(command):
    """COMMAND's status and what it printed on either stream."""
    ran = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return ran.returncode, ran.stdout.rstrip("\n")


def judge(what, status, expected, text):
    """Fails unless the tool passed (no EXPECTED warning), or failed on the warning EXPECTED
    and on nothing else, as TEXT shows."""
    if not expected:
        if status != 0:
            fail(f"{what} (status {status}):\n{text}")
        return
    faults = set()
    for line in text.splitlines():
        if line.startswith(("E: ", "W: ")):
            found = FINDING.match(line)
            faults.add(found.groups() if found else (line,))
    if status == 0 or faults != {("W", expected)}:
        fail(f"{what}: expected the one warning {expected}, got (status {status}):\n{text}")


def needs(tool):
    if not shutil.which(tool):
        fail(f"no {tool} (scripts/install-deps installs it)")


def lintian(debs, expected=None):
    needs("lintian")
    if not debs:
        fail("lintian: no package to check")
    for deb in debs:
        status, text = said(["lintian", "-I", "--pedantic", "--no-override",
                             "--fail-on", "error,warning", deb])
        tags = "\n".join(line for line in text.splitlines() if line != ROOT_NOTE)
        judge(f"lintian on {os.path.basename(deb)}", status, expected, tags)
        print(f"{os.path.basename(deb)}: lintian -I --pedantic: {tags or 'no tag'}")


def appstream_version():
    """appstreamcli's version, "1.0.5" from "AppStream version: 1.0.5"."""
    needs("appstreamcli")
    return said(["appstreamcli", "--version"])[1].split(":")[-1].strip()


def appstream(metainfos, expected=None):
    version = appstream_version()
    for metainfo in metainfos:
        status, text = said(["appstreamcli", "validate", "--no-net", "--pedantic", "--no-color",
                             metainfo])
        name = os.path.basename(metainfo)
        judge(f"appstreamcli validate on {name}", status, expected, text)
        print(f"{name}: appstreamcli {version}: {text.splitlines()[-1] if text else ''}")


def main(arguments):
    tools = {"lintian": lintian, "appstream": appstream}
    expected = None
    if arguments[1:2] == ["--expect-warning"] and len(arguments) > 2:
        expected = arguments[2]
        arguments = arguments[:1] + arguments[3:]
    if not arguments or arguments[0] not in tools or len(arguments) < 2:
        fail(__doc__)
    tools[arguments[0]](arguments[1:], expected)


if __name__ == "__main__":
    main(sys.argv[1:])
