# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The real-device lab: usbio2-list.exe under Wine in a throw-away guest, over real USB HID
devices (configfs gadgets on dummy_hcd, bound by the kernel's usbhid). One guest boot runs
every scenario of the labs' table (tests/data/lab_scenarios.txt) with a Wine column
(wine-scenarios, beside this file); each is judged here against the independent lister's view
from Wine.

    python3 -m tests.lab.win32.run_lab [--arch win32|win64] EXE LISTER

--arch: the width of the lab user's Wine prefix, win32 unless given; in a 64-bit one the
32-bit exe runs as on 64-bit Windows, beside Wine's 64-bit HID stack.
Prints one PASS or FAIL line per scenario and exits non-zero on any failure; with 125, and no
scenario judged, when the guest cannot be prepared or does not run to its end (within
USBIO2_LAB_GUEST_TIMEOUT seconds when set). Caches live in $USBIO2_LAB_CACHE (default
/var/cache/usbio2-list-lab).
"""

import difflib
import os
import shutil
import subprocess
import sys

from guest import cache
from tests.data import report_text
from tests.lab import lab
from tools import wine_env

HERE = os.path.dirname(os.path.abspath(__file__))
USAGE = "usage: run_lab [--arch win32|win64] EXE LISTER"
# The prefix kind of each width, the server its runs must have (a 32-bit prefix the 32-bit
# server, a 64-bit one the 64-bit server), and the guest's time: each Wine process of a 64-bit
# prefix runs about twice as long in the guest, so it has the Linux lab's room.
WIDTHS = {"win32": ("lab", "wineserver32", 300), "win64": ("lab64", "wineserver64", 480)}
# Where wine-scenarios lays each session's prefix over the prepared one, in the guest's /tmp.
SESSION_PREFIX = "/tmp/lab-prefix"
# The Wine route and the prepared prefixes.
WINE_ROUTE = [sys.executable, "-m", "tools.wine_route"]
WINE_PREFIX = [sys.executable, "-m", "tools.wine_prefix"]
REPORT = "windows-cp932"


def tool(command, failure):
    """The stripped stdout of a harness tool run from the source tree; its failure ends the
    lab with 125, saying FAILURE when given."""
    done = subprocess.run(command, stdout=subprocess.PIPE, text=True, check=False,
                          env=dict(os.environ, PYTHONPATH=lab.ROOT))
    if done.returncode != 0:
        if failure:
            lab.die(failure)
        raise SystemExit(125)
    return done.stdout.strip()


def expected_ids(boards):
    """The sorted "VID PID SERIAL" lines Wine should offer for BOARDS: one per interface of
    every board whose node the lab user may open for reading and writing."""
    ids = []
    for board in boards:
        vid, pid, serial, count, mode = (board.split(":") + ["", ""])[:5]
        if int(mode or "0666", 8) & 6 == 6:
            ids += [f"{vid} {pid} {serial}"] * int(count or "1")
    return sorted(ids)


def hid_rows(listed):
    """The lister's HID lines: (VID, PID, SERIAL, PATH) each."""
    rows = []
    for line in listed.splitlines():
        fields = line.split("\t")
        if fields[0] == "hid" and len(fields) >= 5:
            rows.append((fields[1], fields[2], fields[3], fields[4]))
    return rows


def lab_ids(rows):
    """The sorted "VID PID SERIAL" of the lab boards (the units' vendor's) among ROWS."""
    return sorted(f"{vid} {pid} {serial}" for vid, pid, serial, _ in rows
                  if lab.is_unit_vendor(vid))


def read(path, mode="r"):
    """A record's content; None when the guest never wrote it."""
    try:
        with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8",
                                                          "errors": "replace"})) as f:
            return f.read()
    except FileNotFoundError:
        return None


def shown(raw):
    """A report as UTF-8 lines with CR shown as \\r."""
    return raw.decode("cp932", errors="ignore").replace("\r", "\\r").split("\n")


def judge(folder, count, status, server):
    """What differed in a scenario's records from COUNT units, exit status STATUS and the
    prefix's server SERVER; empty when it passed."""
    recorded = read(f"{folder}/exe.status")
    if not recorded:
        return "nothing recorded: the boards could not be plugged"
    listed = read(f"{folder}/lister.out")
    if not listed:
        errors = (read(f"{folder}/lister.err") or "").splitlines()[:3]
        return "the lister printed nothing: " + " ".join(errors)
    rows = hid_rows(listed)
    offered, expected = lab_ids(rows), (read(f"{folder}/expect") or "").splitlines()
    if offered != expected:
        return (f"Wine offered lab boards [{';'.join(offered)}], "
                f"expected [{';'.join(expected)}]")
    if not any(not lab.is_unit_vendor(vid) for vid, _, _, _ in rows):
        return "none of Wine's own HID devices is present to be skipped"
    paths = [path for vid, pid, _, path in rows if lab.is_unit(vid, pid)]
    if len(paths) != count:
        return f"the lister sees {len(paths)} USB-IO2 interfaces, not {count}"
    if count == 0:
        report = report_text.none(REPORT)
    else:
        report = report_text.count_line(REPORT, count) + b"".join(
            path.encode("cp932") + b"\r\n" for path in paths)
    printed = read(f"{folder}/exe.out", "rb") or b""
    if printed != report:
        diff = difflib.unified_diff(shown(report), shown(printed), "expected", "printed",
                                    lineterm="")
        return ("the report differs (expected, then printed, as UTF-8 with CR shown as \\r):\n"
                + "\n".join("    " + line for line in diff))
    if recorded.strip() != str(status):
        return f"exit status {recorded.strip()}, expected {status}"
    ran_on = (read(f"{folder}/server") or "").rstrip("\n")
    if ran_on != server:
        return f"the prefix's Wine server was [{lab.oneline(ran_on)}], not {server}"
    return ""


def install_deps():
    """Wine and the Japanese locale come with the project's own dependencies."""
    if subprocess.run([os.path.join(lab.ROOT, "scripts", "install-deps")], stdout=sys.stderr,
                      check=False).returncode != 0:
        lab.die("cannot install the dependencies")


def main(args):
    arch = "win32"
    if args[:1] == ["--arch"]:
        arch = args[1] if len(args) > 1 else ""
        args = args[2:]
    if arch not in WIDTHS:
        lab.die(f"run_lab: --arch is win32 or win64, not '{arch}'")
    if len(args) != 2:
        lab.die(USAGE)
    kind, server, guest_time = WIDTHS[arch]
    scenarios = lab.scenarios("wine")
    for scenario in scenarios:
        if [who for who, _ in scenario.runs] != ["lab"]:
            lab.die(f"{scenario.name}: the Wine lab runs as the lab user alone, not as "
                    + " ".join(f"{who}:{n}" for who, n in scenario.runs))

    install_deps()
    # The lab user's prefix, made through the Wine route and used in place in the guest cache.
    route = tool([*WINE_ROUTE, "--which"], None)
    print(f"lab: the scenarios run in the lab guest, in a {arch} prefix; the lab's Wine prefix "
          f"takes the {route} route", file=sys.stderr, flush=True)
    prefix = tool([*WINE_PREFIX, kind], "no Wine prefix for the lab")

    work = lab.make_work("usbio2-lab")
    os.chmod(work, 0o755)  # the lab user in the guest runs the programs from here
    failed = None
    try:
        # Our own copies: the build may replace the originals while the guest runs.
        shutil.copy(args[0], f"{work}/usbio2-list.exe")
        shutil.copy(args[1], f"{work}/hid_lister.exe")
        shutil.copy(f"{HERE}/wine-scenarios", work)
        with open(f"{work}/wine.env", "w", encoding="utf-8") as f:
            f.writelines(f"{name}={value}\n" for name, value
                         in wine_env.environment(arch, SESSION_PREFIX).items())
        folders = []
        for scenario in scenarios:
            folder = f"{work}/{scenario.name}"
            os.mkdir(folder)
            with open(f"{folder}/boards", "w", encoding="utf-8") as f:
                f.write(" ".join(scenario.boards) + "\n")
            with open(f"{folder}/expect", "w", encoding="utf-8") as f:
                f.writelines(line + "\n" for line in expected_ids(scenario.boards))
            folders.append(folder)

        lab.run_guest(guest_time, [
            "--work", work, "--", "sh", f"{work}/wine-scenarios", str(cache.LAB_UID), prefix,
            f"{work}/wine.env", f"{work}/usbio2-list.exe", f"{work}/hid_lister.exe", *folders])

        verdicts = lab.Verdicts()
        for scenario, folder in zip(scenarios, folders):
            count = scenario.runs[0][1]
            status = 1 if count == 0 else count
            verdicts.verdict(scenario.name, judge(folder, count, status, server),
                             f"{count} USB-IO2 interface(s), report and status {status} as "
                             f"expected, on {server}")
        result = verdicts.summary()
        failed = verdicts.failed
        return result
    finally:
        # The records stay for a look when something failed.
        if failed == 0 and not os.environ.get("USBIO2_LAB_KEEP"):
            shutil.rmtree(work)
        else:
            print(f"lab: records kept in {work}", flush=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
