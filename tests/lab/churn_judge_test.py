# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The churn's judge (churn.py judge) on records written here: it must pass the runs that keep
every rule and name each rule a run breaks, for the Linux tool's reports and the exe's."""

import contextlib
import io
import json
import tempfile
import unittest

from tests.data import report_text
from tests.lab import churn, lab

TABLE = lab.BOARDS
BOARDS = ["1352:0120:CHURN-0120", "1352:0121:CHURN-0121", "1352:0122:CHURN-0122"]
GUID = "{4d1e55b2-f16f-11cf-88cb-001111000030}"

# hidraw0: the 0120 unit from 1.0 to 5.0 (given to the user at 1.1), then the 0122 board from
# 6.0 on; hidraw1: the 0121 unit from 2.0 on, given to the user only at 9.0.
EVENTS = [
    (1.0, "node", "add", "hidraw0", "0003:1352:0120", "CHURN-0120"),
    (1.1, "node", "access", "hidraw0"),
    (2.0, "node", "add", "hidraw1", "0003:1352:0121", "CHURN-0121"),
    (5.0, "node", "remove", "hidraw0"),
    (5.0, "pull", "CHURN-0120"),
    (6.0, "node", "add", "hidraw0", "0003:1352:0122", "CHURN-0122"),
    (6.1, "node", "access", "hidraw0"),
    (9.0, "node", "access", "hidraw1"),
]


def linux_report(*paths):
    if not paths:
        return report_text.none("linux-utf-8")
    return report_text.count_line("linux-utf-8", len(paths)) + "".join(
        p + "\n" for p in paths).encode()


def wine_path(vid, pid, serial):
    return f"\\\\?\\hid#vid_{vid}&pid_{pid}&mi_00#256&{serial.lower()}&0&0#{GUID}"


def wine_report(*paths):
    if not paths:
        return report_text.none("windows-cp932")
    return report_text.count_line("windows-cp932", len(paths)) + "".join(
        p + "\r\n" for p in paths).encode("cp932")


class JudgeTest(unittest.TestCase):
    def judge(self, build, runs, events=EVENTS, traces=None):
        """The judge's status and printed lines for RUNS: (start, end, status, stdout, overran),
        with the exe's relay traces of the runs TRACES names."""
        with tempfile.TemporaryDirectory() as records:
            # The headers of a PE32 exe at 0x400000, 0x7000 bytes long, with no sections.
            header = bytearray(4096)
            header[0:2] = b"MZ"
            header[0x3C:0x40] = (0x80).to_bytes(4, "little")
            header[0x80:0x84] = b"PE\0\0"
            header[0x84:0x86] = (0x14C).to_bytes(2, "little")  # i386
            header[0x94:0x96] = (0xE0).to_bytes(2, "little")  # the optional header's size
            header[0x98:0x9A] = (0x10B).to_bytes(2, "little")  # PE32
            header[0x98 + 28:0x98 + 32] = (0x400000).to_bytes(4, "little")
            header[0x98 + 56:0x98 + 60] = (0x7000).to_bytes(4, "little")
            with open(f"{records}/exe", "wb") as f:
                f.write(header)
            with open(f"{records}/config.json", "w", encoding="utf-8") as f:
                json.dump({"build": build, "runs": len(runs), "boards": BOARDS,
                           "exe": f"{records}/exe", "run_timeout": 10}, f)
            with open(f"{records}/events.log", "w", encoding="utf-8") as f:
                for moment, *fields in events:
                    f.write("\t".join([f"{moment:.6f}", *fields]) + "\n")
            with open(f"{records}/runs.jsonl", "w", encoding="utf-8") as f:
                for index, (start, end, status, out, overran) in enumerate(runs):
                    f.write(json.dumps({"index": index, "start": start, "end": end,
                                        "status": status, "overran": overran,
                                        "stuck": "1:S:pipe_read:3" if overran else ""}) + "\n")
                    with open(f"{records}/run{index}.out", "wb") as out_file:
                        out_file.write(out)
                    with open(f"{records}/run{index}.err", "w", encoding="utf-8") as err_file:
                        err_file.write((traces or {}).get(index, ""))
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                status = churn.judge(records, TABLE)
        return status, printed.getvalue()

    def assertBroken(self, build, run, reason, events=EVENTS, trace=""):
        # A run that lists units and one that does not keep the exe's runs meaningful.
        fine = [(1.5, 1.6, 1, linux_report("/dev/hidraw0") if build == "linux"
                 else wine_report(wine_path("1352", "0120", "CHURN-0120")), False),
                (3.0, 3.1, 1, linux_report() if build == "linux" else wine_report(), False)]
        status, printed = self.judge(build, fine + [run], events, {2: trace})
        self.assertEqual(status, 1, printed)
        self.assertIn("FAIL run 2", printed)
        self.assertIn(reason, printed)
        self.assertIn("1 runs broke a rule", printed)

    def test_linux_runs_that_keep_the_rules_pass(self):
        status, printed = self.judge("linux", [
            (1.05, 1.2, 1, linux_report("/dev/hidraw0"), False),  # given to the user at 1.1
            (3.0, 3.1, 1, linux_report(), False),
            (4.9, 9.5, 2, linux_report("/dev/hidraw0", "/dev/hidraw1"), False),
        ])
        self.assertEqual(status, 0, printed)
        self.assertIn("3 runs, 1 plug and pull events, 2 runs listed units, 0 runs broke a rule",
                      printed)

    def test_linux_count_line_and_status_must_agree_with_the_paths(self):
        self.assertBroken("linux", (1.5, 1.6, 2, linux_report("/dev/hidraw0"), False),
                          "status 2 with 1 unit(s) listed, not 1")
        self.assertBroken("linux", (1.5, 1.6, 1, report_text.count_line("linux-utf-8", 2) +
                                    b"/dev/hidraw0\n", False), "the count line says 2, 1 path line(s) follow")
        self.assertBroken("linux", (1.5, 1.6, 1, b"", False), "nothing printed")
        self.assertBroken("linux", (1.5, 1.6, 1, linux_report().replace(b"\n", b"\r\n"), False),
                          "does not end with LF alone")

    def test_linux_path_twice(self):
        self.assertBroken("linux", (2.5, 2.6, 2, linux_report("/dev/hidraw0", "/dev/hidraw0"),
                                    False), "a path listed twice")

    def test_linux_path_must_be_held_by_a_unit_during_the_run(self):
        # hidraw0 after the unit's pull: the 0122 board's node.
        self.assertBroken("linux", (6.5, 7.0, 1, linux_report("/dev/hidraw0"), False),
                          "/dev/hidraw0 names no unit that held it during the run")
        # The unit's node before it was given to the user, and a node never made.
        self.assertBroken("linux", (2.5, 3.0, 1, linux_report("/dev/hidraw1"), False),
                          "/dev/hidraw1 names no unit")
        self.assertBroken("linux", (2.5, 3.0, 1, linux_report("/dev/hidraw7"), False),
                          "/dev/hidraw7 names no unit")

    def test_a_run_that_overran_or_died_breaks_the_rules(self):
        self.assertBroken("linux", (2.0, 12.0, -9, b"", True), "did not end within its time")
        self.assertBroken("linux", (2.0, 2.5, -11, b"", False), "ended by signal 11")

    def test_the_ten_seconds_leave_out_the_guests_stalls(self):
        # A stall of 6 s from 21.0: a run over it may last 16 s, and only its own 10 s count.
        stall = [(21.0, "stall", "6.000")]
        rows = [
            # (what, run, the judge's status, a line it prints)
            ("killed after 11 s, 6 of them stalled: cut short, not judged",
             (20.0, 31.0, -9, b"", True), 0, "run 0: cut short after 11.00 s, 6.00 s of them"),
            ("ended after 15 s, 6 of them stalled", (20.0, 35.0, 1, linux_report(), False), 0,
             "0 runs broke a rule"),
            ("killed after 17 s, 6 of them stalled: its own 11 s are too long",
             (20.0, 37.0, -9, b"", True), 1,
             "did not end within its time (1:S:pipe_read:3; 11.00 s of its own, 6.00 s more"),
            ("ended after 13 s with the stall before it", (28.0, 41.0, 1, linux_report(), False),
             1, "took 13.00 s, 13.00 s of them not stalled: more than 10 s"),
        ]
        for what, run, expected, line in rows:
            with self.subTest(what):
                status, printed = self.judge("linux", [run], EVENTS + stall)
                self.assertEqual(status, expected, printed)
                self.assertIn(line, printed)

    def test_wine_paths_name_the_board_by_ids_and_serial(self):
        status, printed = self.judge("wine", [
            (1.0, 2.0, 2, wine_report(wine_path("1352", "0120", "CHURN-0120"),
                                      wine_path("1352", "0121", "CHURN-0121")), False),
            (3.0, 4.0, 1, wine_report(), False),
        ])
        self.assertEqual(status, 0, printed)
        self.assertBroken("wine", (2.0, 3.0, 1, wine_report(wine_path("1352", "0122",
                                                                      "CHURN-0122")), False),
                          "names no unit")
        # A unit's IDs with the serial of another board.
        self.assertBroken("wine", (2.0, 3.0, 1, wine_report(wine_path("1352", "0121",
                                                                      "CHURN-0120")), False),
                          "names no unit")
        self.assertBroken("wine", (2.0, 3.0, 1, wine_report().replace(b"\r\n", b"\n"), False),
                          "does not end with CR LF")

    def test_wine_runs_that_never_change_prove_nothing(self):
        status, printed = self.judge("wine", [(1.0, 2.0, 1, wine_report(), False)] * 2)
        self.assertEqual(status, 1, printed)
        self.assertIn("Wine's view did not change", printed)

    def test_wine_failure_counts_apart_and_never_as_a_pass(self):
        failed = EVENTS + [(2.5, "wine", "0084:warn:hid:bus_main_thread L\"UDEV\" bus wait "
                                         "returned status 0xc0000005")]
        status, printed = self.judge("wine", [
            (1.0, 2.0, 2, wine_report(wine_path("1352", "0120", "CHURN-0120"),
                                      wine_path("1352", "0121", "CHURN-0121")), False),
            (2.1, 2.4, 1, wine_report(), False),
            (3.0, 4.0, 1, wine_report(), False),
            (4.0, 14.0, -9, b"", True),
        ], failed)
        self.assertEqual(status, 0, printed)
        self.assertIn("1 runs listed units, 0 runs broke a rule, 2 runs broken by Wine", printed)
        # Wine failed before the runs could show a change: the churn proved nothing.
        status, printed = self.judge("wine", [
            (1.0, 2.0, 2, wine_report(wine_path("1352", "0120", "CHURN-0120"),
                                      wine_path("1352", "0121", "CHURN-0121")), False),
            (3.0, 4.0, 1, wine_report(), False),
        ], failed)
        self.assertEqual(status, 1, printed)
        self.assertIn("of the 1 runs Wine left whole, 1 listed units", printed)
        # Still a rule broken when the report itself is wrong after Wine's failure.
        status, printed = self.judge("wine", [
            (1.0, 2.0, 2, wine_report(wine_path("1352", "0120", "CHURN-0120")), False),
            (3.0, 4.0, 1, wine_report(), False),
        ], failed)
        self.assertEqual(status, 1, printed)
        self.assertIn("FAIL run 0", printed)

    def test_wine_overrun_inside_a_wine_call_is_wines(self):
        start = ('0020:Call PE DLL (proc=6AEF88F0,module=6AEC0000 L"SETUPAPI.dll",'
                 'reason=PROCESS_ATTACH,res=0060FD24)\n'
                 '0020:Ret  PE DLL (proc=6AEF88F0,module=6AEC0000 L"SETUPAPI.dll",'
                 'reason=PROCESS_ATTACH,res=0060FD24) retval=1\n')
        opened = (start + '0020:Call KERNEL32.CreateFileW(0015ec0c L"\\\\?\\hid#x",c0000000) '
                  'ret=0040166f\n0020:Ret  KERNEL32.CreateFileW() retval=00000030 ret=0040166f\n')
        in_call = opened + "0020:Call hid.HidD_GetAttributes(00000030,0060fe68) ret=00401680\n"
        fine = [(1.0, 2.0, 2, wine_report(wine_path("1352", "0120", "CHURN-0120"),
                                          wine_path("1352", "0121", "CHURN-0121")), False),
                (3.0, 4.0, 1, wine_report(), False)]
        for trace, where in ((in_call, "in hid.HidD_GetAttributes"),
                             (start, "in Wine's start-up")):
            status, printed = self.judge("wine", fine + [(4.0, 14.0, -9, b"", True)], EVENTS,
                                         {2: trace})
            self.assertEqual(status, 0, printed)
            self.assertIn(f"run 2: broken by Wine (the run overran {where}", printed)
            self.assertIn("0 runs broke a rule, 1 runs broken by Wine", printed)
        # Every call returned to the exe, whose own code then ran out of time: ours.
        self.assertBroken("wine", (4.0, 14.0, -9, b"", True), "did not end within its time",
                          trace=opened)


if __name__ == "__main__":
    unittest.main()
