#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The Debian package cpack makes of the Linux build: its control fields, its dependency on the
C library alone, its files, its copyright file and changelog, its AppStream metainfo, the
hardened and stripped tool, its maintainer scripts, and lintian's verdict.

Usage: check_package.py BUILD_DIR SOURCE_DIR VERSION MAINTAINER [HOMEPAGE]
(no HOMEPAGE: the build was given none, and the package must name none)"""

import datetime
import email.utils
import glob
import gzip
import io
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import xml.etree.ElementTree as ET

from tests.packages import validators
from tests.packages.built_files import fail, gzip_n, may_carry, newest_release, output

METAINFO = "usr/share/metainfo/invalid.usbio2_list.usbio2_list.metainfo.xml"
FILES = ["./usr/bin/usbio2-list", "./usr/lib/udev/rules.d/70-usbio2.rules",
         "./usr/share/doc/usbio2-list/changelog.gz", "./usr/share/doc/usbio2-list/copyright",
         "./usr/share/man/ja/man1/usbio2-list.1.gz", "./usr/share/man/man1/usbio2-list.1.gz",
         "./" + METAINFO]
# The architecture the package must name, from the ELF header's Machine.
ARCHITECTURES = {"Advanced Micro Devices X86-64": "amd64", "AArch64": "arm64", "ARM": "armhf"}
COPYRIGHT_FORMAT = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
COPYRIGHT_LINES = ["Files: *", "Copyright: 2026 The usbio2-list authors", "License: MIT",
                   " Permission is hereby granted, free of charge, to any person obtaining a copy",
                   " The above copyright notice and this permission notice shall be included in"
                   " all",
                   " SOFTWARE."]
LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def architecture(binary):
    """The architecture of the machine BINARY was built for: this machine's, or the target's in
    a cross build (cpack would take this machine's)."""
    header = output("readelf", "-h", binary)
    machine = re.search(r"^ *Machine: *(.*)$", header, re.M).group(1)
    if machine not in ARCHITECTURES:
        fail(f"a binary for {machine}")
    if machine == "ARM" and "hard-float ABI" not in header:
        fail("ARM binary without hard float")
    return ARCHITECTURES[machine]


def check_fields(deb, binary, members, version, maintainer, homepage, arch):
    def field(name):
        return output("dpkg-deb", "-f", deb, name).rstrip("\n")

    for name, expected in (("Package", "usbio2-list"), ("Version", version),
                           ("Architecture", arch), ("Maintainer", maintainer),
                           ("Homepage", homepage), ("Pre-Depends", ""), ("Recommends", "")):
        if field(name) != expected:
            fail(f"{name}: [{field(name)}], not [{expected}]")
    # The C library, found by dpkg-shlibdeps; nothing else (not udev: the tool works without it)
    # ... no older than the newest version of the C library's symbols that the binary takes.
    depends = re.fullmatch(r"libc6 \(>= ([0-9.]+)\)", field("Depends"))
    if not depends:
        fail(f"Depends: {field('Depends')}")
    taken = re.findall(r"@GLIBC_([0-9.]*)", output("readelf", "--dyn-syms", "-W", binary))
    if not taken:
        fail("the binary takes no versioned C library symbol")
    needed = max(taken, key=lambda v: [int(n) for n in v.split(".") if n])
    if subprocess.run(["dpkg", "--compare-versions", depends.group(1), "ge", needed]).returncode:
        fail(f"Depends: {field('Depends')}, while the binary takes GLIBC_{needed}")
    description = field("Description")
    if description.split("\n")[0] != "list the connected USB-IO2 units":
        fail(f"Description's summary: {description.splitlines()[0]}")
    if "vendor ID 0x1352 and product ID 0x0120 or 0x0121" not in description.replace("\n", " "):
        fail(f"Description does not say what a unit is: {description}")
    long = [line for line in description.split("\n") if len(line) > 80]
    if long:
        fail("Description lines over 80 columns: " + "\n".join(long))
    # Installed-Size as dpkg counts it: each file's KiB rounded up, 1 for each other entry;
    # never the blocks of the file system the package was staged on.
    counted = sum(-(-m.size // 1024) if m.isreg() else 1 for m in members)
    if field("Installed-Size") != str(counted):
        fail(f"Installed-Size: {field('Installed-Size')}, its files count {counted}")
    return field("Depends"), needed


def check_copyright(path):
    """The copyright file in Debian's machine-readable format, with the MIT licence in full."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines[0] != COPYRIGHT_FORMAT:
        fail(f"copyright: not machine-readable: {lines[0]}")
    for line in COPYRIGHT_LINES:
        if line not in lines:
            fail(f"copyright: no line '{line}'")
    if lines.count("License: MIT") != 2:
        fail("copyright: not one Files and one License paragraph")
    left = [line for line in lines if line.startswith("#") or re.search(r"@[A-Z_]*@", line)]
    if left:
        fail("copyright: a comment or placeholder left: " + "\n".join(left))


def check_changelog(path, source, version, maintainer):
    """gzip -n, Debian's format, this version first, dated as CHANGELOG.md's newest release and
    signed by the maintainer; a build between releases (X.Y.Z~dev) first, for distribution
    UNRELEASED, dated then or later."""
    with open(path, "rb") as f:
        data = f.read()
    if not gzip_n(data):
        fail(f"changelog.gz: gzip header flags and time: {list(data[3:8])} (not gzip -n)")

    def parsed(name):
        return output("dpkg-parsechangelog", "-l", path, "-S", name).strip()

    if parsed("Version") != version:
        fail(f"changelog: version {parsed('Version')}, not {version}")
    if parsed("Maintainer") != maintainer:
        fail(f"changelog: signed by {parsed('Maintainer')}")
    released = newest_release(source)
    dated = email.utils.parsedate_to_datetime(parsed("Date")).astimezone(
        datetime.timezone.utc).strftime("%Y-%m-%d")
    distribution = "UNRELEASED" if "~" in version else "unstable"
    if parsed("Distribution") != distribution:
        fail(f"changelog: for {parsed('Distribution')}, not {distribution}")
    if not may_carry(version, released, dated):
        fail(f"changelog: dated {parsed('Date')}, CHANGELOG.md's newest release {released}"
             + (" (a pre-release: that or later)" if "~" in version else ""))
    text = gzip.decompress(data).decode("utf-8")
    if not re.search(r"^    - .*Debian package", text, re.M):
        fail("changelog: no item of CHANGELOG.md")
    long = [line for line in text.split("\n") if not line.startswith(" -- ") and len(line) > 80]
    if long:
        fail("changelog lines over 80 columns: " + "\n".join(long))


def metainfo_facts(path):
    """The metainfo read as XML, a line for each fact."""
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        fail(f"metainfo: not well-formed XML ({e})")
    facts = [f"root {root.tag} {root.get('type')}"]
    for child in root:
        if child.tag == "provides":
            facts += [f"provides {item.tag} {item.text or ''}" for item in child]
        elif child.tag == "description":
            facts.append("description " + " ".join(p.get(LANG, "en") for p in child))
        else:
            facts.append(f"{child.tag} {child.get(LANG) or child.get('type') or '-'} "
                         + " ".join((child.text or "").split()))
    return facts


def check_metainfo(path, rule, homepage):
    """The ID its file is named after, the licences, an English and a Japanese summary, a
    description, the command, a modalias for each USB-IO2 product (the hex in capitals, as
    lintian wants it) and no other, and the home page exactly when the build was given one."""
    facts = metainfo_facts(path)
    expected = ["root component console-application",
                "id - invalid.usbio2_list.usbio2_list",
                "metadata_license - MIT",
                "project_license - MIT",
                "name - usbio2-list",
                "summary - List the connected USB-IO2 units",
                "summary ja 接続されている USB-IO2 を一覧表示する",
                "description en ja en ja"]
    expected += [f"url homepage {homepage}"] if homepage else []
    expected += ["provides modalias usb:v1352p0120d*", "provides modalias usb:v1352p0121d*",
                 "provides binary usbio2-list"]
    if facts != expected:
        fail("metainfo: read as\n" + "\n".join(facts) + "\nnot as\n" + "\n".join(expected))
    # ... the same products as the udev rule beside it, which a product added to the rule alone
    # would break.
    rule_ids = []
    with open(rule, encoding="utf-8") as f:
        for line in f:
            found = re.match(r'[^#]*ATTRS\{idVendor\}=="([0-9a-fA-F]*)".*'
                             r'ATTRS\{idProduct\}=="([0-9a-fA-F|]*)"', line)
            if found:
                rule_ids += [f"usb:v{found.group(1).upper()}p{p.upper()}d*"
                             for p in found.group(2).split("|")]
    metainfo_ids = sorted(f.split()[-1] for f in facts if f.startswith("provides modalias "))
    if not rule_ids or sorted(rule_ids) != metainfo_ids:
        fail(f"metainfo's modaliases {metainfo_ids}, the udev rule's products {sorted(rule_ids)}")


def check_hardened(tool):
    """Stripped as Debian strips it, and hardened: a position-independent program, its
    relocations read-only and bound at start, the stack protector and the checked calls."""
    sections = output("readelf", "-SW", tool)
    if re.search(r" \.symtab | \.comment | \.note ", sections):
        fail(f"tool not stripped of .symtab, .comment and .note: {sections}")
    if not re.search(r"Type: *DYN", output("readelf", "-hW", tool)):
        fail("tool not position-independent")
    dynamic = output("readelf", "-dW", tool)
    if not re.search(r"FLAGS_1.*NOW.*PIE", dynamic):
        fail("tool not bound at start as a PIE: "
             + "\n".join(line for line in dynamic.splitlines() if "FLAGS" in line))
    if "GNU_RELRO" not in output("readelf", "-lW", tool):
        fail("tool without read-only relocations")
    symbols = output("readelf", "-W", "--dyn-syms", tool)
    if " __stack_chk_fail@" not in symbols:
        fail("tool without the stack protector")
    if not re.search(r" __[a-z]*_chk@", symbols):
        fail("tool without the checked calls of _FORTIFY_SOURCE")


def check_scripts(control, binary, arch):
    """postinst and postrm in each package; the preinst that refuses an ARMv6 CPU in a package
    of 32-bit ARMv7 code alone, as the binary's attributes say (Debian's armhf: the
    Tag_CPU_arch v7; arm64 and amd64 run on every CPU of theirs). Returns the Tag_CPU_arch."""
    expected = ["postinst", "postrm"]
    cpu_arch = ""
    if arch == "armhf":
        found = re.search(r"^ *Tag_CPU_arch: *(.*)$", output("readelf", "-A", binary), re.M)
        if not found:
            fail("no Tag_CPU_arch in the armhf binary")
        cpu_arch = found.group(1)
    if re.match(r"v[7-9]", cpu_arch):
        expected.insert(0, "preinst")
    for script in expected:
        path = os.path.join(control, script)
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            fail(f"no executable {script}")
        if subprocess.run(["sh", "-n", path]).returncode:
            fail(f"{script} does not parse")
    present = sorted(n for n in os.listdir(control) if re.fullmatch(r"(pre|post)(inst|rm)", n))
    if present != sorted(expected):
        fail(f"maintainer scripts: {present}, expected {expected}")
    preinst = os.path.join(control, "preinst")
    if os.path.exists(preinst):
        with open(preinst, encoding="utf-8") as f:
            text = f.read()
        if "needs ARMv7 or newer" not in text:
            fail(f"the armhf package's preinst is not the ARMv6 refusal: {text}")
    return cpu_arch, present


def main(build, source, version, maintainer, homepage=""):
    with tempfile.TemporaryDirectory() as out:
        output("cpack", "--config", f"{build}/CPackConfig.cmake", "-G", "DEB", "-B", out)
        debs = glob.glob(f"{out}/*.deb")
        if len(debs) != 1:
            fail(f"no single package in {out}: {debs}")
        deb = debs[0]
        tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], check=True,
                             capture_output=True).stdout
        with tarfile.open(fileobj=io.BytesIO(tar)) as archive:
            members = archive.getmembers()
            names = [m.name for m in members]
            if "./usr/bin/usbio2-list" not in names:
                fail("no ./usr/bin/usbio2-list in the package")
            binary = os.path.join(out, "usbio2-list")
            with open(binary, "wb") as f:
                f.write(archive.extractfile("./usr/bin/usbio2-list").read())
        arch = architecture(binary)
        if os.path.basename(deb) != f"usbio2-list_{version}_{arch}.deb":
            fail(f"file name {os.path.basename(deb)}")
        depends, needed = check_fields(deb, binary, members, version, maintainer, homepage, arch)
        files = sorted(m.name for m in members if not m.isdir())
        if files != FILES:
            fail(f"files: {files}")

        tree = os.path.join(out, "tree")
        output("dpkg-deb", "-x", deb, tree)
        doc = os.path.join(tree, "usr/share/doc/usbio2-list")
        check_copyright(os.path.join(doc, "copyright"))
        check_changelog(os.path.join(doc, "changelog.gz"), source, version, maintainer)
        metainfo = os.path.join(tree, METAINFO)
        check_metainfo(metainfo, os.path.join(tree, "usr/lib/udev/rules.d/70-usbio2.rules"),
                       homepage)
        # appstreamcli of the system the test runs on: Debian 12's here, Debian 13's (1.0.5,
        # which its lintian runs as validate-tree) in tests/systems. From 1.0 on it warns
        # url-homepage-missing for a metainfo without a home page, and lintian passes that on
        # as appstream-metadata-validation-failed: a package built without USBIO2_HOMEPAGE is
        # expected to get exactly that warning there, and nothing else (docs/releasing.md says
        # so to publishers).
        homepage_warning = lintian_warning = None
        if not homepage and int(validators.appstream_version().split(".")[0]) >= 1:
            homepage_warning = "url-homepage-missing"
            lintian_warning = "appstream-metadata-validation-failed"
        validators.appstream([metainfo], homepage_warning)
        check_hardened(os.path.join(tree, "usr/bin/usbio2-list"))

        control = os.path.join(out, "control")
        output("dpkg-deb", "-e", deb, control)
        cpu_arch, present = check_scripts(control, binary, arch)
        print(f"{os.path.basename(deb)}: Depends {depends} (takes GLIBC_{needed});"
              f" Homepage [{homepage}]; {'Tag_CPU_arch ' + cpu_arch + '; ' if cpu_arch else ''}"
              f"maintainer scripts {' '.join(present)}; {' '.join(files)}")
        validators.lintian([deb], lintian_warning)


if __name__ == "__main__":
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    main(*sys.argv[1:])
