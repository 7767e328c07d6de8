#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Checks the winget and Scoop manifests written for a zip, offline: each file against its
upstream schema (tests/data/schemas/, with the format checker), the winget files with yamllint
(tests/download/winget.yamllint), and what no schema can say: the hash is the zip's, the nested
path and the alias name the exe in the zip, every version is the build's, the URLs are the zip
under the download base (Scoop's autoupdate too, with the hash found in a SHA256SUMS as Scoop
reads it), the publisher and home page are the given ones, and each description is the first
paragraph of the zip's README in its language.

Usage: check_manifests.py FOLDER ZIP VERSION PUBLISHER HOMEPAGE DOWNLOAD_BASE
(FOLDER holds winget/ and scoop/.) Prints one line for each fault; exit status 1 if any."""

import hashlib
import json
import os
import re
import subprocess
import sys
import zipfile

import jsonschema
import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMAS = os.path.join(HERE, "..", "data", "schemas")
YAMLLINT_CONFIG = os.path.join(HERE, "winget.yamllint")


def squeezed(text):
    return re.sub(r"\s+", "", text)


def readme_paragraph(text):
    """The first paragraph under the title's underline, as the README has it."""
    lines = text.lstrip("\ufeff").replace("\r\n", "\n").split("\n")
    start = next(i for i, line in enumerate(lines) if re.fullmatch(r"=+", line)) + 1
    paragraph = "\n".join(lines[start:]).strip("\n").split("\n\n")[0]
    return paragraph


def schema(path):
    with open(os.path.join(SCHEMAS, path), encoding="utf-8") as f:
        return json.load(f)


def validator(document_schema):
    checker = jsonschema.FormatChecker()
    # jsonschema checks "uri" only with a URI parser (Debian's python3-rfc3987); in a Python
    # without one the format would pass anything, so it gets RFC 3986's outline at least: a
    # scheme, then no white space or control character.
    if "uri" not in checker.checkers:
        checker.checks("uri")(
            lambda value: not isinstance(value, str)
            or re.fullmatch(r"[A-Za-z][A-Za-z0-9+.-]*:[^\s\x00-\x1f\x7f]+", value) is not None)
    return jsonschema.Draft7Validator(document_schema, format_checker=checker)


class Check:
    def __init__(self, folder, zip_path, version, publisher, homepage, base):
        self.folder, self.version = folder, version
        self.publisher, self.homepage, self.base = publisher, homepage, base
        self.faults = []
        with open(zip_path, "rb") as f:
            self.sha256 = hashlib.sha256(f.read()).hexdigest()
        self.zip_name = os.path.basename(zip_path)
        with zipfile.ZipFile(zip_path) as z:
            self.entries = z.namelist()
            self.folder_in_zip = self.entries[0].split("/")[0]
            self.readme = {lang: readme_paragraph(
                z.read("%s/README.%s.txt" % (self.folder_in_zip, lang)).decode("utf-8"))
                for lang in ("en", "ja")}
            self.licence = z.read(self.folder_in_zip + "/LICENSE.txt").decode("ascii")
        self.url = base.replace("{version}", version).rstrip("/") + "/" + self.zip_name
        self.identifier = publisher.replace(" ", "") + ".usbio2-list"

    def fault(self, where, message):
        self.faults.append("%s: %s" % (where, message))

    def equal(self, where, field, found, expected):
        if found != expected:
            self.fault(where, "%s is %r, not %r" % (field, found, expected))

    def run(self):
        winget = os.path.join("winget", "manifests", self.identifier[0].lower(),
                              self.publisher.replace(" ", ""), "usbio2-list", self.version)
        kinds = {
            self.identifier + ".yaml": "version",
            self.identifier + ".installer.yaml": "installer",
            self.identifier + ".locale.en-US.yaml": "defaultLocale",
            self.identifier + ".locale.ja-JP.yaml": "locale",
        }
        expected = {os.path.join(winget, name) for name in kinds}
        expected.add(os.path.join("scoop", "usbio2-list.json"))
        found = set()
        for root, _, names in os.walk(self.folder):
            found |= {os.path.relpath(os.path.join(root, n), self.folder) for n in names}
        for path in sorted(found - expected):
            self.fault(path, "not an expected manifest")
        for path in sorted(expected - found):
            self.fault(path, "missing")
        for name, kind in kinds.items():
            path = os.path.join(winget, name)
            if path in found:
                self.winget_file(path, kind)
        scoop = os.path.join("scoop", "usbio2-list.json")
        if scoop in found:
            self.scoop(scoop)
        yaml_files = sorted(os.path.join(self.folder, p) for p in found if p.endswith(".yaml"))
        if yaml_files:
            self.yamllint(yaml_files)
        return self.faults

    def yamllint(self, paths):
        done = subprocess.run(["yamllint", "-s", "-f", "parsable", "-c", YAMLLINT_CONFIG]
                              + paths, capture_output=True, text=True)
        for line in done.stdout.splitlines():
            self.fault(os.path.relpath(line.split(":", 1)[0], self.folder),
                       "yamllint: " + line.split(":", 1)[1])
        if done.returncode != 0 and not done.stdout:
            self.fault("yamllint", done.stderr.strip())

    def winget_file(self, path, kind):
        with open(os.path.join(self.folder, path), encoding="utf-8") as f:
            text = f.read()
        document_schema = schema("winget-1.12.0/manifest.%s.1.12.0.json" % kind)
        first = text.split("\n", 1)[0]
        self.equal(path, "the first line", first,
                   "# yaml-language-server: $schema=" + document_schema["$id"])
        manifest = yaml.safe_load(text)
        for error in validator(document_schema).iter_errors(manifest):
            self.fault(path, "schema: %s at %s" % (error.message, "/".join(map(str, error.path))))
        self.equal(path, "PackageIdentifier", manifest.get("PackageIdentifier"), self.identifier)
        self.equal(path, "PackageVersion", manifest.get("PackageVersion"), self.version)
        self.equal(path, "ManifestType", manifest.get("ManifestType"), kind)
        self.equal(path, "ManifestVersion", manifest.get("ManifestVersion"), "1.12.0")
        getattr(self, "winget_" + kind.lower())(path, manifest)

    def winget_version(self, path, manifest):
        self.equal(path, "DefaultLocale", manifest.get("DefaultLocale"), "en-US")

    def winget_defaultlocale(self, path, manifest):
        self.locale(path, manifest, "en-US", "en")

    def winget_locale(self, path, manifest):
        self.locale(path, manifest, "ja-JP", "ja")

    def locale(self, path, manifest, tag, language):
        self.equal(path, "PackageLocale", manifest.get("PackageLocale"), tag)
        self.equal(path, "Publisher", manifest.get("Publisher"), self.publisher)
        self.equal(path, "PackageName", manifest.get("PackageName"), "usbio2-list")
        self.equal(path, "PackageUrl", manifest.get("PackageUrl"), self.homepage)
        self.licence_named(path, manifest.get("License"))
        readme = "README.%s.txt" % language
        paragraph = squeezed(self.readme[language])
        if squeezed(str(manifest.get("Description"))) != paragraph:
            self.fault(path, "Description is not the first paragraph of %s" % readme)
        short = str(manifest.get("ShortDescription"))
        one_sentence = short[-1:] in (".", "。") and not re.search(r"\.\s|。", short[:-1])
        if not (one_sentence and paragraph.startswith(squeezed(short))):
            self.fault(path, "ShortDescription is not the first sentence of %s" % readme)

    def licence_named(self, path, licence):
        self.equal(path, "License", licence, "MIT")
        if not self.licence.startswith("MIT License"):
            self.fault(path, "the zip's LICENSE.txt is not the MIT licence")

    def exe_in_zip(self, path, field, relative):
        if relative not in self.entries:
            self.fault(path, "%s names no file in the zip: %s" % (field, relative))
            return False
        return True

    def winget_installer(self, path, manifest):
        installers = manifest.get("Installers") or []
        if len(installers) != 1:
            self.fault(path, "not one installer: %d" % len(installers))
            return
        installer = installers[0]
        self.equal(path, "Architecture", installer.get("Architecture"), "x86")
        self.equal(path, "InstallerType", installer.get("InstallerType"), "zip")
        self.equal(path, "NestedInstallerType", installer.get("NestedInstallerType"), "portable")
        if installer.get("InstallerUrl") != self.url:
            self.fault(path, "InstallerUrl is not the zip under the download base: %s"
                       % installer.get("InstallerUrl"))
        if str(installer.get("InstallerSha256")).lower() != self.sha256:
            self.fault(path, "InstallerSha256 is not the zip's SHA-256")
        nested = installer.get("NestedInstallerFiles") or []
        if len(nested) != 1:
            self.fault(path, "not one nested installer file: %d" % len(nested))
            return
        relative = str(nested[0].get("RelativeFilePath")).replace("\\", "/")
        alias = nested[0].get("PortableCommandAlias")
        if self.exe_in_zip(path, "RelativeFilePath", relative):
            # The alias is the command users type; winget links it to that file.
            if "%s/%s.exe" % (os.path.dirname(relative), alias) != relative:
                self.fault(path, "PortableCommandAlias %s names no file in the zip" % alias)
        self.equal(path, "PortableCommandAlias", alias, "usbio2-list")

    def scoop(self, path):
        with open(os.path.join(self.folder, path), encoding="utf-8") as f:
            app = json.load(f)
        for error in validator(schema("scoop/schema.json")).iter_errors(app):
            self.fault(path, "schema: %s at %s" % (error.message, "/".join(map(str, error.path))))
        self.equal(path, "version", app.get("version"), self.version.replace("~", "-"))
        self.equal(path, "homepage", app.get("homepage"), self.homepage)
        self.licence_named(path, app.get("license"))
        description = squeezed(str(app.get("description")))
        if not (description and squeezed(self.readme["en"]).startswith(description)):
            self.fault(path, "description is not the start of README.en.txt's first paragraph")
        if app.get("url") != self.url:
            self.fault(path, "url is not the zip under the download base: %s" % app.get("url"))
        if app.get("hash") != self.sha256:
            self.fault(path, "hash is not the zip's SHA-256")
        extract_dir = app.get("extract_dir")
        if any(not e.startswith("%s/" % extract_dir) for e in self.entries):
            self.fault(path, "extract_dir is not the zip's one folder: %s" % extract_dir)
        else:
            self.exe_in_zip(path, "bin", "%s/%s" % (extract_dir, app.get("bin")))
        self.checkver(path, app.get("checkver") or {})
        self.autoupdate(path, app.get("autoupdate") or {})

    def checkver(self, path, checkver):
        self.equal(path, "checkver.url", checkver.get("url"), self.homepage)
        # A home page that links a newer release's zip.
        page = '<a href="%s">' % self.base.replace("{version}", "9.8.7").rstrip("/")
        page += "/" + self.zip_name.replace(self.version, "9.8.7")
        match = re.search(checkver.get("regex", "(?!)"), page)
        if not match or match.group(1) != "9.8.7":
            self.fault(path, "checkver.regex does not find 9.8.7 in %s" % page)

    def autoupdate(self, path, autoupdate):
        # For a newer release, as Scoop fills in $version.
        newer = self.zip_name.replace(self.version, "9.8.7")
        url = self.base.replace("{version}", "9.8.7").rstrip("/") + "/" + newer
        if str(autoupdate.get("url")).replace("$version", "9.8.7") != url:
            self.fault(path, "autoupdate.url is not the download base's zip with $version: %s"
                       % autoupdate.get("url"))
        self.equal(path, "autoupdate.extract_dir for 9.8.7",
                   str(autoupdate.get("extract_dir")).replace("$version", "9.8.7"),
                   self.folder_in_zip.replace(self.version, "9.8.7"))
        hash_extraction = autoupdate.get("hash") or {}
        self.equal(path, "autoupdate.hash.url", hash_extraction.get("url"),
                   "$baseurl/SHA256SUMS")
        # As Scoop reads it: $sha256 a 64-digit group, $basename the zip's name, escaped.
        sums = "%s  BUILDINFO.txt\n%s  %s\n%s  %s.sig\n" % (
            "0" * 64, self.sha256, self.zip_name, "1" * 64, self.zip_name)
        regex = str(hash_extraction.get("regex", "(?!)"))
        regex = regex.replace("$sha256", "([a-fA-F0-9]{64})")
        regex = regex.replace("$basename", re.escape(self.zip_name))
        match = re.search(regex, sums)
        if not match or match.group(1) != self.sha256:
            self.fault(path, "autoupdate.hash.regex does not find the zip's line in SHA256SUMS")


def check(*arguments):
    return Check(*arguments).run()


if __name__ == "__main__":
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    faults = check(*sys.argv[1:])
    for line in faults:
        print(line)
    sys.exit(1 if faults else 0)
