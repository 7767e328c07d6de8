# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Shows that a release folder (scripts/release's dist/) is what its commit builds: checks the
files against SHA256SUMS, clones this repository at the commit named in BUILDINFO.txt into a
fresh temporary folder, runs scripts/release there without a key (attaching the published
usbio2-list.exe.sig to the rebuilt exe, if there is one, before the zip is packed, and
SHA256SUMS.asc beside the sums, so that the zip's texts name the same signatures) and
compares byte for byte: every published file, and the signed exe inside the zip. The other
way round, the published exe with its signature removed must be the rebuilt unsigned exe
(tools/pe_unsigned_form.py says why that needs no change for this exe). The rebuild is given
the publisher's facts that BUILDINFO.txt records (home page, publisher, download base), which
the zip's texts, the packages and the manifests carry; the winget and Scoop manifests in
manifests/, if published, are compared file by file.

  python3 -m tools.verify_release DIST      (scripts/verify-release DIST)

Exit status: 0 when all is the same, 1 when something differs or the rebuild fails, 2 on a
wrong call. Progress on standard error, the verdict on standard output."""

import filecmp
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

from tools import pe_unsigned_form

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FACTS = ("homepage", "publisher", "download-url")


def say(text):
    print("verify-release: " + text, file=sys.stderr, flush=True)


def recorded(buildinfo, field):
    """FIELD's value in BUILDINFO.txt's text, "" when it has no such line."""
    for line in buildinfo.splitlines():
        if line.startswith(field + ": "):
            return line[len(field) + 2:]
    return ""


def rebuild_options(published, buildinfo, release_script):
    """scripts/release's options that rebuild the PUBLISHED folder."""
    # Rebuilt for the publisher the packages name, whose name and address they carry, with
    # the publisher's facts BUILDINFO.txt records (none when it records none, or a release
    # older than the record has no such line).
    deb, = glob.glob(os.path.join(published, "usbio2-list_*_amd64.deb"))
    maintainer = subprocess.run(["dpkg-deb", "-f", deb, "Maintainer"], stdout=subprocess.PIPE,
                                text=True, check=True).stdout.rstrip("\n")
    options = ["--maintainer", maintainer]
    for fact in FACTS:
        if recorded(buildinfo, fact):
            options += ["--" + fact, recorded(buildinfo, fact)]
    if os.path.isfile(os.path.join(published, "usbio2-list.exe.sig")):
        options += ["--attach-signature", os.path.join(published, "usbio2-list.exe.sig")]
    # A release made before the zip's texts named SHA256SUMS.asc only when it is published has
    # no such option, and its texts do not depend on it.
    with open(release_script) as f:
        knows_sums_signature = "--attach-sums-signature" in f.read()
    if os.path.isfile(os.path.join(published, "SHA256SUMS.asc")) and knows_sums_signature:
        options += ["--attach-sums-signature", os.path.join(published, "SHA256SUMS.asc")]
    return options


class Verdict:
    """The lines on standard output, and whether any says DIFFERENT."""

    def __init__(self):
        self.differs = False

    def say(self, what, same):
        print(("same: " if same else "DIFFERENT: ") + what, flush=True)
        self.differs = self.differs or not same

    def files(self, what, published, rebuilt):
        self.say(what, os.path.isfile(rebuilt) and filecmp.cmp(published, rebuilt, shallow=False))


def listed(folder):
    """FOLDER's entries as the shell's * lists them."""
    return sorted(name for name in os.listdir(folder) if not name.startswith("."))


def compare(published, rebuilt, verdict):
    """Every published file against its rebuild, the manifests folder file by file."""
    for name in listed(published):
        # The rebuild's .asc is the published one, copied; the manifests are compared below.
        if name not in ("SHA256SUMS.asc", "manifests"):
            verdict.files(name, os.path.join(published, name), os.path.join(rebuilt, name))
    manifests = [os.path.join(folder, "manifests") for folder in (published, rebuilt)]
    if any(os.path.isdir(folder) for folder in manifests):
        # diff names what differs, is missing or is extra.
        diff = subprocess.run(["diff", "-r", *manifests], stdout=sys.stderr, check=False)
        verdict.say("manifests/", diff.returncode == 0)
    for name in listed(rebuilt):
        if not os.path.lexists(os.path.join(published, name)):
            verdict.say(name + " is not published", False)


def compare_signed_exe(published, src, work, verdict):
    """The signed exe in the zip against the rebuilt one, and without its signature against
    the rebuilt unsigned one."""
    archive, = glob.glob(os.path.join(published, "usbio2-list-*-win32.zip"))
    exe = os.path.join(work, "published.exe")
    with zipfile.ZipFile(archive) as z:
        name, = [n for n in z.namelist() if n.endswith("/usbio2-list.exe")]
        with open(exe, "wb") as f:
            f.write(z.read(name))
    verdict.files("the signed exe in the zip", exe,
                  os.path.join(src, "build", "release", "win32", "bin", "usbio2-list.exe"))
    removed = os.path.join(work, "removed.exe")
    subprocess.run(["osslsigncode", "remove-signature", "-in", exe, "-out", removed],
                   stdout=subprocess.DEVNULL, check=True)
    unsigned = os.path.join(work, "unsigned.exe")
    pe_unsigned_form.main(os.path.join(src, "build", "release", "usbio2-list.unsigned.exe"),
                          unsigned)
    verdict.files("the published exe without its signature and the rebuilt unsigned one",
                  removed, unsigned)


def main(arguments):
    if (len(arguments) != 1 or not os.path.isfile(os.path.join(arguments[0], "SHA256SUMS"))
            or not os.path.isfile(os.path.join(arguments[0], "BUILDINFO.txt"))):
        print("usage: verify-release DIST (a folder with SHA256SUMS and BUILDINFO.txt)",
              file=sys.stderr)
        return 2
    published = os.path.abspath(arguments[0])

    say("checking the files against SHA256SUMS")
    if subprocess.run(["sha256sum", "--quiet", "-c", "SHA256SUMS"], cwd=published,
                      stdout=sys.stderr, check=False).returncode != 0:
        return 1
    with open(os.path.join(published, "BUILDINFO.txt")) as f:
        buildinfo = f.read()
    commit = recorded(buildinfo, "commit")
    work = tempfile.mkdtemp(prefix="usbio2-verify.")
    src = os.path.join(work, "src")
    say("rebuilding %s in %s" % (commit, src))
    for command in (["git", "clone", "-q", "--no-checkout", ROOT, src],
                    ["git", "-C", src, "checkout", "-q", "--detach", commit]):
        if subprocess.run(command, check=False).returncode != 0:
            say("no commit %s to rebuild in %s" % (commit, ROOT))
            return 1
    release = os.path.join(src, "scripts", "release")
    log = os.path.join(work, "release.log")
    with open(log, "wb") as f:
        done = subprocess.run([release, *rebuild_options(published, buildinfo, release)],
                              stdout=f, stderr=subprocess.STDOUT, check=False)
    if done.returncode != 0:
        say("the rebuild failed; its output: " + log)
        return 1

    verdict = Verdict()
    compare(published, os.path.join(src, "dist"), verdict)
    if os.path.isfile(os.path.join(published, "usbio2-list.exe.sig")):
        compare_signed_exe(published, src, work, verdict)

    if verdict.differs:
        say("the rebuild stays in " + work)
        return 1
    shutil.rmtree(work)
    print("the release is what commit %s builds" % commit)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
