# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The labs' table readers (tests/lab/lab.py) on tables written here: columns found by the
header's names, each lab's runs, rows a lab skips, and the malformed rows that must stop a lab
with status 125 rather than drop a scenario."""

import contextlib
import io
import os
import tempfile
import unittest

from tests.lab import lab

HEADER = "name|boards|wine|linux|step|modes|uhid|nodes\n"


class Tables(unittest.TestCase):
    def table(self, text):
        f = tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8")
        self.addCleanup(os.unlink, f.name)
        f.write(text)
        f.close()
        return f.name

    def test_rows_of_each_lab(self):
        path = self.table("# a comment\n" + HEADER
                          + "a|1352:0120:S1 1352:0121:S2:2|lab:3|lab:1 root:3|"
                          + "|S1=660:root:plugdev||\n"
                          + "b||-|root:2|udev||0003:1352:0120|2 10\n")
        self.assertEqual(lab.scenarios("wine", path),
                         [lab.Scenario("a", ("1352:0120:S1", "1352:0121:S2:2"), (("lab", 3),), "",
                                       ("S1=660:root:plugdev",), (), ())])
        self.assertEqual(lab.scenarios("linux", path)[1],
                         lab.Scenario("b", (), (("root", 2),), "udev", (), ("0003:1352:0120",),
                                      (2, 10)))

    def test_columns_by_name(self):
        path = self.table("name|linux|wine|boards|step|modes|uhid|nodes\n"
                          "c|root:1|-|1352:0120:S||||\n")
        (row,) = lab.scenarios("linux", path)
        self.assertEqual((row.name, row.boards, row.runs), ("c", ("1352:0120:S",), (("root", 1),)))

    def test_malformed_rows_stop_the_lab(self):
        cases = {
            "a row short of a field": HEADER + "a||lab:0|root:0|||\n",
            "no runs for the lab": HEADER + "a||lab:0|||||\n",
            "a run without a count": HEADER + "a||lab:0|root||||\n",
            "an unknown user": HEADER + "a||lab:0|admin:1||||\n",
            "an unknown step": HEADER + "a||lab:0|root:1|reboot|||\n",
            "a node that is no number": HEADER + "a||lab:0|root:1||||hidraw2\n",
            "a column missing": "name|boards|wine|linux|step|modes|uhid\na||lab:0|root:0|||\n",
            "no row for the lab": HEADER + "a||lab:0|-||||\n",
        }
        for case, text in cases.items():
            with self.subTest(case), contextlib.redirect_stderr(io.StringIO()) as err:
                with self.assertRaises(SystemExit) as stop:
                    lab.scenarios("linux", self.table(text))
                self.assertEqual(stop.exception.code, 125)
                self.assertTrue(err.getvalue().startswith("lab: "), err.getvalue())

    def test_units_from_the_board_table(self):
        path = self.table("# c\nnote\tunit\tpid\tvid\tname\n"
                          "x\tyes\t0120\t1352\tu1\nx\tno\t0122\t1352\tn\nx\tyes\t0121\t1352\tu2\n")
        self.assertEqual(lab.units(path), ["1352:0120", "1352:0121"])
        with contextlib.redirect_stderr(io.StringIO()), self.assertRaises(SystemExit):
            lab.units(self.table("name\tvid\tpid\tunit\tnote\nn\t1352\t0122\tno\tx\n"))

    def test_the_labs_tables(self):
        # The links by place are a row of the Linux lab like any other.
        links = [s for s in lab.scenarios("linux") if s.step == "links"]
        self.assertEqual([s.name for s in links], ["udev-links-by-place"])
        self.assertEqual(links[0].runs, (("root", 2),))


if __name__ == "__main__":
    unittest.main()
