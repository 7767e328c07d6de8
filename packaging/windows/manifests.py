#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Writes the manifests through which Windows users install the zip with their package
managers: winget's multi-file manifest (version, en-US default locale, ja-JP locale, installer;
manifest version 1.12.0) in the folder layout of winget's community repository, and an app
manifest for a Scoop bucket of the publisher's own.

The descriptions come from the zip itself: the first paragraph of README.en.txt and of
README.ja.txt is each locale's Description, its first sentence the ShortDescription (and
Scoop's description, in English). The same zip, version and facts give the same bytes: no
time, keys in a fixed order.

Usage:
  manifests.py write --zip ZIP --version VERSION --publisher NAME --homepage URL
                     --download-url BASE --output DIR
      DIR/winget/manifests/<p>/<Publisher>/usbio2-list/<VERSION>/*.yaml and
      DIR/scoop/usbio2-list.json; BASE holds {version} where the version goes, and the zip is
      BASE/<the zip's name>.
Exit status: 0 done, 1 the zip is not as expected, 2 a wrong call or a fact refused."""

import hashlib
import json
import os
import re
import sys
import zipfile

import yaml

NAME = "usbio2-list"
MANIFEST_VERSION = "1.12.0"
SCHEMA_URL = "https://aka.ms/winget-manifest.%s.1.12.0.schema.json"

# winget's identifier is Publisher.Name; each part is 1 to 32 characters without dots,
# white space, control characters or any of \ / : * ? " < > |. The publisher's name without its
# spaces must make 2 to 32 of them (and no DEL or C1 control either), as cmake/publisher.cmake
# and scripts/release require of it.
IDENTIFIER_PART = re.compile(r'^[^.\s\\/:*?"<>|\x00-\x1f\x7f-\x9f]{2,32}$')


class Refused(Exception):
    pass


def identifier_part(publisher):
    """The publisher's part of winget's identifier: its name without the spaces."""
    part = publisher.replace(" ", "")
    if not IDENTIFIER_PART.match(part):
        raise Refused(
            "--publisher: cannot form winget's identifier PUBLISHER.%s from \"%s\": 2 to 32 "
            'characters besides spaces, none of . \\ / : * ? " < > | or control characters'
            % (NAME, publisher))
    return part


def check_facts(publisher, homepage, download_url):
    for option, url in (("--homepage", homepage), ("--download-url", download_url)):
        if not re.match(r"^https://[^\s/]", url) or re.search(r"[\s\x00-\x1f]", url):
            raise Refused("%s: not an https URL: %s" % (option, url))
    if "{version}" not in download_url:
        raise Refused("--download-url has no {version}: %s" % download_url)
    return identifier_part(publisher)


def first_paragraph(text):
    """The paragraph under a README's title (the name and its underline), in one line."""
    lines = text.lstrip("\ufeff").replace("\r\n", "\n").split("\n")
    while lines and not re.fullmatch(r"=+", lines[0].strip()):
        lines.pop(0)
    lines = lines[1:]
    while lines and not lines[0].strip():
        lines.pop(0)
    paragraph = []
    for line in lines:
        if not line.strip():
            break
        paragraph.append(line.strip())
    joined = ""
    for line in paragraph:
        # English and Japanese alike: a line break between two words is a space, one inside
        # Japanese text (or after its punctuation) is nothing.
        if joined and (joined[-1].isascii() or line[0].isascii()) and joined[-1] not in "、。":
            joined += " "
        joined += line
    return joined


def first_sentence(paragraph):
    match = re.match(r"^(.+?(?:\.(?=\s)|。))", paragraph)
    return match.group(1) if match else paragraph


class Download:
    """What the manifests say of the zip: its name, hash, one folder and the exe in it."""

    def __init__(self, path):
        self.name = os.path.basename(path)
        with open(path, "rb") as f:
            self.sha256 = hashlib.sha256(f.read()).hexdigest()
        with zipfile.ZipFile(path) as z:
            names = z.namelist()
            folders = {n.split("/", 1)[0] for n in names}
            if len(folders) != 1 or any("/" not in n for n in names):
                raise ValueError("%s: not one folder: %s" % (path, sorted(folders)))
            self.folder = folders.pop()
            exe = "%s/%s.exe" % (self.folder, NAME)
            if exe not in names:
                raise ValueError("%s: no %s" % (path, exe))
            self.exe = exe
            self.texts = {}
            for language in ("en", "ja"):
                text = z.read("%s/README.%s.txt" % (self.folder, language)).decode("utf-8")
                self.texts[language] = first_paragraph(text)


def yaml_file(manifest_type, fields):
    body = yaml.safe_dump(fields, sort_keys=False, allow_unicode=True, width=1 << 20,
                          default_flow_style=False)
    # The schema's own $id, as winget's tools look it up.
    return "# yaml-language-server: $schema=%s\n%s" % (SCHEMA_URL % manifest_type.lower(), body)


def winget(download, version, publisher, homepage, url):
    identifier = "%s.%s" % (identifier_part(publisher), NAME)
    head = {"PackageIdentifier": identifier, "PackageVersion": version}
    tail = {"ManifestVersion": MANIFEST_VERSION}

    def locale(tag, language, manifest_type):
        paragraph = download.texts[language]
        return dict(head, PackageLocale=tag, Publisher=publisher, PackageName=NAME,
                    PackageUrl=homepage, License="MIT",
                    ShortDescription=first_sentence(paragraph), Description=paragraph,
                    ManifestType=manifest_type, **tail)

    files = {
        identifier + ".yaml": yaml_file("version", dict(
            head, DefaultLocale="en-US", ManifestType="version", **tail)),
        identifier + ".locale.en-US.yaml": yaml_file(
            "defaultLocale", locale("en-US", "en", "defaultLocale")),
        identifier + ".locale.ja-JP.yaml": yaml_file("locale", locale("ja-JP", "ja", "locale")),
        identifier + ".installer.yaml": yaml_file("installer", dict(head, Installers=[{
            "Architecture": "x86",
            "InstallerType": "zip",
            "NestedInstallerType": "portable",
            "NestedInstallerFiles": [{
                "RelativeFilePath": download.exe.replace("/", "\\"),
                "PortableCommandAlias": NAME,
            }],
            "InstallerUrl": url,
            "InstallerSha256": download.sha256.upper(),
        }], ManifestType="installer", **tail)),
    }
    folder = os.path.join("manifests", identifier[0].lower(), identifier_part(publisher), NAME,
                          version)
    return {os.path.join(folder, name): text for name, text in files.items()}


def scoop(download, version, homepage, base):
    template = "%s/%s" % (base.replace("{version}", "$version"),
                          download.name.replace(version, "$version"))
    manifest = {
        # Scoop's version takes no "~": a pre-release build's X.Y.Z~dev reads X.Y.Z-dev.
        "version": version.replace("~", "-"),
        "description": first_sentence(download.texts["en"]),
        "homepage": homepage,
        "license": "MIT",
        "url": "%s/%s" % (base.replace("{version}", version), download.name),
        "hash": download.sha256,
        "extract_dir": download.folder,
        "bin": download.exe.split("/", 1)[1],
        # The home page names the newest zip before any older one.
        "checkver": {
            "url": homepage,
            "regex": NAME + r"-([\d.]+)-win32\.zip",
        },
        "autoupdate": {
            "url": template,
            "extract_dir": download.folder.replace(version, "$version"),
            "hash": {"url": "$baseurl/SHA256SUMS", "regex": "$sha256\\s+$basename"},
        },
    }
    return {NAME + ".json": json.dumps(manifest, indent=4, ensure_ascii=False) + "\n"}


def write(zip_path, version, publisher, homepage, base, output):
    check_facts(publisher, homepage, base)
    base = base.rstrip("/")
    download = Download(zip_path)
    if download.name != "%s-%s-win32.zip" % (NAME, version):
        raise ValueError("%s: not the zip of version %s" % (zip_path, version))
    url = "%s/%s" % (base.replace("{version}", version), download.name)
    files = {os.path.join("winget", k): v
             for k, v in winget(download, version, publisher, homepage, url).items()}
    files.update({os.path.join("scoop", k): v
                  for k, v in scoop(download, version, homepage, base).items()})
    for name, text in sorted(files.items()):
        path = os.path.join(output, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


def main(argv):
    options = {"--zip": None, "--version": None, "--publisher": None, "--homepage": None,
               "--download-url": None, "--output": None}
    if not argv or argv[0] != "write" or len(argv) != 1 + 2 * len(options):
        print(__doc__, file=sys.stderr)
        return 2
    for option, value in zip(argv[1::2], argv[2::2]):
        if option not in options or options[option] is not None:
            print(__doc__, file=sys.stderr)
            return 2
        options[option] = value
    try:
        write(options["--zip"], options["--version"], options["--publisher"],
              options["--homepage"], options["--download-url"], options["--output"])
    except Refused as refused:
        print("manifests: %s" % refused, file=sys.stderr)
        return 2
    except (OSError, ValueError, KeyError, zipfile.BadZipFile) as error:
        print("manifests: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
