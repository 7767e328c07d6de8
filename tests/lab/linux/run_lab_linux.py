# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The Linux tool in the real-device lab: one throw-away guest (guest.run) runs every scenario
over real USB HID devices (configfs gadgets on dummy_hcd, bound by the kernel's usbhid) or over
virtual ones (uhid); each is judged here against the devices made, hidapi's hid_enumerate,
lsusb and a trace of the tool's opens. The last scenarios run a real udev daemon with the
Debian package of BUILD_DIR installed, the package's links by place, then the package purged.

    python3 -m tests.lab.linux.run_lab_linux TOOL HIDAPI_LISTER UHID_DEVICES BUILD_DIR
                                             [ARCH=CROSS_TOOL...]

Each CROSS_TOOL, the tool cross-built for ARCH (arm64, armhf), runs through qemu-user in the
same guest over the scenarios the Wine lab also runs, and must print what the native tool
prints, with its status, opening no device node.
Prints one PASS or FAIL line per scenario; exits non-zero on any failure, and with 125 when
the guest cannot be prepared or does not run to its end (within USBIO2_LAB_GUEST_TIMEOUT
seconds when set).
"""

import difflib
import glob
import os
import re
import shutil
import subprocess
import sys

from tests.data import report_text
from tests.lab import lab

HERE = os.path.dirname(os.path.abspath(__file__))
LOCALES = ("ja_JP.UTF-8", "ja_JP.EUC-JP", "C")
PACKAGES = ("qemu-system-x86", "busybox-static", "cpio", "usbutils", "libhidapi-hidraw0", "strace")
# ARCH: (the cross toolchain's triplet, its qemu-user)
EMULATORS = {"arm64": ("aarch64-linux-gnu", "qemu-aarch64-static"),
             "armhf": ("arm-linux-gnueabihf", "qemu-arm-static")}
OPENS_HIDRAW = re.compile(r'open(at)?\(.*"[^"]*/dev/hidraw')


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def oneline_of(path):
    return lab.oneline(read(path).rstrip("\n"))


def status_of(path):
    """A recorded exit status, None when there is none."""
    text = read(path).strip()
    return int(text) if re.fullmatch(r"-?[0-9]+", text) else None


def lines_of(path):
    return [line.split() for line in read(path).splitlines()]


def tool_status(count):
    return 1 if count == 0 else count


def hidraw_opens(log):
    return [line for line in log.splitlines() if OPENS_HIDRAW.search(line)]


# Each locale's form of the report (tests/data/report).
REPORT_FORMS = {"ja_JP.UTF-8": "linux-utf-8", "ja_JP.EUC-JP": "linux-euc-jp", "C": "linux-c"}


def expected_report(locale, count, paths):
    """The exact bytes the tool must print under LOCALE for COUNT interfaces at PATHS."""
    form = REPORT_FORMS[locale]
    heading = report_text.none(form) if count == 0 else report_text.count_line(form, count)
    return heading + "".join(p + "\n" for p in paths).encode("ascii")


class Records:
    """What the guest recorded for one scenario in DIR, read as the judgments need it."""

    def __init__(self, directory):
        self.dir = directory
        # guest/boards' list: NODE VID PID SERIAL INTERFACE MODE OWNER GROUP
        self.nodes = [(f + [""] * 8)[:8] for f in lines_of(self.path("nodes"))]

    def path(self, name):
        return os.path.join(self.dir, name)

    def live_pads(self):
        """(NODE, BUS, VID, PID) of the uhid devices that remain, from uhid_devices' log."""
        live = {}
        for fields in lines_of(self.path("pads.log")):
            if fields[0] == "gone" and len(fields) > 1:
                live.pop(fields[1], None)
            elif fields[0].startswith("hidraw"):
                live[fields[0]] = fields[1] if len(fields) > 1 else ""
        return [(node, *(identity.split(":") + ["", "", ""])[:3])
                for node, identity in live.items()]

    def pads(self, where):
        return [node for node, bus, vid, pid in self.live_pads() if where(bus, vid, pid)]

    def expected_nodes(self, who):
        """The nodes the tool must list, numerically: every interface of a USB-IO2 board (from
        the USB device's own IDs in sysfs) whose node WHO may open for reading and writing (by
        its mode, owner root, and group), and every uhid device with a USB-IO2 identity on USB
        (root only may open those)."""
        def rw(digit):
            return digit in ("6", "7")
        found = [node for node, vid, pid, _, _, mode, _, group in self.nodes
                 if lab.is_unit(vid, pid)
                 and (who == "root" or rw(mode[-1:])
                      or (who == "plugdev" and group == "plugdev" and rw(mode[-2:-1])))]
        if who == "root":
            found += self.pads(usb_io2_on_usb)
        numbers = sorted(int(node.removeprefix("hidraw")) for node in found)
        return [f"/dev/hidraw{n}" for n in numbers]

    def devices_behind(self, paths):
        """"BUS DEVICE" of the USB devices behind the given nodes, from the guest's sysfs."""
        usb = {f[0]: f for f in lines_of(self.path("usb")) if len(f) >= 3}
        behind = set()
        for path in paths:
            fields = usb.get(path.removeprefix("/dev/"))
            if fields:
                behind.add(f"{number(fields[1]):03d} {number(fields[2]):03d}")
        return behind

    def lsusb_devices(self):
        """"BUS DEVICE" of every USB device lsusb lists for the USB-IO2 identities."""
        found = set()
        for path in glob.glob(self.path("lsusb.*")):
            for fields in lines_of(path):
                if fields[0] == "Bus" and len(fields) >= 4:
                    found.add(f"{fields[1]} {fields[3].replace(':', '', 1)}")
        return sorted(found)


def number(text):
    match = re.match(r"[0-9]+", text)
    return int(match.group()) if match else 0


def usb_io2_on_usb(bus, vid, pid):
    return bus == "0003" and lab.is_unit(vid, pid)


def usb_io2_elsewhere(bus, vid, pid):
    return bus in ("0005", "0018", "001c") and lab.is_unit(vid, pid)


def unit_vendor_on_usb(bus, vid, _):
    return bus == "0003" and lab.is_unit_vendor(vid)


def hidapi_rows(path):
    return [(f + [""] * 8)[:8] for f in (line.split("\t") for line in read(path).splitlines())]


def bus_is(field, values):
    """hidapi's bus field compared as awk compares a field with a number."""
    try:
        return float(field) in values
    except ValueError:
        return False


def hidapi_paths(path, query, only_open=False):
    """hidapi's paths on USB for one query (unit or vendor), optionally only those it could
    open. hidapi's bus 1 is USB; 0 is a device on the USB bus type with no USB device behind
    it (a uhid one); 2, 3 and 4 are Bluetooth, I2C and SPI."""
    return [f[1] for f in hidapi_rows(path)
            if f[0] == query and bus_is(f[5], (0, 1)) and (not only_open or f[7] == "rw")]


def hidapi_elsewhere(path):
    """How many USB-IO2 interfaces hidapi reports on buses other than USB."""
    return sum(1 for f in hidapi_rows(path) if f[0] == "unit" and not bus_is(f[5], (0, 1)))


def check_modes(records, modes):
    """What differs between the boards' nodes and MODES (SERIAL=MODE:OWNER:GROUP words, which
    must name every board), nothing when they agree."""
    wants = [word.partition("=") for word in modes]
    differ = []
    for serial, _, _ in wants:
        if not any(row[3] == serial for row in records.nodes):
            differ.append(f"no node of board {serial};")
    for node, _, _, serial, _, mode, owner, group in records.nodes:
        got = f"{mode}:{owner}:{group}"
        want = "\n".join(value for name, _, value in wants if name == serial)
        if got != want:
            differ.append(f"{node} of {serial} is {got}, not {want or 'unstated'};")
    return "\n".join(differ)


def check_trace(records, who, report, status):
    """What is wrong with WHO's run under strace, nothing when it printed REPORT with STATUS,
    the trace shows the walk reading the identity of every USB hidraw node and no /dev/hidraw
    node was opened."""
    out = records.path(f"strace.{who}")
    printed = read(out + ".out")
    if read_bytes(out + ".out") != report:
        return "under strace, the report differs: " + lab.oneline(printed.rstrip("\n"))
    if status_of(out + ".status") != status:
        return f"under strace, exit status {read(out + '.status').strip()}"
    log = read(out + ".log")
    for node in [row[0] for row in records.nodes]:
        uevent = r'open(at)?\(.*"/sys/class/hidraw/' + re.escape(node) + '/device/uevent"'
        if not re.search(uevent, log):
            head = (read_bytes(out + ".log") or b"")[:300].decode("utf-8", "replace")
            return (f"the trace shows no read of {node}'s uevent: "
                    + lab.oneline(head.rstrip("\n")))
    opened = hidraw_opens(log)
    if opened:
        return "the tool opened a hidraw node: " + ";".join(opened)
    return ""


def od_diff(expected, printed):
    def od(data):
        return subprocess.run(["od", "-c"], input=data, capture_output=True,
                              check=False).stdout.decode("ascii", "replace").splitlines()
    return "\n".join("    " + line for line in
                     difflib.unified_diff(od(expected), od(printed), "expected", "printed",
                                          lineterm=""))


def judge(records, who, count, nodes, modes):
    """Nothing when WHO's run passed, else what differed."""
    if not read(records.path(f"tool.{who}.C.status")):
        return ("nothing recorded: the step or the boards failed: "
                + oneline_of(records.path("step.log")))
    if modes:
        differ = check_modes(records, modes)
        if differ:
            return f"udev left the nodes otherwise: {differ}"
    paths = records.expected_nodes(who)
    if len(paths) != count:
        return (f"the guest holds {len(paths)} USB-IO2 node(s) for {who}, not {count}: "
                + oneline_of(records.path("nodes")))
    if nodes and [p.removeprefix("/dev/hidraw") for p in paths] != [str(n) for n in nodes]:
        return (f"the boards got nodes [{';'.join(paths)}], "
                f"not hidraw [{' '.join(map(str, nodes))}]")

    status = tool_status(count)
    for locale in LOCALES:
        out = records.path(f"tool.{who}.{locale}")
        expected = expected_report(locale, count, paths)
        printed = read_bytes(out + ".out")
        if printed != expected:
            return (f"the report under {locale} differs (expected, then printed):\n"
                    + od_diff(expected, printed or b""))
        if read(out + ".err"):
            return f"the tool wrote to stderr: {oneline_of(out + '.err')}"
        if status_of(out + ".status") != status:
            return (f"exit status {read(out + '.status').strip()} under {locale}, "
                    f"expected {status}")
    traced = check_trace(records, who, expected_report("ja_JP.UTF-8", count, paths), status)
    if traced:
        return traced

    hidapi = records.path(f"hidapi.{who}")
    if status_of(hidapi + ".status") != 0:
        return f"the hidapi lister failed: {oneline_of(hidapi + '.err')}"
    opens = hidapi_paths(hidapi, "unit", only_open=True)
    if sorted(opens) != sorted(paths):
        return f"hidapi opens [{';'.join(opens)}], the tool lists [{';'.join(paths)}]"
    # hidapi enumerates without opening: it also sees what the user may not open, and the
    # other products of the vendor, all on USB.
    held = (sum(1 for row in records.nodes if lab.is_unit(row[1], row[2]))
            + len(records.pads(usb_io2_on_usb)))
    enumerated = len(hidapi_paths(hidapi, "unit"))
    if enumerated != held:
        return f"hidapi enumerates {enumerated} USB-IO2 interface(s), the guest holds {held}"
    vendor = (sum(1 for row in records.nodes if lab.is_unit_vendor(row[1]))
              + len(records.pads(unit_vendor_on_usb)))
    if len(hidapi_paths(hidapi, "vendor")) != vendor:
        return "hidapi's view of the units' vendor differs from the boards plugged"
    elsewhere = len(records.pads(usb_io2_elsewhere))
    if hidapi_elsewhere(hidapi) != elsewhere:
        return (f"hidapi reports {hidapi_elsewhere(hidapi)} USB-IO2 interface(s) off USB, "
                f"expected {elsewhere}")

    # lsusb must list exactly the USB devices behind the listed nodes, and besides them only
    # the boards whose nodes WHO may not open (which lsusb, reading no hidraw node, still sees).
    closed = [p for p in records.expected_nodes("root") if p not in paths]
    behind = records.devices_behind(paths)
    closed_behind = records.devices_behind(closed)
    listed = records.lsusb_devices()
    if sorted(behind | closed_behind) != listed:
        return (f"lsusb lists [{';'.join(listed)}], the listed nodes sit on "
                f"[{';'.join(sorted(behind))}], the nodes closed to {who} on "
                f"[{';'.join(sorted(closed_behind))}]")
    return ""


def judge_cross(records, who, arch):
    """Nothing when the ARCH tool's runs printed the native tool's bytes in EUC-JP and, under
    strace, in UTF-8, each with the native tool's status and nothing on stderr, and the trace
    under qemu shows no hidraw node opened."""
    for out, native in ((f"cross.{arch}.{who}.ja_JP.EUC-JP", f"tool.{who}.ja_JP.EUC-JP"),
                        (f"cross.{arch}.strace.{who}", f"tool.{who}.ja_JP.UTF-8")):
        out, native = records.path(out), records.path(native)
        if not os.path.exists(out + ".status"):
            return f"no run recorded: {os.path.basename(out)}"
        if read_bytes(out + ".out") != read_bytes(native + ".out"):
            return (f"{os.path.basename(out)} printed [{oneline_of(out + '.out')}], "
                    f"the native tool [{oneline_of(native + '.out')}]")
        if read(out + ".status").strip() != read(native + ".status").strip():
            return (f"{os.path.basename(out)}: status {read(out + '.status').strip()}, "
                    f"the native tool's {read(native + '.status').strip()}")
    err = records.path(f"cross.{arch}.{who}.ja_JP.EUC-JP.err")
    if read(err):
        return f"it wrote to stderr: {oneline_of(err)}"
    opened = hidraw_opens(read(records.path(f"cross.{arch}.strace.{who}.log")))
    if opened:
        return "it opened a hidraw node: " + ";".join(opened)
    return ""


def judge_links(records, unit, count):
    """The package's links by place (udev-links' records): nothing when they were right, else
    what was wrong. Before: one link per interface of the unit (COUNT), none for the other
    boards, each named after its interface's place and pointing at its node. Pulled: none.
    After the unit came back to its port with other node numbers: the same names, now
    pointing at the new nodes. Gone: none."""
    if not os.path.exists(records.path("log")):
        return "not recorded: the guest did not reach the scenario"
    if not read(records.path("status")):
        return f"nothing recorded: {oneline_of(records.path('log'))}"
    for state in ("before", "after"):
        # "NODE INTERFACE" of the unit, and what the links must be: ID_PATH to /dev/NODE.
        nodes = records.path(f"nodes.{state}")
        mine = sorted(f"/dev/{f[0]} {f[4]}" for f in lines_of(nodes)
                      if len(f) >= 5 and f[3] == unit)
        if len(mine) != count:
            return f"{state}: the unit has {len(mine)} node(s), not {count}: {oneline_of(nodes)}"
        id_path = {f[0]: f[1] if len(f) > 1 else ""
                   for f in lines_of(records.path(f"id_path.{state}")) if f}
        expected = sorted(f"{id_path.get(line.split()[0], '')} {line.split()[0]}" for line in mine)
        # udev's path_id ends with the USB interface: ...-usb-0:PORT:CONFIG.INTERFACE.
        missing = [f"{state}: no link name ends with interface {line.split()[1]}: "
                   + ";".join(expected)
                   for line in mine
                   if not any(re.search(r"-usb-[0-9]+:[0-9.]+:1\." + str(number(line.split()[1]))
                                        + " ", e) for e in expected)]
        if missing:
            return "\n".join(missing)
        links = sorted(read(records.path(f"links.{state}")).splitlines())
        if links != expected:
            return (f"{state}: links [{oneline_of(records.path(f'links.{state}'))}], "
                    f"not [{';'.join(expected)}]")
    for state, when in (("pulled", "with the unit pulled"), ("gone", "after the last pull")):
        if read(records.path(f"links.{state}")):
            return f"links left {when}: {oneline_of(records.path(f'links.{state}'))}"
    before = lines_of(records.path("links.before"))
    after = lines_of(records.path("links.after"))
    if [f[:1] for f in before] != [f[:1] for f in after]:
        return "the links' names changed with the re-plug"
    if [f[1:2] for f in before] == [f[1:2] for f in after]:
        return ("the unit came back on the same nodes, so the re-plug shows nothing: "
                + oneline_of(records.path("nodes.after")))
    return ""


def cross_tools(words, work):
    """"ARCH QEMU PREFIX" for each cross-built tool, copied beside ours as usbio2-list.ARCH."""
    lines = []
    for word in words:
        arch, _, path = word.partition("=")
        if arch not in EMULATORS:
            lab.die(f"no emulator known for {arch}")
        triplet, qemu = EMULATORS[arch]
        if not os.path.isfile(path):
            lab.die(f"no {arch} tool at {path}: "
                    f"build preset linux-{arch} first (scripts/test does)")
        if not os.access(f"/usr/bin/{qemu}", os.X_OK) or not os.path.isdir(f"/usr/{triplet}"):
            lab.die(f"no /usr/bin/{qemu} or /usr/{triplet} (scripts/install-deps installs them)")
        shutil.copy(path, os.path.join(work, f"usbio2-list.{arch}"))
        lines.append(f"{arch} /usr/bin/{qemu} /usr/{triplet}\n")
    return lines


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def run(args, work):
    scenarios = lab.scenarios("linux")
    crossed = {s.name for s in lab.scenarios("wine")}
    guest = lab.prepare_guest(PACKAGES, udev=True)

    # Our own copies: the build may replace the originals while the guest runs.
    tool, lister, uhid = (os.path.join(work, name)
                          for name in ("usbio2-list", "hidapi_lister", "uhid_devices"))
    for source, copy in zip(args[:3], (tool, lister, uhid)):
        shutil.copy(source, copy)
    module = os.path.join(guest.kernel_root, "lib", "modules", guest.kernel_version,
                          "kernel", "drivers", "hid", "uhid.ko")
    if not os.path.isfile(module):
        lab.die("the guest kernel has no uhid module")
    shutil.copy(module, work)
    for script in ("linux-scenarios", "udev-links"):
        shutil.copy(os.path.join(HERE, script), work)
    cross = cross_tools(args[4:], work)
    if subprocess.run(["cpack", "--config", os.path.join(args[3], "CPackConfig.cmake"),
                       "-G", "DEB", "-B", os.path.join(work, "package")],
                      stdout=subprocess.DEVNULL, check=False).returncode != 0:
        lab.die("cpack could not make the package")
    packages = glob.glob(os.path.join(work, "package", "usbio2-list_*.deb"))
    if len(packages) != 1:
        lab.die(f"no package in {work}/package")

    dirs = []
    for s in scenarios:
        directory = os.path.join(work, s.name)
        os.mkdir(directory)
        write(os.path.join(directory, "step"), s.step + "\n")
        write(os.path.join(directory, "boards"), " ".join(s.boards) + "\n")
        write(os.path.join(directory, "pads"), " ".join(s.uhid) + "\n")
        write(os.path.join(directory, "users"), "".join(who + "\n" for who, _ in s.runs))
        if s.name in crossed and cross:
            write(os.path.join(directory, "cross"), "".join(cross))
        dirs.append(directory)

    lab.run_guest(600, ["--memory", "1024", "--work", work, "--",
                        "sh", os.path.join(work, "linux-scenarios"), str(guest.lab_uid), tool,
                        lister, uhid, os.path.join(work, "uhid.ko"), guest.udev_root,
                        packages[0], *dirs])

    verdicts = lab.Verdicts()
    for s in scenarios:
        if s.step == "links":
            continue
        records = Records(os.path.join(work, s.name))
        for who, count in s.runs:
            failure = judge(records, who, count, s.nodes, s.modes)
            report = oneline_of(records.path(f"tool.{who}.ja_JP.UTF-8.out"))
            udev = f"; nodes as udev left them: {' '.join(s.modes)}" if s.modes else ""
            verdicts.verdict(f"{s.name} (as {who})", failure,
                             f"status {tool_status(count)}, report \"{report}\" in UTF-8, "
                             f"EUC-JP and C; hidapi and lsusb agree; no hidraw node opened{udev}")
    for s in scenarios:
        if s.name not in crossed:
            continue
        records = Records(os.path.join(work, s.name))
        for line in cross:
            arch = line.split()[0]
            for who, _ in s.runs:
                verdicts.verdict(f"{s.name} (as {who}, {arch} under qemu-user)",
                                 judge_cross(records, who, arch),
                                 "the native tool's report and status in UTF-8 and EUC-JP; "
                                 "no hidraw node opened")
    for s in scenarios:
        if s.step != "links":
            continue
        records = Records(os.path.join(work, s.name))
        (_, count), = s.runs
        verdicts.verdict(s.name, judge_links(records, s.boards[0].split(":")[2], count),
                         f"before [{oneline_of(records.path('links.before'))}], after the "
                         f"re-plug [{oneline_of(records.path('links.after'))}]; none while "
                         "pulled or after")
    return verdicts.summary()


def main(args):
    if len(args) < 4:
        lab.die("usage: run_lab_linux TOOL HIDAPI_LISTER UHID_DEVICES BUILD_DIR "
                "[ARCH=CROSS_TOOL...]")
    work = lab.make_work("usbio2-lab-linux")
    try:
        return run(args, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
