# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The Linux lab's judgments (run_lab_linux.py) on records written here, as the guest writes
them: a run that passes, then the same run with one thing wrong at a time, each of which must
fail with its own reason. The lab itself proves the records are the guest's."""

import os
import shutil
import tempfile
import unittest

from tests.data import report_text
from tests.lab.linux import run_lab_linux as runner

# Two units and a mouse, all on USB bus 1, nodes open to root alone.
NODES = ("hidraw0 1352 0120 S1 00 600 root root\n"
         "hidraw1 1352 0121 S2 00 600 root root\n"
         "hidraw2 046d c077 M 00 600 root root\n")
PATHS = "/dev/hidraw0\n/dev/hidraw1\n"
FORMS = {"ja_JP.UTF-8": "linux-utf-8", "ja_JP.EUC-JP": "linux-euc-jp", "C": "linux-c"}


def uevent_reads(*nodes):
    return "".join(f'openat(AT_FDCWD, "/sys/class/hidraw/{n}/device/uevent", O_RDONLY) = 3\n'
                   for n in nodes)


def report(form):
    return report_text.count_line(form, 2) + PATHS.encode()


def records():
    files = {"nodes": NODES, "usb": "hidraw0 1 2\nhidraw1 1 3\nhidraw2 1 4\n",
             "lsusb.1352-0120": "Bus 001 Device 002: ID 1352:0120 lab\n",
             "lsusb.1352-0121": "Bus 001 Device 003: ID 1352:0121 lab\n",
             "hidapi.root": "".join(f"{q}\t/dev/hidraw{n}\t1352\t012{n}\tS\t1\t0\trw\n"
                                    for q in ("unit", "vendor") for n in (0, 1)),
             "hidapi.root.status": "0\n", "hidapi.root.err": "",
             "strace.root.out": report("linux-utf-8"), "strace.root.status": "2\n",
             "strace.root.log": uevent_reads("hidraw0", "hidraw1", "hidraw2")}
    for locale, form in FORMS.items():
        files.update({f"tool.root.{locale}.out": report(form), f"tool.root.{locale}.err": "",
                      f"tool.root.{locale}.status": "2\n"})
    return files


def links_records():
    place = "pci-0000:00:01.0-usb-0:1:1."
    return {"log": "", "status": "done\n",
            "nodes.before": ("hidraw0 1352 0121 UNIT 00 660 root plugdev\n"
                             "hidraw1 1352 0121 UNIT 01 660 root plugdev\n"
                             "hidraw2 046d c077 MOUSE 00 600 root root\n"),
            "id_path.before": f"/dev/hidraw0 {place}0\n/dev/hidraw1 {place}1\n",
            "links.before": f"{place}0 /dev/hidraw0\n{place}1 /dev/hidraw1\n",
            "links.pulled": "",
            "nodes.after": ("hidraw0 046d c077 MOUSE 00 600 root root\n"
                            "hidraw1 1352 0121 UNIT 00 660 root plugdev\n"
                            "hidraw3 1352 0121 UNIT 01 660 root plugdev\n"),
            "id_path.after": f"/dev/hidraw1 {place}0\n/dev/hidraw3 {place}1\n",
            "links.after": f"{place}0 /dev/hidraw1\n{place}1 /dev/hidraw3\n",
            "links.gone": ""}


class Judge(unittest.TestCase):
    def write(self, files):
        directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, directory)
        for name, content in files.items():
            if content is None:
                continue
            mode = "wb" if isinstance(content, bytes) else "w"
            with open(os.path.join(directory, name), mode) as f:
                f.write(content)
        return runner.Records(directory)

    def test_report_runs(self):
        self.assertEqual(runner.judge(self.write(records()), "root", 2, (), ()), "")
        self.assertEqual(runner.judge(self.write(records()), "root", 2, (0, 1), ()), "")
        # Each case: what the table says (count, nodes, modes), what the guest recorded
        # otherwise, and the start of the failure it must give.
        euc = report("linux-euc-jp").replace(b"hidraw1", b"hidraw9")
        cases = [
            ("count off by one", (3, (), ()), {}, "the guest holds 2 USB-IO2 node(s) for root, not 3"),
            ("other node numbers", (2, (0, 2), ()), {}, "the boards got nodes"),
            ("nothing recorded", (2, (), ()), {"tool.root.C.status": None}, "nothing recorded"),
            ("modes other than udev's", (2, (), ("S1=660:root:plugdev",)), {},
             "udev left the nodes otherwise: hidraw0 of S1 is 600:root:root, not 660:root:plugdev"),
            ("a board without a node", (2, (), ("S1=600:root:root", "S2=600:root:root",
                                                "M=600:root:root", "X=600:root:root")), {},
             "udev left the nodes otherwise: no node of board X;"),
            ("another report in EUC-JP", (2, (), ()), {"tool.root.ja_JP.EUC-JP.out": euc},
             "the report under ja_JP.EUC-JP differs"),
            ("stderr written", (2, (), ()), {"tool.root.C.err": "oops\n"},
             "the tool wrote to stderr: oops"),
            ("another status", (2, (), ()), {"tool.root.ja_JP.UTF-8.status": "1\n"},
             "exit status 1 under ja_JP.UTF-8, expected 2"),
            ("another report under strace", (2, (), ()), {"strace.root.out": b"x\n"},
             "under strace, the report differs: x"),
            ("another status under strace", (2, (), ()), {"strace.root.status": "0\n"},
             "under strace, exit status 0"),
            ("a node's identity unread", (2, (), ()),
             {"strace.root.log": uevent_reads("hidraw0", "hidraw1")},
             "the trace shows no read of hidraw2's uevent"),
            ("a node opened", (2, (), ()),
             {"strace.root.log": uevent_reads("hidraw0", "hidraw1", "hidraw2")
              + 'openat(AT_FDCWD, "/dev/hidraw0", O_RDWR) = 3\n'},
             "the tool opened a hidraw node"),
            ("hidapi failed", (2, (), ()), {"hidapi.root.status": "1\n"},
             "the hidapi lister failed"),
            ("hidapi opens another", (2, (), ()),
             {"hidapi.root": records()["hidapi.root"].replace("hidraw1", "hidraw2")},
             "hidapi opens [/dev/hidraw0;/dev/hidraw2]"),
            ("hidapi enumerates one more", (2, (), ()),
             {"hidapi.root": records()["hidapi.root"] + "unit\t/dev/hidraw7\t1352\t0120\tS\t1\t0\t-\n"},
             "hidapi enumerates 3 USB-IO2 interface(s), the guest holds 2"),
            ("hidapi's vendor view", (2, (), ()),
             {"hidapi.root": records()["hidapi.root"] + "vendor\t/dev/hidraw7\t1352\t0122\tS\t1\t0\t-\n"},
             "hidapi's view of the units' vendor differs"),
            ("a unit off USB in hidapi", (2, (), ()),
             {"hidapi.root": records()["hidapi.root"] + "unit\t/dev/hidraw7\t1352\t0120\tS\t2\t0\trw\n"},
             "hidapi reports 1 USB-IO2 interface(s) off USB, expected 0"),
            ("lsusb lists another device", (2, (), ()),
             {"lsusb.1352-0121": "Bus 001 Device 003: ID 1352:0121\nBus 002 Device 009: ID 1352:0121\n"},
             "lsusb lists [001 002;001 003;002 009]"),
        ]
        for case, (count, nodes, modes), changes, failure in cases:
            with self.subTest(case):
                verdict = runner.judge(self.write({**records(), **changes}), "root", count,
                                       nodes, modes)
                self.assertTrue(verdict.startswith(failure), verdict)

    def test_nodes_closed_to_the_user(self):
        # As the lab user, only the node open to others counts; lsusb still sees both units.
        files = records()
        files["nodes"] = NODES.replace("hidraw1 1352 0121 S2 00 600", "hidraw1 1352 0121 S2 00 666")
        files["hidapi.lab"] = files.pop("hidapi.root").replace("0\trw\n", "0\t-\n").replace(
            "unit\t/dev/hidraw1\t1352\t0121\tS\t1\t0\t-", "unit\t/dev/hidraw1\t1352\t0121\tS\t1\t0\trw")
        for name in list(files):
            if ".root" in name and not name.startswith("hidapi"):
                files[name.replace(".root", ".lab")] = files.pop(name)
        one = report_text.count_line
        for locale, form in FORMS.items():
            files[f"tool.lab.{locale}.out"] = one(form, 1) + b"/dev/hidraw1\n"
            files[f"tool.lab.{locale}.status"] = "1\n"
        files["strace.lab.out"] = files["tool.lab.ja_JP.UTF-8.out"]
        files["strace.lab.status"] = "1\n"
        files["hidapi.lab.status"], files["hidapi.lab.err"] = "0\n", ""
        self.assertEqual(runner.judge(self.write(files), "lab", 1, (), ()), "")
        self.assertTrue(runner.judge(self.write(files), "lab", 2, (), ()).startswith(
            "the guest holds 1 USB-IO2 node(s) for lab, not 2"))

    def test_cross_runs(self):
        files = records()
        for arch in ("arm64",):
            files.update({f"cross.{arch}.root.ja_JP.EUC-JP.{e}": files[f"tool.root.ja_JP.EUC-JP.{e}"]
                          for e in ("out", "err", "status")})
            files.update({f"cross.{arch}.strace.root.out": files["tool.root.ja_JP.UTF-8.out"],
                          f"cross.{arch}.strace.root.status": "2\n",
                          f"cross.{arch}.strace.root.log": uevent_reads("hidraw0")})
        self.assertEqual(runner.judge_cross(self.write(files), "root", "arm64"), "")
        cases = [
            ("no run", {"cross.arm64.strace.root.status": None}, "no run recorded"),
            ("another report", {"cross.arm64.root.ja_JP.EUC-JP.out": b"x\n"},
             "cross.arm64.root.ja_JP.EUC-JP printed [x]"),
            ("another status", {"cross.arm64.strace.root.status": "1\n"},
             "cross.arm64.strace.root: status 1, the native tool's 2"),
            ("stderr", {"cross.arm64.root.ja_JP.EUC-JP.err": "qemu: oops\n"},
             "it wrote to stderr: qemu: oops"),
            ("a node opened", {"cross.arm64.strace.root.log": 'open("/dev/hidraw1", O_RDWR) = 3\n'},
             "it opened a hidraw node"),
        ]
        for case, changes, failure in cases:
            with self.subTest(case):
                verdict = runner.judge_cross(self.write({**files, **changes}), "root", "arm64")
                self.assertTrue(verdict.startswith(failure), verdict)

    def test_links_by_place(self):
        self.assertEqual(runner.judge_links(self.write(links_records()), "UNIT", 2), "")
        place = "pci-0000:00:01.0-usb-0:1:1."
        cases = [
            ("one link per interface", 3, {}, "before: the unit has 2 node(s), not 3"),
            ("never reached", 2, {"log": None}, "not recorded"),
            ("not finished", 2, {"status": None, "log": "no udev daemon\n"},
             "nothing recorded: no udev daemon"),
            ("a link missing", 2, {"links.before": f"{place}0 /dev/hidraw0\n"}, "before: links"),
            ("a link to another node", 2,
             {"links.after": f"{place}0 /dev/hidraw1\n{place}1 /dev/hidraw0\n"}, "after: links"),
            ("a name without its interface", 2,
             {"id_path.before": f"/dev/hidraw0 {place}0\n/dev/hidraw1 {place}0\n"},
             "before: no link name ends with interface 01"),
            ("a link left while pulled", 2, {"links.pulled": f"{place}0 /dev/hidraw0\n"},
             "links left with the unit pulled"),
            ("a link left at the end", 2, {"links.gone": f"{place}0 /dev/hidraw1\n"},
             "links left after the last pull"),
            ("the same nodes again", 2,
             {"nodes.after": links_records()["nodes.before"],
              "id_path.after": links_records()["id_path.before"],
              "links.after": links_records()["links.before"]},
             "the unit came back on the same nodes"),
        ]
        for case, count, changes, failure in cases:
            with self.subTest(case):
                verdict = runner.judge_links(self.write({**links_records(), **changes}), "UNIT",
                                             count)
                self.assertTrue(verdict.startswith(failure), verdict)


if __name__ == "__main__":
    unittest.main()
