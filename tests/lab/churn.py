# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Boards that come and go: in one lab guest, four boards (a 0120 unit, a 0121 unit, a 0122
board and a mouse's IDs) are plugged and pulled on a seeded random schedule while one build
runs in a loop, each run given 10 s: the Linux tool as the lab user, or the exe under Wine as
root in one kept Wine session. Every run is then judged here.

    python3 -m tests.lab.churn [--long] [--seed N] [--runs N] [--interval MIN:MAX] [--hold MS]
        linux TOOL
    python3 -m tests.lab.churn [--long] [--seed N] [--runs N] [--interval MIN:MAX] [--hold MS]
        [--no-udev] [--while-wine-starts] wine EXE LISTER BUILD_DIR

--interval is the pause between two plugs or pulls, in ms, drawn evenly from MIN to MAX;
--hold the least time a board stays plugged or pulled.
--long runs the long churn of the README. Wine's HID bus follows udev's events from a udev
daemon started in the guest, as on a desktop; --no-udev leaves it watching /dev itself, as
the lab's prefix does (DisableUdevd), where Wine 8.0 never offers a re-plugged board again.
The boards come and go from the first run of the Wine session on; --while-wine-starts starts
them while the session starts (its warm-up), as in the report this churn answers.

Exits 1 when a run broke a rule, 125 when the guest failed; the records stay in /tmp for a
look when something failed, or when USBIO2_LAB_KEEP is set.

Its two steps, each on its own:

    python3 -m tests.lab.churn guest RECORDS        in the guest, as root: plugs and pulls the
        boards on the seeded schedule of RECORDS/config.json while one build runs in a loop
    python3 -m tests.lab.churn judge RECORDS TABLE  on this machine: checks every run against
        the rules and prints the figures; exit status 0 when no run broke a rule

RECORDS/events.log holds one line per event, tab-separated, the guest's monotonic time first:
node add (hidrawN, the identity of its HID device, the board), node access (the node given to
the lab user), node remove, plug and pull (the board), wine (a line of the Wine session's own
processes) and mark (a step of the driver). RECORDS/runs.jsonl holds one line per run.
"""

import json
import os
import random
import re
import resource
import select
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

from guest import cache
from tests.data import report_text
from tests.lab import lab
from tools import pe_reader, wine_env

GADGETS = "/sys/kernel/config/usb_gadget"
# A HID device's sysfs name: BUS:VID:PID.SEQ, all hex.
HID_NAME = re.compile(r"^([0-9A-F]{4}):([0-9A-F]{4}):([0-9A-F]{4})\.[0-9A-F]{4}$")
DUMMY_HCD = re.compile(r"/dummy_hcd\.(\d+)/")


class Events:
    """The events log, written by every thread of the driver, each line at once."""

    def __init__(self, path):
        self.file = open(path, "a", encoding="utf-8")
        self.lock = threading.Lock()

    def write(self, *fields, at=None):
        moment = time.monotonic() if at is None else at
        line = "\t".join([f"{moment:.6f}", *[str(f) for f in fields]])
        with self.lock:
            self.file.write(line + "\n")
            self.file.flush()


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read().strip()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def write_text(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class Monitor(threading.Thread):
    """Logs the kernel's hidraw uevents as they come, and gives each new node to the lab user
    (mode 0666), as a desktop's udev rule would; until then the node is root's alone."""

    def __init__(self, events, boards_by_hcd, give_access):
        super().__init__(daemon=True)
        self.events = events
        self.boards_by_hcd = boards_by_hcd
        self.give_access = give_access
        self.sock = socket.socket(socket.AF_NETLINK, socket.SOCK_DGRAM, 15)  # KOBJECT_UEVENT
        # Room for a burst of events while this thread waits for the processor.
        self.sock.setsockopt(socket.SOL_SOCKET, 33, 8 << 20)  # SO_RCVBUFFORCE
        self.sock.bind((0, 1))  # the kernel's own group, no udev daemon needed
        self.stop_pipe = os.pipe()

    def run(self):
        while True:
            ready, _, _ = select.select([self.sock, self.stop_pipe[0]], [], [])
            if self.sock not in ready:
                return
            try:
                data = self.sock.recv(65536)
            except OSError as error:  # ENOBUFS: the kernel dropped events
                self.events.write("mark", "events-lost", error.strerror)
                continue
            moment = time.monotonic()
            fields = data.split(b"\0")
            env = dict(f.decode(errors="replace").split("=", 1) for f in fields[1:] if b"=" in f)
            if env.get("SUBSYSTEM") != "hidraw" or "DEVNAME" not in env:
                continue
            node = env["DEVNAME"]
            if env.get("ACTION") == "add":
                identity, board = "-", "-"
                for part in env.get("DEVPATH", "").split("/"):
                    m = HID_NAME.match(part)
                    if m:
                        identity = f"{m.group(1)}:{m.group(2)}:{m.group(3)}".lower()
                hcd = DUMMY_HCD.search(env.get("DEVPATH", ""))
                if hcd:
                    board = self.boards_by_hcd.get(hcd.group(1), "-")
                self.events.write("node", "add", node, identity, board, at=moment)
                if self.give_access:
                    # Timed before the change, so that no run that ends after it can be
                    # thought to have ended before it.
                    before = time.monotonic()
                    try:
                        # Only while the name is still this device's: a later holder of the
                        # number gets its access from its own event.
                        if os.path.realpath(f"/sys/class/hidraw/{node}") != "/sys" + env["DEVPATH"]:
                            raise FileNotFoundError(2, "held by another device already")
                        os.chmod(f"/dev/{node}", 0o666)
                        self.events.write("node", "access", node, at=before)
                    except OSError as error:  # gone again already
                        self.events.write("node", "noaccess", node, error.strerror)
            elif env.get("ACTION") == "remove":
                self.events.write("node", "remove", node, at=moment)

    def stop(self):
        os.write(self.stop_pipe[1], b"x")
        self.join()


class Gadget:
    def __init__(self, name):
        self.dir = f"{GADGETS}/{name}"
        self.serial = read_text(f"{self.dir}/strings/0x409/serialnumber")
        self.udc = read_text(f"{self.dir}/UDC")
        self.plugged = bool(self.udc)

    def toggle(self, events):
        with open(f"{self.dir}/UDC", "w") as f:
            f.write("\n" if self.plugged else self.udc + "\n")
        self.plugged = not self.plugged
        events.write("plug" if self.plugged else "pull", self.serial)


class Plugger(threading.Thread):
    """Pulls or plugs one board, chosen at random, after each random pause: the schedule is the
    seed's, the moments the guest's. With a hold, a board stays as it is at least that long,
    and the choice is among the boards that have."""

    def __init__(self, events, gadgets, seed, interval_ms, hold_ms=0):
        super().__init__(daemon=True)
        self.events, self.gadgets = events, gadgets
        self.rng = random.Random(seed)
        self.low, self.high = interval_ms
        self.hold = hold_ms / 1000
        self.changed = {}
        self.done = threading.Event()
        self.count = 0

    def run(self):
        # Every board counts as changed when the churn starts.
        self.changed = {g.serial: time.monotonic() for g in self.gadgets}
        while not self.done.wait(self.rng.uniform(self.low, self.high) / 1000):
            ready = []
            while not ready:
                now = time.monotonic()
                ready = [g for g in self.gadgets if now - self.changed[g.serial] >= self.hold]
                if not ready and self.done.wait(
                        min(self.changed.values()) + self.hold - now):
                    return
            board = self.rng.choice(ready)
            board.toggle(self.events)
            self.changed[board.serial] = time.monotonic()
            self.count += 1


class Heartbeat(threading.Thread):
    """Logs each moment the guest as a whole stood still (its processors given no time by the
    machine that emulates them), so that a run that overran in one can be told from a hang."""

    def __init__(self, events):
        super().__init__(daemon=True)
        self.events = events
        self.done = threading.Event()
        self.stalls = []  # (moment, seconds), as logged; appended by this thread alone

    def run(self):
        last = time.monotonic()
        while not self.done.wait(0.1):
            now = time.monotonic()
            if now - last > 1:
                self.events.write("stall", f"{now - last:.3f}", at=last)
                self.stalls.append((last, now - last))
            last = now


def stalled(stalls, start, end):
    """The seconds of the guest's recorded stalls, (moment, seconds) each, within start..end.
    A run's time is what it was given less these: the guest standing still is no run's doing
    (a stall shorter than the heartbeat's second goes unrecorded)."""
    return sum(max(0.0, min(end, at + seconds) - max(start, at)) for at, seconds in stalls)


def wine_environment(config, debug):
    """The project's Wine environment (tools.wine_env) in the session's prefix, on its own
    server, which the session starts first, with WINEDEBUG=DEBUG."""
    return dict(wine_env.environment(config["arch"], config["guest_prefix"], debug),
                PATH="/usr/bin:/bin", HOME="/root", LC_ALL="ja_JP.UTF-8")


def pipe_lines(stream, events, kind):
    """Copies a stream into the events log, a line at a time, until its last writer closes it."""
    for raw in iter(stream.readline, b""):
        events.write(kind, raw.decode(errors="replace").rstrip("\n"))


def stuck_state(pid):
    """Where a process that overran its time stands: each thread's state and kernel wait."""
    states = []
    try:
        for tid in sorted(os.listdir(f"/proc/{pid}/task"), key=int):
            base = f"/proc/{pid}/task/{tid}"
            try:
                state = read_text(f"{base}/stat").rsplit(")", 1)[1].split()[0]
                wchan = read_text(f"{base}/wchan")
                syscall = read_text(f"{base}/syscall").split()[0]
                states.append(f"{tid}:{state}:{wchan}:{syscall}")
            except OSError:
                continue
    except OSError:
        pass
    return " ".join(states)


def tune_prefix(prefix, config):
    """The session's settings, written into the copied prefix before Wine starts."""
    if config.get("relay"):
        # The relay trace of the exe's own imports: which call a run is in.
        with open(f"{prefix}/user.reg", encoding="utf-8") as f:
            text = f.read()
        section = "[Software\\\\Wine\\\\Debug]"
        at = text.index("\n", text.index("\n", text.index(section)) + 1) + 1
        text = text[:at] + f'"RelayInclude"="{config["relay"]}"\n' + text[at:]
        write_text(f"{prefix}/user.reg", text)
    if config.get("udev_root"):
        # Wine's HID bus then follows udev's events instead of watching /dev itself.
        with open(f"{prefix}/system.reg", encoding="utf-8") as f:
            text = f.read()
        setting = '"DisableUdevd"=dword:00000001'
        if setting not in text:
            raise SystemExit("churn: the prefix has no DisableUdevd setting to turn off")
        write_text(f"{prefix}/system.reg", text.replace(setting, setting[:-1] + "0"))


def start_udev(root, events):
    """Debian's udev, copied over the guest's root, its daemon started before any board."""
    subprocess.run(f"tar -C '{root}' -cf - . | tar -C / -xf - --keep-directory-symlink",
                   shell=True, check=True)
    # The session runs in a chroot, where udevadm would otherwise ignore every request.
    os.environ["SYSTEMD_IGNORE_CHROOT"] = "1"
    subprocess.run(["/lib/systemd/systemd-udevd", "--daemon"], check=True)
    subprocess.run(["udevadm", "control", "--ping"], check=True)
    events.write("mark", "udev")


def guest(records):
    config = read_json(f"{records}/config.json")
    events = Events(f"{records}/events.log")
    events.write("mark", "start")
    heartbeat = Heartbeat(events)
    heartbeat.start()
    if config.get("udev_root"):
        start_udev(config["udev_root"], events)
    subprocess.run([os.environ["LAB_BOARDS"], "set", *config["boards"]], check=True)
    gadgets = [Gadget(name) for name in sorted(os.listdir(GADGETS))]
    boards_by_hcd = {g.udc.rsplit(".", 1)[1]: g.serial for g in gadgets}
    monitor = Monitor(events, boards_by_hcd, config["build"] == "linux")
    monitor.start()
    for g in gadgets:
        events.write("plug", g.serial)
    # The nodes of the first plug, which came before the monitor listened.
    for line in subprocess.run([os.environ["LAB_BOARDS"], "list"], check=True,
                               capture_output=True, text=True).stdout.splitlines():
        node, vid, pid, serial = line.split()[:4]
        events.write("node", "add", node, f"0003:{vid}:{pid}", serial)
        events.write("node", "access", node)
    events.write("mark", "plugged")
    plugger = Plugger(events, gadgets, config["seed"], config["interval_ms"],
                      config.get("hold_ms", 0))
    # The boards come and go from here on; for Wine, from the first run of its session on
    # (--while-wine-starts: from here too), as a device host still starting up meets them
    # worst.
    if config["build"] == "linux" or config.get("churn_at_start"):
        plugger.start()

    session = None
    if config["build"] == "wine":
        # The shared copy, root's already, under a layer that takes the session's writes:
        # copying it over the shared folder would take half a minute of emulated time.
        layers = config["guest_prefix"] + ".layers"
        os.makedirs(f"{layers}/upper")
        os.makedirs(f"{layers}/work")
        os.makedirs(config["guest_prefix"])
        subprocess.run(["mount", "-t", "overlay", "-o",
                        f"lowerdir={config['prefix']},upperdir={layers}/upper,"
                        f"workdir={layers}/work", "churn-prefix", config["guest_prefix"]],
                       check=True)
        tune_prefix(config["guest_prefix"], config)
        env = wine_environment(config, config["session_debug"])
        subprocess.run([env["WINESERVER"], "-p"], env=env, check=True)
        # The warm-up starts the session's own processes (the device host among them), which
        # keep its stderr: their lines go to the events log, timed, for the whole churn.
        events.write("mark", "warm-up")
        with open(f"{records}/warmup.out", "wb") as out:
            session = subprocess.Popen(["wine", config["lister"]], env=env, stdout=out,
                                       stderr=subprocess.PIPE)
        reader = threading.Thread(target=pipe_lines, args=(session.stderr, events, "wine"),
                                  daemon=True)
        reader.start()
        session.wait()
        events.write("mark", "warmed", session.returncode)

    if not plugger.is_alive():
        plugger.start()
    if config["build"] == "linux":
        command = [config["tool"]]
        env = {"PATH": "/usr/bin:/bin", "LC_ALL": "ja_JP.UTF-8"}
        user = {"user": config["uid"], "group": config["uid"], "extra_groups": []}
    else:
        command = ["wine", config["exe"]]
        env = wine_environment(config, config["run_debug"])
        user = {}
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = usage.ru_utime + usage.ru_stime
    with open(f"{records}/runs.jsonl", "w", encoding="utf-8") as runs:
        for index in range(config["runs"]):
            out, err = f"{records}/run{index}.out", f"{records}/run{index}.err"
            with open(out, "wb") as stdout, open(err, "wb") as stderr:
                start = time.monotonic()
                process = subprocess.Popen(command, env=env, stdout=stdout, stderr=stderr,
                                           stdin=subprocess.DEVNULL, start_new_session=True,
                                           **user)
                stuck = ""
                while True:
                    # The run's time, less the stalls so far, each logged once it has ended;
                    # after a wait runs out the heartbeat is given its 0.1 s to log one.
                    spent = time.monotonic() - start - stalled(heartbeat.stalls, start,
                                                               time.monotonic())
                    try:
                        process.wait(timeout=max(0.3, config["run_timeout"] - spent))
                        break
                    except subprocess.TimeoutExpired:
                        time.sleep(0.2)
                    now = time.monotonic()
                    if process.poll() is not None or (
                            now - start - stalled(heartbeat.stalls, start, now) <
                            config["run_timeout"]):
                        continue
                    stuck = stuck_state(process.pid)
                    # Where every process stood, Wine's own among them.
                    with open(f"{records}/run{index}.ps", "wb") as ps:
                        subprocess.run(["ps", "-eLo", "pid,tid,stat,wchan:24,time,args"],
                                       stdout=ps, check=False)
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
                    break
                end = time.monotonic()
                usage = resource.getrusage(resource.RUSAGE_CHILDREN)
            runs.write(json.dumps({"index": index, "start": start, "end": end,
                                   "status": process.returncode, "overran": bool(stuck),
                                   "stuck": stuck,
                                   "cpu": usage.ru_utime + usage.ru_stime - cpu}) + "\n")
            cpu = usage.ru_utime + usage.ru_stime
            runs.flush()
    plugger.done.set()
    plugger.join()
    events.write("mark", "runs-done", plugger.count)
    if config["build"] == "wine":
        # The device host's memory map, to name the library of a fault its trace shows.
        for pid in os.listdir("/proc"):
            try:
                if pid.isdigit() and b"winedevice" in read_bytes(f"/proc/{pid}/cmdline"):
                    write_text(f"{records}/winedevice-{pid}.maps", read_text(f"/proc/{pid}/maps"))
            except OSError:
                continue
        subprocess.run([env["WINESERVER"], "-k"], env=env)
    # Late events of the last pull, then the end.
    time.sleep(1)
    monitor.stop()
    heartbeat.done.set()
    events.write("mark", "end")


# ----------------------------------------------------------------------------------------
# The judge, on this machine.

# Each build's report form (tests/data/report/), its encoding's and its line end's names.
REPORT_FORMS = {"linux": ("linux-utf-8", "UTF-8", "LF alone"),
                "wine": ("windows-cp932", "code page 932", "CR LF")}
HID_INTERFACE_CLASS = "{4d1e55b2-f16f-11cf-88cb-001111000030}"
# Wine names a hidraw device's interface by its IDs and its serial (instance 256&SERIAL&0&0).
WINE_PATH = re.compile(r"^\\\\\?\\hid#vid_([0-9a-f]{4})&pid_([0-9a-f]{4})(?:&mi_[0-9a-f]{2})?"
                       r"#[0-9a-f]+&([^#&]+)&[^#]*#(\{[0-9a-f-]+\})$")
LINUX_PATH = re.compile(r"^/dev/(hidraw\d+)$")
# What Wine's own processes say when they fail: a crash, or a HID bus thread ending on a
# fault (its devices then stay as they were, and no plug or pull reaches Wine again). A bus
# this system has not (macOS's IOHID) ends at once with STATUS_NOT_IMPLEMENTED: no failure.
WINE_FAILURE = re.compile(r"Unhandled (page fault|exception|illegal instruction)|"
                          r"bus wait returned status 0x(?!c0000002)|starting debugger")


# A relay trace line: thread, Call or Ret, and the function or "PE DLL" with its module.
RELAY = re.compile(r"^([0-9a-f]{4}):(Call|Ret) +(?:PE DLL \(.*module=[0-9A-F]+ L\"([^\"]+)\"|"
                   r"([\w.]+)\().*?(?:ret=([0-9a-f]{8}))?$")


def image_range(exe):
    """The addresses the exe's image takes at its preferred base (PE32: it is not moved)."""
    with open(exe, "rb") as f:
        info = pe_reader.read_pe(f.read())
    return info["image_base"], info["image_base"] + info["image_size"]


def wine_call_open(trace, image):
    """Where a run that overran stood, from the relay trace of its imports: the outermost call
    of its first thread that never returned, or Wine's start-up before the exe's first call;
    None when it stood in the exe's own code."""
    stacks, first, from_exe = {}, None, False
    for line in trace.splitlines():
        m = RELAY.match(line)
        if not m:
            continue
        thread, kind, module, function, ret = m.groups()
        name = f"{module} start-up" if module else function
        first = first or thread
        stack = stacks.setdefault(thread, [])
        if kind == "Call":
            stack.append(name)
            from_exe = from_exe or bool(ret and image[0] <= int(ret, 16) < image[1])
        elif stack and stack[-1] == name:
            stack.pop()
    if stacks.get(first):
        return f"in {stacks[first][0]}"
    if not from_exe:
        return "in Wine's start-up, before the exe's first call"
    return None


def read_events(records):
    events = []
    for line in read_text(f"{records}/events.log").splitlines():
        fields = line.rstrip("\n").split("\t")
        events.append((float(fields[0]), fields[1], fields[2:]))
    return events


def node_holders(events):
    """For each node name, its holders in turn: [added, given to the user, removed, identity]."""
    holders, current = {}, {}
    for moment, kind, fields in events:
        if kind != "node":
            continue
        action, node = fields[0], fields[1]
        if action == "add":
            current[node] = [moment, None, None, fields[2]]
            holders.setdefault(node, []).append(current[node])
        elif action == "access" and node in current:
            current[node][1] = moment
        elif action == "remove" and node in current:
            current.pop(node)[2] = moment
    return holders


def parse_report(raw, build):
    """The count and the paths of a report, or the reason it is not one."""
    platform, name, end_name = REPORT_FORMS[build]
    codec, end = report_text.encoding(platform), report_text.line_end(platform)
    try:
        text = raw.decode(codec)
    except UnicodeDecodeError:
        return None, f"the report is not {name}"
    if text and not text.endswith(end) or "\n" in text.replace(end, "") or (
            "\r" in text.replace(end, "")):
        return None, f"a line of the report does not end with {end_name}"
    lines = text.split(end)[:-1]
    if not lines:
        return None, "nothing printed"
    first = (lines[0] + end).encode(codec)
    if first == report_text.none(platform):
        return (0, []) if len(lines) == 1 else (None, "lines after the not-found line")
    # The count is the number that makes the line the count line's bytes.
    count = next((int(number) for number in re.findall(r"\d+", lines[0])
                  if report_text.count_line(platform, int(number)) == first), None)
    if count is None:
        return None, f"no count line: {lines[0]!r}"
    if count == 0 or count != len(lines) - 1:
        return None, f"the count line says {count}, {len(lines) - 1} path line(s) follow"
    return count, lines[1:]


def judge_run(run, raw, build, units, holders, boards, stalls, limit):
    """The rules a run broke, as text; empty when it broke none. A run must end within LIMIT
    seconds of its own: its time less the guest's STALLS."""
    broken = []
    took = run["end"] - run["start"]
    own = took - stalled(stalls, run["start"], run["end"])
    if run["overran"]:
        return [f"did not end within its time ({run['stuck']}; {own:.2f} s of its own, "
                f"{took - own:.2f} s more while the guest stalled)"]
    # The heartbeat's resolution: a stall under a second is not recorded.
    if own > limit + 1:
        broken.append(f"took {took:.2f} s, {own:.2f} s of them not stalled: more than {limit} s")
    status = run["status"]
    if status < 0:
        return broken + [f"ended by signal {-status}"]
    count, paths = parse_report(raw, build)
    if count is None:
        return broken + [f"{paths}; status {status}"]
    expected = 1 if count == 0 else min(count, 255)
    if status != expected:
        broken.append(f"status {status} with {count} unit(s) listed, not {expected}")
    if len(set(paths)) != len(paths):
        broken.append("a path listed twice")
    for path in paths:
        if build == "linux":
            m = LINUX_PATH.match(path)
            held = m and any(
                is_unit_on_usb(h[3], units) and h[1] is not None and h[1] <= run["end"] and
                (h[2] is None or h[2] >= run["start"]) for h in holders.get(m.group(1), []))
        else:
            m = WINE_PATH.match(path)
            held = (m and m.group(4) == HID_INTERFACE_CLASS and
                    f"{m.group(1)}:{m.group(2)}" in units and
                    boards.get(m.group(3)) == f"{m.group(1)}:{m.group(2)}")
        if not held:
            broken.append(f"{path} names no unit that held it during the run")
    return broken


def is_unit_on_usb(identity, units):
    bus, _, vid_pid = identity.partition(":")
    return bus == "0003" and vid_pid in units


def judge(records, table):
    config = read_json(f"{records}/config.json")
    build = config["build"]
    units = set(lab.units(table))
    events = read_events(records)
    holders = node_holders(events)
    # Wine writes the serial in lower case; each board's own identity.
    boards = {}
    for board in config["boards"]:
        vid, pid, serial = board.split(":")[:3]
        boards[serial.lower()] = f"{vid}:{pid}"
    failures = [(moment, fields[0]) for moment, kind, fields in events
                if kind == "wine" and WINE_FAILURE.search(fields[0])]
    plugs = sum(1 for _, kind, _ in events if kind in ("plug", "pull"))
    image = image_range(config["exe"]) if build == "wine" else None
    runs = [json.loads(line) for line in read_text(f"{records}/runs.jsonl").splitlines()]
    stalls = [(moment, float(fields[0])) for moment, kind, fields in events if kind == "stall"]
    limit = config["run_timeout"]
    if any(kind == "mark" and fields[0] == "events-lost" for _, kind, fields in events):
        print("FAIL churn: the kernel dropped uevents, the node log is not whole")
        return 1

    listed = broken_rules = broken_by_wine = cut_short = 0
    for run in runs:
        raw = read_bytes(f"{records}/run{run['index']}.out")
        took = run["end"] - run["start"]
        stood = stalled(stalls, run["start"], run["end"])
        if run["overran"] and took - stood < limit:
            # Stopped before it had had its time: the guest stood still meanwhile.
            cut_short += 1
            print(f"run {run['index']}: cut short after {took:.2f} s, {stood:.2f} s of them "
                  "while the guest stalled: not judged")
            continue
        broken = judge_run(run, raw, build, units, holders, boards, stalls, limit)
        wine_failed = [line for moment, line in failures if moment <= run["end"]]
        if build == "wine" and run["overran"]:
            # The exe waits on nothing of its own: time that ran out inside a Wine call (or
            # before Wine reached the exe) is Wine's.
            where = wine_call_open(read_bytes(f"{records}/run{run['index']}.err").decode(
                errors="replace"), image)
            if where:
                wine_failed.append(f"the run overran {where}")
        if wine_failed:
            # The run came after Wine's own processes failed: not a pass, whatever it printed.
            broken_by_wine += 1
            crashed = broken and (run["overran"] or run["status"] < 0 or
                                  parse_report(raw, build)[0] is None)
            if crashed:
                print(f"run {run['index']}: broken by Wine ({wine_failed[-1][:160]}): "
                      f"{'; '.join(broken)}")
                continue
        if broken:
            broken_rules += 1
            print(f"FAIL run {run['index']} ({run['end'] - run['start']:.2f} s): {'; '.join(broken)}")
            continue
        if parse_report(raw, build)[0]:
            listed += 1
    for moment, line in failures[:3]:
        print(f"Wine failed at {moment:.3f} s: {line[:200]}")
    print(f"churn ({build}): {len(runs)} runs, {plugs} plug and pull events, "
          f"{listed} runs listed units, {broken_rules} runs broke a rule, "
          f"{broken_by_wine} runs broken by Wine, {cut_short} runs cut short by stalls")
    ok = broken_rules == 0 and len(runs) == config["runs"]
    if len(runs) != config["runs"]:
        print(f"FAIL churn: {len(runs)} of {config['runs']} runs recorded")
    judged = len(runs) - broken_by_wine - broken_rules - cut_short
    if build == "wine" and (listed == 0 or listed == judged):
        print(f"FAIL churn: of the {judged} runs Wine left whole, {listed} listed units: "
              "Wine's view did not change, and the churn proved nothing")
        ok = False
    return 0 if ok else 1


# ----------------------------------------------------------------------------------------
# The churn itself, on this machine: the guest, then the judge.

# The Wine prefixes, each made once through the Wine route.
WINE_PREFIX = [sys.executable, "-m", "tools.wine_prefix"]
USAGE = ("usage: churn [--long] [--seed N] [--runs N] [--interval MIN:MAX] [--hold MS] "
         "linux TOOL | [--no-udev] wine EXE LISTER BUILD_DIR")
BOARDS = ["1352:0120:CHURN-0120", "1352:0121:CHURN-0121", "1352:0122:CHURN-0122",
          "046d:c077:CHURN-MOUSE"]
# The session's processes trace their HID bus's warnings and faults; each run traces its
# calls into Wine (relay), so that a run that overran shows the call it was in.
RELAY_INCLUDE = ("kernel32.CreateFileW;kernel32.CloseHandle;kernel32.WriteFile;kernel32.WriteConsoleW;"
         "kernel32.ExitProcess;hid.*;setupapi.*")


def parse_options(args):
    """The churn's settings from its command line: a dict, or the end of the script."""
    options = {"long": False, "seed": "1", "runs": None, "interval": None, "hold": None,
               "udev": True, "at_start": False}
    flags = {"--no-udev": ("udev", False), "--while-wine-starts": ("at_start", True),
             "--long": ("long", True)}
    while args and args[0].startswith("--"):
        if args[0] in flags:
            key, value = flags[args[0]]
            options[key] = value
            args = args[1:]
        elif args[0] in ("--seed", "--runs", "--interval", "--hold") and len(args) > 1:
            options[args[0][2:]] = args[1]
            args = args[2:]
        else:
            lab.die(USAGE)
    if args[:1] == ["linux"] and len(args) != 2:
        lab.die("usage: churn [options] linux TOOL")
    if args[:1] == ["wine"] and len(args) != 4:
        lab.die("usage: churn [options] wine EXE LISTER BUILD_DIR")
    if args[:1] not in (["linux"], ["wine"]):
        lab.die(USAGE)
    options["build"], options["files"] = args[0], args[1:]
    # The Linux tool against the fastest re-plugging; Wine at the pace its device host
    # survives (see the README: a board re-plugged or pulled again while Wine still sets it up
    # can crash the host, and Wine sees no board after that).
    defaults = {"linux": ("1500" if options["long"] else "200", "20:510", "0"),
                "wine": ("150" if options["long"] else "30", "2000:6000", "15000")}[args[0]]
    for key, default in zip(("runs", "interval", "hold"), defaults):
        if options[key] is None:
            options[key] = default
    if not (re.fullmatch(r"[1-9][0-9]*", options["runs"]) and
            re.fullmatch(r"[0-9]+", options["seed"]) and
            re.fullmatch(r"[0-9]+:[0-9]+", options["interval"]) and
            re.fullmatch(r"[0-9]+", options["hold"])):
        lab.die("runs, seed, interval and hold must be numbers")
    return options


def install_deps():
    """Wine and the Japanese locale come with the project's own dependencies."""
    if subprocess.run([os.path.join(lab.ROOT, "scripts", "install-deps")], stdout=sys.stderr,
                      check=False).returncode != 0:
        lab.die("cannot install the dependencies")


def wine_prefix(*args):
    """The path the Wine prefixes' tool prints for ARGS."""
    done = subprocess.run([*WINE_PREFIX, *args], stdout=subprocess.PIPE, text=True,
                          env=dict(os.environ, PYTHONPATH=lab.ROOT), check=False)
    if done.returncode != 0:
        lab.die("no Wine prefix for the lab")
    return done.stdout.strip()


def prepare(options, work):
    """The build's copies in WORK and its part of the config: (the config's keys, the guest's
    shares)."""
    if options["build"] == "linux":
        tool = f"{work}/usbio2-list"
        shutil.copy(options["files"][0], tool)
        return {"tool": tool}, []
    exe, lister, build_dir = options["files"]
    install_deps()
    shutil.copy(exe, f"{work}/usbio2-list.exe")
    shutil.copy(lister, f"{work}/hid_lister.exe")
    # The lab prefix, made through the Wine route, copied with links to Wine's own DLLs and
    # made root's, who runs the session (Wine will not use a prefix its user does not own).
    wine_prefix("lab")
    prefix = os.path.join(os.path.abspath(build_dir), "churn-prefix")
    wine_prefix("--guest-only", "lab", prefix)
    subprocess.run(["chown", "-R", "-h", "0:0", prefix], check=True)
    udev_root = ""
    if options["udev"]:
        with cache.lock():
            udev_root = cache.udev()
    return {"exe": f"{work}/usbio2-list.exe", "lister": f"{work}/hid_lister.exe",
            "prefix": prefix, "arch": "win32", "guest_prefix": "/tmp/churn-prefix",
            "udev_root": udev_root, "session_debug": "warn+hid,+seh", "run_debug": "+relay",
            "relay": RELAY_INCLUDE}, [f"ro:{prefix}"]


def churn(args):
    """The whole churn; its exit status."""
    options = parse_options(args)
    work = lab.make_work("usbio2-churn")
    os.chmod(work, 0o755)  # the lab user runs the Linux tool from here
    ok = False
    try:
        records = f"{work}/records"
        os.mkdir(records)
        programs, shares = prepare(options, work)
        low, high = (int(n) for n in options["interval"].split(":"))
        runs = int(options["runs"])
        config = {"build": options["build"], "seed": int(options["seed"]), "runs": runs,
                  "interval_ms": [low, high], "boards": BOARDS, "hold_ms": int(options["hold"]),
                  "churn_at_start": options["at_start"], "uid": cache.LAB_UID, "run_timeout": 10,
                  **programs}
        with open(f"{records}/config.json", "w", encoding="utf-8") as f:
            json.dump(config, f, indent=1)
        print(f"churn: {options['build']}, {runs} runs, a plug or pull every {low} to {high} ms, "
              f"each board held {options['hold']} ms at least, seed {options['seed']}", flush=True)
        started = time.monotonic()
        # The guest runs this module from the source tree, shared read-only.
        shares = [f"ro:{lab.ROOT}", *shares]
        lab.run_guest(300 + runs * 12,
                      ["--work", work, *[a for share in shares for a in ("--share", share)],
                       "--", "env", f"PYTHONPATH={lab.ROOT}", "python3", "-m", "tests.lab.churn",
                       "guest", records])
        if judge(records, lab.BOARDS) != 0:
            return 1
        print(f"churn: {time.monotonic() - started:.0f} s in all")
        ok = True
        return 0
    finally:
        if ok and not os.environ.get("USBIO2_LAB_KEEP"):
            shutil.rmtree(work)
        else:
            print(f"churn: records kept in {work}", flush=True)


def main():
    args = sys.argv[1:]
    if args[:1] == ["guest"] and len(args) == 2:
        guest(args[1])
    elif args[:1] == ["judge"] and len(args) == 3:
        sys.exit(judge(args[1], args[2]))
    else:
        sys.exit(churn(args))


if __name__ == "__main__":
    main()
