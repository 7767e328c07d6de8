# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The hand-written report files against each other: every form holds the UTF-8 form's
message in its own encoding ("?" for a character the encoding lacks), one line with the form's
line end, and a count file "{count}" exactly once; and the reader's answers.

Usage: python3 -m unittest tests.data.report_text_test"""

import unittest

from tests.data import report_text

UTF8 = "linux-utf-8"


class Forms(unittest.TestCase):

    def test_every_form_holds_the_same_line(self):
        for message in ("none", "count"):
            typed = report_text._read(message, UTF8).decode("utf-8").rstrip("\n")
            for platform, (codec, line_end) in report_text.PLATFORMS.items():
                with self.subTest(message=message, platform=platform):
                    data = report_text._read(message, platform)
                    self.assertEqual(data, (typed + line_end).encode(codec, "replace"))
                    text = data.decode(codec)
                    self.assertTrue(text.endswith(line_end))
                    self.assertNotIn("\n", text[:-1])
                    self.assertNotIn("\r", text[:-len(line_end)])

    def test_the_count_goes_where_the_placeholder_stands(self):
        for platform, (codec, _) in report_text.PLATFORMS.items():
            template = report_text._read("count", platform).decode(codec)
            for n in (0, 2, 100):
                with self.subTest(platform=platform, n=n):
                    line = report_text.count_line(platform, n).decode(codec)
                    self.assertEqual(line, template.replace("{count}", str(n)))
                    self.assertNotIn("{count}", line)

    def test_an_unknown_form_is_refused(self):
        for call in (lambda: report_text.none("windows-utf-8"),
                     lambda: report_text.count_line("linux", 1)):
            with self.assertRaises(ValueError):
                call()


if __name__ == "__main__":
    unittest.main()
