#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The zip's two texts as packaging/windows/user_text.py makes them from their templates, for
each of the sixteen kinds of release: exe signed or not, SHA256SUMS signed or not, with the
publisher's home page or without, with the download base or without. Each must tell how to
check exactly what that release publishes (the exe's signature only when it has one,
SHA256SUMS.asc only when it is published, and always the zip against its line in SHA256SUMS),
name the home page and this version's download address exactly when they are given (and no
address at all without them), and say the same as the others everywhere else. The Japanese text must break its lines only
between words, never inside a run of katakana, a kanji compound or a Latin token, and keep
the line-start and line-end rules of Japanese typesetting.

Usage: check_user_texts.py SOURCE_DIR VERSION"""

import os
import re
import subprocess
import sys
import tempfile
import unicodedata
import unittest

from tests.data import report_text

SOURCE = VERSION = None

# The texts of a release, from scripts/release's defaults to a fully signed one.
SIGNING = [(exe, sums) for exe in (False, True) for sums in (False, True)]
# ... each without the publisher's facts, with the home page alone, the download base alone, both.
HOME = "https://example.org/usbio2-list"
BASE = "https://example.org/usbio2-list/releases/download/v{version}"
FACTS = [(home, base) for home in ("", HOME) for base in ("", BASE)]
KINDS = [signing + facts for signing in SIGNING for facts in FACTS]


def make(template, exe_signed, sums_signed, version="9.8.7", homepage="", download_url=""):
    """user_text.py run on TEMPLATE (a path, or the text of one): its status, output text and
    standard error."""
    with tempfile.TemporaryDirectory(prefix="usbio2-texts.") as folder:
        if "\n" in template:
            path = os.path.join(folder, "README.txt.in")
            with open(path, "w", encoding="utf-8") as f:
                f.write(template)
            template = path
        output = os.path.join(folder, "README.txt")
        done = subprocess.run(
            [sys.executable, os.path.join(SOURCE, "packaging", "windows", "user_text.py"),
             template, output, version, exe_signed, sums_signed, "--homepage=" + homepage,
             "--download-url=" + download_url],
            capture_output=True, text=True)
        text = None
        if done.returncode == 0:
            with open(output, "rb") as f:
                raw = f.read()
            assert raw.startswith(b"\xef\xbb\xbf"), "no byte-order mark"
            text = raw[3:].decode("utf-8").replace("\r\n", "\n")
        return done.returncode, text, done.stderr


def text_of(language, exe_signed, sums_signed, homepage, download_url):
    status, text, error = make(
        os.path.join(SOURCE, "packaging", "windows", "README.%s.txt.in" % language),
        "1" if exe_signed else "0", "1" if sums_signed else "0", VERSION, homepage,
        download_url)
    assert status == 0, error
    return text


def flat(text):
    """TEXT with every space and line break taken out, so that a phrase is found however the
    text wraps it."""
    return re.sub(r"\s+", "", text)


def width(line):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


def kind(character):
    """Which run of one word CHARACTER belongs to in Japanese text: katakana (with the long
    vowel mark), kanji (with the iteration mark), latin (any printable ASCII but the space),
    or None."""
    code = ord(character)
    if 0x30A1 <= code <= 0x30FA or character == "ー":
        return "katakana"
    if 0x4E00 <= code <= 0x9FFF or character == "々":
        return "kanji"
    if 0x21 <= code <= 0x7E:
        return "latin"
    return None


# Japanese typesetting's rules (JIS X 4051): what may not begin a line, what may not end one.
NOT_AT_LINE_START = "、。，．・：；？！ー）」』］｝〕ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮ)]},.:;?!"
NOT_AT_LINE_END = "（「『［｛〔([{"


def prose_pairs(text):
    """The pairs of consecutive lines of one paragraph or list item of TEXT, the second
    without its list indent: the line breaks a reader meets inside running text. Commands
    (indented by four), sample reports and headings' underlines are left out."""
    def prose(line):
        return (line.strip() and not line.startswith("    ") and not line.startswith("> ")
                and not line.startswith("\\\\?\\") and not line.startswith("USB-IO2の")
                and not line.startswith("USB-IO2が") and not re.fullmatch(r"[-=]+", line))
    lines = text.split("\n")
    return [(a, b.lstrip()) for a, b in zip(lines, lines[1:]) if prose(a) and prose(b)]


def japanese_break_faults(text):
    """Every line break of TEXT, as Japanese, that falls inside a word or breaks a
    line-start or line-end rule, as "LINE|NEXT LINE"."""
    faults = []
    for a, b in prose_pairs(text):
        end, start = a[-1], b[0]
        if kind(end) is not None and kind(end) == kind(start):
            faults.append(a + "|" + b)
        elif start in NOT_AT_LINE_START or end in NOT_AT_LINE_END:
            faults.append(a + "|" + b)
    return faults


class BreakRule(unittest.TestCase):
    """The rule above, on small texts of its own."""

    def test_a_break_inside_a_word_is_found(self):
        cases = ["エクスプローラーで usbio2-list.exe をダブル\nクリックしても",
                 "32 ビットのコンソール\nプログラムで", "終了ステー\nタス",
                 "デバイス\nインターフェイスの", "出力コード\nページ", "確認\n方法",
                 "ファイル usbio2-\nlist.exe", "プロダクト ID\n0x0122", "署名のあとで\n、変わって",
                 "次の (\n注)", "ファイルのハッシュ\nー", "- ほかのプログラム\n  ハブ"]
        for text in cases:
            with self.subTest(text=text):
                self.assertEqual(japanese_break_faults(text), [text.replace("\n  ", "|")
                                                               .replace("\n", "|")])

    def test_a_break_between_words_is_not(self):
        for text in ("ダブルクリック用の\nusbio2-list-pause.bat",
                     "USB-IO2 の\nHID インターフェイス", "この\nコマンドは",
                     "ボードは 2 と数え、2 行に\nなります。", "- 挿し直す、\n  つなぐなど",
                     "確かめ\nられます", "PowerShell では:\n\n    Get-FileHash",
                     "表示の例\n--------"):
            with self.subTest(text=text):
                self.assertEqual(japanese_break_faults(text), [])


class UserTexts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.texts = {(language,) + kind: text_of(language, *kind)
                     for language in ("ja", "en") for kind in KINDS}

    def test_the_exe_signature_only_when_the_exe_is_signed(self):
        shown = {"ja": ["Get-AuthenticodeSignature .\\usbio2-list.exe",
                        "[プロパティ]の[デジタル署名]タブ"],
                 "en": ["Get-AuthenticodeSignature .\\usbio2-list.exe",
                        "Properties>DigitalSignatures"]}
        unknown = {"ja": "usbio2-list.exe には発行元が表示されず (「不明な発行元」)",
                   "en": "Windows names no publisher for usbio2-list.exe (Unknown publisher)"}
        for (language, exe, sums, home, base), text in self.texts.items():
            with self.subTest(language=language, exe_signed=exe, sums_signed=sums,
                              homepage=home, download_url=base):
                for words in shown[language]:
                    self.assertEqual(flat(words) in flat(text), exe, words)
                self.assertEqual(flat(unknown[language]) in flat(text), not exe)
                self.assertIn("SmartScreen", text)  # which warns either way
                if not exe:
                    for word in ("Authenticode", "デジタル署名", "Digital Signature"):
                        self.assertNotIn(word, text)

    def test_the_sums_signature_only_when_it_is_published(self):
        shown = {"ja": ["OpenPGP 署名 SHA256SUMS.asc", "gpg --verify SHA256SUMS.asc SHA256SUMS",
                        "フィンガープリント"],
                 "en": ["OpenPGP signature SHA256SUMS.asc",
                        "gpg --verify SHA256SUMS.asc SHA256SUMS", "fingerprint"]}
        for (language, exe, sums, home, base), text in self.texts.items():
            with self.subTest(language=language, exe_signed=exe, sums_signed=sums,
                              homepage=home, download_url=base):
                for words in shown[language]:
                    self.assertEqual(flat(words) in flat(text), sums, words)
                if not sums:
                    for word in (".asc", "gpg", "OpenPGP", "signing key", "鍵"):
                        self.assertNotIn(word, text)

    def test_nothing_signed_names_no_signature_at_all(self):
        for home, base in FACTS:
            self.assertNotIn("署名", self.texts["ja", False, False, home, base])
            self.assertNotRegex(self.texts["en", False, False, home, base].lower(), r"sign")

    def test_always_the_zip_against_its_line_in_the_sums(self):
        compare = {"ja": "SHA256SUMS の zip の行にあるハッシュと同じなら",
                   "en": "must be the one on the zip's line in SHA256SUMS"}
        unsigned = {"ja": "zip が欠けずに届いたことはわかりますが、それ以上のことはわかりません",
                    "en": "A match shows that the zip arrived whole, and no more than that"}
        for (language, exe, sums, home, base), text in self.texts.items():
            with self.subTest(language=language, exe_signed=exe, sums_signed=sums,
                              homepage=home, download_url=base):
                for command in ("certutil -hashfile usbio2-list-%s-win32.zip SHA256" % VERSION,
                                "Get-FileHash .\\usbio2-list-%s-win32.zip" % VERSION,
                                "sha256sum -c --ignore-missing SHA256SUMS"):
                    self.assertIn("\n    %s\n" % command, text)
                self.assertIn(flat(compare[language]), flat(text))
                self.assertEqual(flat(unsigned[language]) in flat(text), not sums)

    def assert_alike_up_to(self, heading, groups):
        """Each group, four texts of one language: the same up to HEADING, no two alike."""
        for language, texts in groups:
            before = {text[:text.index(heading[language])] for text in texts}
            self.assertEqual(len(before), 1, language)
            self.assertEqual(len(set(texts)), 4, language + ": two kinds alike")

    def test_the_same_text_but_for_checking_the_download(self):
        self.assert_alike_up_to(
            {"ja": "ダウンロードの確認\n", "en": "Checking the download\n"},
            [(language, [self.texts[(language,) + kind + facts] for kind in SIGNING])
             for language in ("ja", "en") for facts in FACTS])

    def test_the_same_text_but_for_the_publisher_s_facts(self):
        self.assert_alike_up_to(
            {"ja": "バージョン\n----", "en": "Version\n-------"},
            [(language, [self.texts[(language,) + signing + facts] for facts in FACTS])
             for language in ("ja", "en") for signing in SIGNING])

    def test_the_home_page_exactly_when_given(self):
        newest = {"ja": "最新版は、発行元のホームページにあります:",
                  "en": "The newest version is on the publisher's home page:"}
        fingerprint = {"ja": "署名の鍵とそのフィンガープリントは、発行元のホームページに示します:",
                       "en": "The publisher states the signing key and its fingerprint on "
                             "its home page:"}
        elsewhere = {"ja": "フィンガープリントは、発行元がリリースを公開するページに示します。",
                     "en": "fingerprint on the page that publishes the release;"}
        for (language, exe, sums, home, base), text in self.texts.items():
            with self.subTest(language=language, exe_signed=exe, sums_signed=sums,
                              homepage=home, download_url=base):
                # Where the newest version is, under Version; with a signed SHA256SUMS, where
                # its key's fingerprint is; each followed by the address on a line of its own.
                self.assertEqual(flat(newest[language] + HOME) in flat(text), bool(home))
                self.assertEqual(flat(fingerprint[language] + HOME) in flat(text),
                                 bool(home) and sums)
                self.assertEqual(flat(elsewhere[language]) in flat(text), sums and not home)
                self.assertEqual(text.count("\n    %s\n" % HOME), 0 if not home else
                                 2 if sums else 1)
                if not home:
                    for words in ("home page", "ホームページ"):
                        self.assertNotIn(words, text)

    def test_the_download_address_exactly_when_given(self):
        published = {"ja": "このバージョンの zip と SHA256SUMS は、次の場所で公開されています:",
                     "en": "This version's zip and SHA256SUMS are published at:"}
        address = BASE.replace("{version}", VERSION)
        for (language, exe, sums, home, base), text in self.texts.items():
            with self.subTest(language=language, exe_signed=exe, sums_signed=sums,
                              homepage=home, download_url=base):
                self.assertEqual(flat(published[language]) in flat(text), bool(base))
                self.assertEqual(text.count("\n    %s\n" % address), 1 if base else 0)
                self.assertNotIn("{version}", text)

    def test_no_address_without_the_publisher_s_facts(self):
        for (language, exe, sums, home, base), text in self.texts.items():
            with self.subTest(language=language, exe_signed=exe, sums_signed=sums,
                              homepage=home, download_url=base):
                addresses = re.findall(r"\w+://\S*", text)
                given = (HOME, BASE.replace("{version}", VERSION))
                self.assertEqual([a for a in addresses if a not in given], [])
                if not home and not base:
                    self.assertEqual(addresses, [])
                    self.assertNotIn("example.org", text)

    def test_japanese_lines_break_between_words(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                self.assertEqual(japanese_break_faults(self.texts[("ja",) + kind]), [])

    def test_lines_fit_and_headings_are_underlined_to_their_width(self):
        for (language, exe, sums, home, base), text in self.texts.items():
            with self.subTest(language=language, exe_signed=exe, sums_signed=sums,
                              homepage=home, download_url=base):
                lines = text.split("\n")
                for line in lines:
                    if not line.startswith("\\\\?\\"):  # a sample report's path, as printed
                        self.assertLessEqual(width(line), 76, line)
                for heading, underline in zip(lines, lines[1:]):
                    if re.fullmatch(r"[-=]+", underline):
                        self.assertEqual(width(heading), len(underline), heading)

    def test_one_counter_for_units_and_the_words_of_windows(self):
        text = self.texts["ja", True, True, HOME, BASE]
        # The report, as the program prints it in a Japanese locale.
        report = report_text.count_line("windows-cp932", 2).decode("cp932").rstrip("\r\n")
        self.assertIn(report, text)
        prose = text.replace(report, "")
        self.assertNotIn("個", prose)
        self.assertIn("2 台つながっているとき", text)
        self.assertIn(flat("終了ステータスは 1 です"), flat(text))
        for old, new in (("インターフェース", "インターフェイス"), ("メモリー", "メモリ")):
            self.assertNotIn(old, text)
            self.assertIn(new, text)


class Blocks(unittest.TestCase):
    """user_text.py's blocks: kept or dropped by the facts, refused when out of place."""

    TEMPLATE = "# a header\nA\n@IF_EXE_SIGNED@\nB\n@END_IF@\n@IF_SUMS_UNSIGNED@\nC\n@END_IF@\nD\n"

    def test_kept_by_the_facts(self):
        for exe, sums, text in (("0", "0", "A\nC\nD\n"), ("1", "0", "A\nB\nC\nD\n"),
                                ("0", "1", "A\nD\n"), ("1", "1", "A\nB\nD\n")):
            with self.subTest(exe=exe, sums=sums):
                self.assertEqual(make(self.TEMPLATE, exe, sums)[:2], (0, text))

    def test_kept_by_every_fact_of_a_joined_condition(self):
        template = ("A\n@IF_SUMS_SIGNED&HOMEPAGE@\nB @USBIO2_HOMEPAGE@\n@END_IF@\n"
                    "@IF_SUMS_SIGNED&NO_HOMEPAGE@\nC\n@END_IF@\n"
                    "@IF_DOWNLOAD@\nD @USBIO2_DOWNLOAD_URL@\n@END_IF@\n@IF_NO_DOWNLOAD@\nE\n@END_IF@\n")
        for sums, home, base, text in (
                ("0", "", "", "A\nE\n"),
                ("1", "", "", "A\nC\nE\n"),
                ("0", "https://h.example", "", "A\nE\n"),
                ("1", "https://h.example", "", "A\nB https://h.example\nE\n"),
                ("0", "", "https://d.example/v{version}/", "A\nD https://d.example/v9.8.7\n")):
            with self.subTest(sums=sums, homepage=home, download_url=base):
                self.assertEqual(make(template, "0", sums, homepage=home,
                                      download_url=base)[:2], (0, text))

    def test_refused(self):
        for template, facts, status, error in (
                ("@IF_EXE_SIGNED@\n@IF_SUMS_SIGNED@\n@END_IF@\n@END_IF@\n", "11", 1,
                 "line 2: a block inside a block"),
                ("A\n@IF_EXE_SIGNED@\nB\n", "11", 1, "the block @IF_EXE_SIGNED@ has no @END_IF@"),
                ("A\n@END_IF@\n", "11", 1, "line 2: @END_IF@ without @IF_...@"),
                ("@IF_TIMESTAMPED@\nA\n@END_IF@\n", "11", 1, "no such condition: TIMESTAMPED"),
                ("A @IF_EXE_SIGNED@ B\n", "11", 1, "no value for @IF_EXE_SIGNED@"),
                ("A\n", "1N", 2, "EXE_SIGNED and SUMS_SIGNED are 1 or 0"),
                ("@IF_HOMEPAGE&SIGNED@\nA\n@END_IF@\n", "11", 1, "no such condition: SIGNED"),
                ("A @USBIO2_HOMEPAGE@\n", "11", 1, "no value for @USBIO2_HOMEPAGE@"),
                ("A @USBIO2_DOWNLOAD_URL@\n", "11", 1, "no value for @USBIO2_DOWNLOAD_URL@")):
            with self.subTest(template=template):
                done, text, stderr = make(template, facts[0], facts[1])
                self.assertEqual((done, text), (status, None))
                self.assertIn(error, stderr)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    SOURCE, VERSION = sys.argv[1:3]
    del sys.argv[1:3]
    unittest.main(verbosity=2)
