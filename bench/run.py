# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Prints the cost of a run as a table: ratios of times, each measured in this one run with
alternated repetitions and medians, and beside them counts of work (instructions, system
calls, platform calls), which barely move from run to run. Writes the same figures to
build/bench/results.json (bench/compare compares two such files). Not part of the tests: no
figure here is asserted.

  bench/run [--counts-only]

--counts-only leaves out the timed figures, for a second look at the counts alone."""

import json
import os
import platform
import statistics
import subprocess
import sys

from bench import counts, results
from tools import wine_prefix, wine_route

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
RESULTS = os.path.join(BUILD, "bench", "results.json")
RUNS = 20
# How many times each count is taken in the lab guest: its spread shows what still moves it.
COUNT_REPEATS = 2
# The lab guest's CPU model for the benchmarks: the C library picks its string functions by
# the CPU, and valgrind shows its programs a CPU after the one it runs on. And its clock
# source: the kernel's watchdog, under emulation, would drop the TSC halfway through a run,
# and every clock read of the programs would then become a system call.
GUEST_CPU = "Nehalem-v1"
GUEST_KERNEL_PARAMETERS = "clocksource=tsc tsc=reliable"
CLOCKSOURCE = "/sys/devices/system/clocksource/clocksource0/current_clocksource"

# The lab guest's command.
GUEST_RUN = [sys.executable, "-m", "guest.run"]
# The Wine route's, the interpreter's own path into the guest.
WINE_ROUTE = [sys.executable, "-m", "tools.wine_route"]

FIGURES = results.Figures()


def sh(*args, **kwargs):
    return subprocess.run(args, check=True, cwd=ROOT, **kwargs)


def modules_env(**variables):
    """This environment, with the source tree as the import root of the Python it starts."""
    return dict(os.environ, PYTHONPATH=ROOT, **variables)


def build():
    sh("scripts/install-deps")
    for package in ("libbenchmark-dev", "strace"):
        if subprocess.run(["dpkg-query", "-W", package], capture_output=True).returncode:
            sh("apt-get", "install", "-y", "-q", package)
    for preset in ("bench-host", "bench-win32"):
        sh("cmake", "--preset", preset, stdout=subprocess.DEVNULL)
        sh("cmake", "--build", "--preset", preset, stdout=subprocess.DEVNULL)


def finder_rows():
    out = subprocess.run(
        [os.path.join(BUILD, "bench-host", "bin", "finder_benchmark"), "--benchmark_format=json",
         "--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
         "--benchmark_min_time=0.1"], check=True, capture_output=True, text=True).stdout
    def ns_per_interface(b):
        return b["real_time"] * {"us": 1e3, "ns": 1.0, "ms": 1e6}[b["time_unit"]] / int(
            b["interfaces"])
    medians, samples = {}, {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b
        elif b.get("run_type") == "iteration":
            samples.setdefault(b["run_name"], []).append(ns_per_interface(b))
    rows, per_interface = [], {}
    for name, b in medians.items():
        n, units = int(b["interfaces"]), int(b["units"])
        # The median of the repetitions, as the benchmark's own median aggregate gives it.
        _, ns, _ = FIGURES.add_samples(
            "finder time per interface, %d interfaces, %d units" % (n, units), samples[name], "ns")
        per_interface[(n, units)] = ns
        rows.append(("finder, %d interfaces, %d units" % (n, units),
                     "%.1f ns/interface; live %d blocks, %d bytes" %
                     (ns, b["live_blocks"], b["live_bytes"])))
        if (n, units) == (100000, 10):
            live_small = medians["FindOnePercent/1000/10"]
            rows.append(("live heap, 100 000 vs 1 000 interfaces, 10 units each",
                         "%.2f (bytes ratio)" % (b["live_bytes"] / live_small["live_bytes"])))
    rows.append(("finder per interface, 100 000 vs 1 000 (1 % units)",
                 "%.2f (1.00 is linear)" % (per_interface[(100000, 1000)] / per_interface[(1000, 10)])))
    rows.append(("finder per interface, 10 000 vs 1 000 (1 % units)",
                 "%.2f" % (per_interface[(10000, 100)] / per_interface[(1000, 10)])))
    return rows


def size_rows():
    bin_dir = os.path.join(BUILD, "bench-win32", "bin")
    ours = os.path.getsize(os.path.join(bin_dir, "usbio2-list.exe"))
    crt = os.path.getsize(os.path.join(bin_dir, "usbio2-list-crt.exe"))
    FIGURES.add("exe size", ours, "bytes")
    FIGURES.add("exe size, CRT-free vs linked against msvcrt", ours / crt, "ratio")
    return [("exe size, CRT-free vs linked against msvcrt",
             "%.3f (%d vs %d bytes, the latter also needing its DLLs)" % (ours / crt, ours, crt))]


def wine_rows():
    """The exe's Wine run against two floors, through the Wine route (on this machine, or in
    the emulated guest where this one runs no 32-bit x86 program): a CRT-free exe that only
    exits, and one that makes the exe's start-up and HID calls but prints nothing. Each ratio
    is taken pair by pair over the alternated rounds and shown as its quartiles."""
    bin_dir = os.path.join(BUILD, "bench-win32", "bin")
    route = wine_route.which()
    prefix = wine_prefix.prepared("plain", os.path.join(BUILD, "bench-win32", "wine-prefix"))
    names = ("usbio2-list.exe", "silent-finder.exe", "do-nothing.exe")
    exes = [os.path.join(bin_dir, name) for name in names]
    out = subprocess.run(
        WINE_ROUTE + ["--share", "ro:" + ROOT,
                      "--share", "rw:" + os.path.join(BUILD, "bench-win32"), "--",
                      sys.executable, "-m", "bench.wine_runs", prefix, str(RUNS)] + exes,
        check=True, capture_output=True, text=True, env=modules_env()).stdout
    times = json.loads(out)
    ours, silent, floor = (times[exe] for exe in exes)
    _, ours_ms, _ = FIGURES.add_samples("Wine run with no devices", [t * 1e3 for t in ours],
                                        "ms")
    rows = []
    for label, other in (("a do-nothing exe", floor), ("the exe less its report", silent)):
        low, mid, high = FIGURES.add_samples(
            "Wine run vs %s" % label, [a / b for a, b in zip(ours, other)], "ratio")
        rows.append(("Wine run with no devices vs %s (%s route, %d alternated rounds)"
                     % (label, route, RUNS),
                     "%.2f (quartiles %.2f to %.2f; medians %.1f ms vs %.1f ms)"
                     % (mid, low, high, ours_ms, statistics.median(other) * 1e3)))
    return rows


# (a) today's lab boards: two units and another product of the vendor; (b) one unit among
# three foreign USB HID boards (a mouse's, a keyboard's and a gamepad's IDs).
LAB_BOARD_SETS = [
    ("3 boards: 0120, 0121, 0122", ["1352:0120:B0120", "1352:0121:B0121", "1352:0122:B0122"]),
    ("1 unit among 3 foreign boards",
     ["1352:0120:B0120", "046d:c077:BMOUSE", "046d:c31c:BKEYS", "0b05:1867:BPAD"]),
]


def expected_counts(boards):
    """How many of BOARDS the tool and hid_enumerate(vendor, 0) must find, from the tests'
    board table (tests/data/boards.tsv): the units, and every board of the units' vendor."""
    with open(os.path.join(ROOT, "tests", "data", "boards.tsv"), encoding="utf-8") as f:
        rows = [line.split("\t") for line in f.read().splitlines()
                if line and not line.startswith("#")]
    header = rows[0]
    table = [dict(zip(header, row)) for row in rows[1:]]
    units = {(r["vid"], r["pid"]) for r in table if r["unit"] == "yes"}
    vendors = {vid for vid, _ in units}
    ids = [tuple(board.split(":")[:2]) for board in boards]
    return [sum(i in units for i in ids), sum(vid in vendors for vid, _ in ids)]


# The peer's arguments: the lab's hidapi lister (tests/lab/linux/hidapi_lister.c) only listing,
# hid_enumerate(0x1352, 0) once, its count as its status.
PEER_QUERY = "--count vendor:1352:0000"


def lab_rows(timed):
    """The Linux build against hidapi's hid_enumerate on the same real devices in the lab
    guest, with a program that only exits as the floor, for each board set in one guest: the
    times of alternated runs (when TIMED), then the counts of each program's whole run
    (bench/guest_counts.sh). All three are built here and reached through the guest's view of
    this machine's file system. They run under a Japanese UTF-8 locale, as the tool's users
    would. Returns the rows and the guest's kernel."""
    out_dir = os.path.join(BUILD, "bench-linux")
    sh("cmake", "--preset", "linux", "-B", out_dir, "-DUSBIO2_LINUX_TESTS=OFF",
       stdout=subprocess.DEVNULL)
    sh("cmake", "--build", out_dir, stdout=subprocess.DEVNULL)
    harness = os.path.join(out_dir, "alternate_runs")
    peer = os.path.join(out_dir, "hidapi_lister")
    floor = os.path.join(out_dir, "do_nothing")
    sh("g++", "-std=c++20", "-O2", "-o", harness, "bench/alternate_runs.cpp")
    sh("gcc", "-O2", "-o", peer, "tests/lab/linux/hidapi_lister.c", "-lhidapi-hidraw")
    sh("gcc", "-O2", "-o", floor, "bench/do_nothing_linux.c")
    tool = os.path.join(out_dir, "bin", "usbio2-list")
    profiles = os.path.join(BUILD, "bench", "counts")
    subprocess.run(["rm", "-rf", profiles], check=True)
    os.makedirs(profiles)
    # Per board set: the tool's and the peer's statuses (their counts, checked below so that
    # a wrong set-up cannot pass for a figure), then the times and the counts.
    script = 'set -e; export LC_ALL=ja_JP.UTF-8; echo "kernel $(uname -r)"\n'
    for i, (_, boards) in enumerate(LAB_BOARD_SETS):
        script += '"$LAB_BOARDS" set %s\n' % " ".join(boards)
        script += ('"$1" >/dev/null && s=0 || s=$?; "$2" %s && p=0 || p=$?; '
                   'echo "status %d $s $p"\n' % (PEER_QUERY, i))
        if timed:
            script += ('"$4" %d "$1" -- "$2" %s -- "$3" | sed "s/^/times %d /"\n'
                       % (RUNS, PEER_QUERY, i))
        script += ('"$5" "$6" set%d %d tool="$1" peer="$2 %s" floor="$3"\n'
                   % (i, COUNT_REPEATS, PEER_QUERY))
        script += 'echo "clocksource $(cat %s)"\n' % CLOCKSOURCE
    # The guest's /tmp is its own: a checkout there is reached through a share.
    out = subprocess.run(GUEST_RUN + ["--memory", "1024", "--timeout", "3600",
                                      "--share", "ro:" + ROOT, "--share", "rw:" + profiles,
                                      "--", "sh", "-c", script, "bench", tool, peer, floor,
                                      harness, os.path.join(ROOT, "bench", "guest_counts.sh"),
                                      profiles],
                         check=True, capture_output=True, text=True, cwd=ROOT,
                         env=modules_env(USBIO2_GUEST_CPU=GUEST_CPU,
                                         USBIO2_GUEST_APPEND=GUEST_KERNEL_PARAMETERS)).stdout
    kernel, statuses, times, clocks = None, {}, {}, set()
    for line in out.splitlines():
        fields = line.split()
        if fields[:1] == ["kernel"]:
            kernel = fields[1]
        elif fields[:1] == ["status"]:
            statuses[int(fields[1])] = [int(x) for x in fields[2:]]
        elif fields[:1] == ["clocksource"]:
            clocks.add(fields[1])
        elif fields[:1] == ["times"]:
            times.setdefault(int(fields[1]), []).append([float(x) / 1e3 for x in fields[2:]])
    rows = [("lab guest's clock source after each board set's counts", ", ".join(sorted(clocks)))]
    for i, (name, boards) in enumerate(LAB_BOARD_SETS):
        if statuses.get(i) != expected_counts(boards):
            raise SystemExit("lab bench, %s: the tool and hidapi found %s, not %s"
                             % (name, statuses.get(i), expected_counts(boards)))
        if timed:
            rows += lab_time_rows(name, *times[i])
        rows += lab_count_rows(name, profiles, "set%d" % i)
    return rows, kernel


def lab_time_rows(name, ours, theirs, nothing):
    """The medians of the alternated runs of the tool, the peer and the floor, in ms."""
    medians = [FIGURES.add_samples("lab %s: %s time" % (name, who), samples, "ms")[1]
               for who, samples in (("tool", ours), ("hid_enumerate", theirs),
                                    ("floor", nothing))]
    ours, theirs, nothing = medians
    FIGURES.add("lab %s: time, tool vs hid_enumerate" % name, ours / theirs, "ratio")
    FIGURES.add("lab %s: time above the floor, tool vs hid_enumerate" % name,
                (ours - nothing) / (theirs - nothing), "ratio")
    return [("Linux tool vs hid_enumerate(0x1352, 0) in the lab guest, %s (%d alternated runs)"
             % (name, RUNS),
             "%.2f (median %.1f ms vs %.1f ms; a program that only exits %.1f ms; "
             "above that floor %.2f; emulated)"
             % (ours / theirs, ours, theirs, nothing, (ours - nothing) / (theirs - nothing)))]


def lab_count_rows(name, profiles, tag):
    """Instructions and system calls of the tool, the peer and the floor, each repetition in
    its own column, with the ratios tool/peer and (tool - floor)/(peer - floor)."""
    programs = ("tool", "peer", "floor")
    instructions, syscalls = {}, {}
    for who in programs:
        for repeat in range(1, COUNT_REPEATS + 1):
            base = os.path.join(profiles, "%s-%s-%d" % (tag, who, repeat))
            profile = counts.Profile(base + ".callgrind")
            instructions.setdefault(who, []).append(profile.total)
            syscalls.setdefault(who, []).append(counts.strace_counts(base + ".strace"))
            if repeat == 1:
                write_profile_summary(base + ".txt", profile)
    rows = []
    for what, unit, values in (
            ("instructions", "instructions", instructions),
            ("system calls", "calls", {w: [sum(c.values()) for c in v]
                                       for w, v in syscalls.items()})):
        for who in programs:
            for repeat, value in enumerate(values[who], 1):
                FIGURES.add("lab %s: %s %s, count %d" % (name, label(who), what, repeat), value,
                            unit)
        tool, peer, floor = (values[w] for w in programs)
        ratio = [t / p for t, p in zip(tool, peer)]
        above = [(t - f) / (p - f) for t, p, f in zip(tool, peer, floor)]
        FIGURES.add("lab %s: %s, tool vs hid_enumerate" % (name, what), ratio[0], "ratio")
        FIGURES.add("lab %s: %s above the floor, tool vs hid_enumerate" % (name, what),
                    above[0], "ratio")
        spread = max(spread_percent(values[w]) for w in programs)
        rows.append(("Linux tool vs hid_enumerate, %s, %s (counts %s)"
                     % (name, what, " / ".join(str(r) for r in range(1, COUNT_REPEATS + 1))),
                     "%s (tool %s; peer %s; floor %s; above the floor %s; largest spread "
                     "%.2f %%)" % (" / ".join("%.3f" % r for r in ratio),
                                    " / ".join(map(str, tool)), " / ".join(map(str, peer)),
                                    " / ".join(map(str, floor)),
                                    " / ".join("%.3f" % r for r in above), spread)))
    for who in programs:
        by_name = syscalls[who][0]
        rows.append(("system calls of one %s run, %s" % (label(who), name),
                     ", ".join("%s %d" % item for item in
                               sorted(by_name.items(), key=lambda item: (-item[1], item[0])))))
    return rows


def label(who):
    return {"tool": "Linux tool", "peer": "hid_enumerate", "floor": "floor"}[who]


def spread_percent(values):
    return (max(values) - min(values)) * 100.0 / min(values) if min(values) else 0.0


def write_profile_summary(path, profile):
    """Where a program's instructions go: by object, and its 25 costliest functions."""
    with open(path, "w", encoding="utf-8") as f:
        f.write("total %d\n\nby object:\n" % profile.total)
        for ob, cost in profile.by_object():
            f.write("%12d %5.1f%%  %s\n" % (cost, cost * 100.0 / profile.total, ob))
        f.write("\ncostliest functions (own cost):\n")
        for (ob, fn), cost in profile.top_functions(25):
            f.write("%12d %5.1f%%  %s  [%s]\n" % (cost, cost * 100.0 / profile.total, fn,
                                                 os.path.basename(ob or "?")))


# The finder over the in-memory platform: sizes of the table (1 % of them units) and the
# fixed number of calls at each.
FINDER_COUNT_SIZES = ((1000, 10), (100000, 1000))
FINDER_COUNT_CALLS = 5


def finder_part(function):
    """The parts of the finder's profile counted apart: the in-memory platform, which the
    finder does not own, and the heap, which it does."""
    if not function:
        return None
    if function.startswith("hid_platform::"):
        return "platform"
    if function.startswith(("AllocateMemory(", "ReleaseMemory(")):
        return "heap"
    return None


def finder_count_rows():
    """Instructions per interface inside FindTargetDevices (callgrind, collecting only there),
    less those of the in-memory platform it calls, which are counted apart."""
    program = os.path.join(BUILD, "bench-host", "bin", "finder_counts")
    out_dir = os.path.join(BUILD, "bench", "finder")
    os.makedirs(out_dir, exist_ok=True)
    own, rows = {}, []
    for interfaces, units in FINDER_COUNT_SIZES:
        out = os.path.join(out_dir, "finder-%d.callgrind" % interfaces)
        found = subprocess.run(
            ["env", "-i", "PATH=/usr/bin:/bin", "setarch", platform.machine(), "-R",
             "valgrind", "-q", "--tool=callgrind", "--toggle-collect=FindTargetDevices*",
             "--callgrind-out-file=" + out, program, str(interfaces), str(units),
             str(FINDER_COUNT_CALLS)],
            check=True, capture_output=True, text=True).stdout.split()
        if found != [str(units)] * FINDER_COUNT_CALLS:
            raise SystemExit("finder counts: %d interfaces gave %s, not %d units each call"
                             % (interfaces, found, units))
        profile = counts.Profile(out, apart=finder_part)
        write_profile_summary(out[:-len(".callgrind")] + ".txt", profile)
        visited = interfaces * FINDER_COUNT_CALLS
        platform_cost = profile.apart.get("platform", 0) / visited
        own[interfaces] = FIGURES.add(
            "finder instructions per interface, %d interfaces" % interfaces,
            profile.total / visited - platform_cost, "instructions")
        heap = FIGURES.add("finder heap instructions per interface, %d interfaces" % interfaces,
                           profile.apart.get("heap", 0) / visited, "instructions")
        FIGURES.add("in-memory platform instructions per interface, %d interfaces" % interfaces,
                    platform_cost, "instructions")
        rows.append(("finder instructions per interface, %d interfaces, %d units, %d calls"
                     % (interfaces, units, FINDER_COUNT_CALLS),
                     "%.1f, of which %.1f in the heap (the in-memory platform's own %.1f "
                     "counted apart)" % (own[interfaces], heap, platform_cost)))
    large, small = FINDER_COUNT_SIZES[-1][0], FINDER_COUNT_SIZES[0][0]
    ratio = FIGURES.add("finder instructions per interface, %d vs %d interfaces" % (large, small),
                        own[large] / own[small], "ratio")
    rows.append(("finder instructions per interface, %d vs %d interfaces" % (large, small),
                 "%.4f (1.00 is flat; goal within 0.95 to 1.05)" % ratio))
    return rows


# Wine runs over this many simulated interfaces (none a unit): with none, the calls of a run;
# the difference between the other two, per interface, the calls of an interface.
EXE_CALL_SIZES = (0, 10, 100)


def exe_call_rows():
    """Every call the exe makes into the platform, per run and per interface, against the
    least that its walk needs (counts.WALK_PER_RUN, counts.WALK_PER_INTERFACE)."""
    bin_dir = os.path.join(BUILD, "bench-win32", "bin")
    prefix = os.path.join(BUILD, "bench-win32", "calls-prefix")
    fakes = os.path.join(BUILD, "bench-win32", "tests", "wine_fakes")
    env = modules_env(USBIO2_WINEPREFIX=prefix, USBIO2_WINEARCH="win32")
    env.pop("USBIO2_GUEST_SERVER", None)
    sh(sys.executable, "-m", "tests.wine.make_prefix", fakes, stdout=subprocess.DEVNULL, env=env)
    out = subprocess.run(
        WINE_ROUTE + ["--quiet", "--share", "ro:" + ROOT,
                      "--share", "rw:" + os.path.join(BUILD, "bench-win32"), "--",
                      sys.executable, "-m", "bench.exe_calls",
                      os.path.join(bin_dir, "usbio2-list.exe")]
        + [str(n) for n in EXE_CALL_SIZES],
        check=True, capture_output=True, text=True, env=env).stdout
    calls = {int(n): c for n, c in json.loads(out).items()}
    per_run = calls[0]
    few, many = EXE_CALL_SIZES[1:]
    per_interface = {name: (calls[many].get(name, 0) - calls[few].get(name, 0)) / (many - few)
                     for name in set(calls[many]) | set(calls[few])}
    per_interface = {name: n for name, n in per_interface.items() if n}
    walk_run = {name: n for name, n in per_run.items() if name in counts.WALK_PER_RUN}
    walk_interface = {name: n for name, n in per_interface.items()
                      if name in counts.WALK_PER_INTERFACE}
    # Each call missing or made beyond the least counts, so that one of each cannot add up to 0.
    excess_run = counts.beyond_minimum(walk_run, counts.WALK_PER_RUN)
    excess_interface = counts.beyond_minimum(walk_interface, counts.WALK_PER_INTERFACE)
    FIGURES.add("exe platform calls per run, no interfaces", sum(per_run.values()), "calls")
    FIGURES.add("exe walk calls per run beyond the least",
                sum(abs(n) for n in excess_run.values()), "calls")
    FIGURES.add("exe platform calls per interface", sum(per_interface.values()), "calls")
    FIGURES.add("exe walk calls per interface beyond the least",
                sum(abs(n) for n in excess_interface.values()), "calls")

    def listing(table):
        return ", ".join("%s %g" % (name.split(".")[1], n) for name, n in sorted(table.items()))

    def against(excess):
        return "as the least" if not excess else "beyond the least: " + listing(excess)
    return [
        ("exe platform calls per run (Wine, no interfaces)",
         "%d: %s" % (sum(per_run.values()), listing(per_run))),
        ("exe walk calls per run vs the least (%d)" % sum(counts.WALK_PER_RUN.values()),
         "%d, %s" % (sum(walk_run.values()), against(excess_run))),
        ("exe platform calls per interface (%d vs %d interfaces)" % (many, few),
         "%g: %s" % (sum(per_interface.values()), listing(per_interface))),
        ("exe walk calls per interface vs the least (%d)" % sum(counts.WALK_PER_INTERFACE.values()),
         "%g, %s" % (sum(walk_interface.values()), against(excess_interface))),
    ]


def main():
    sys.stdout.reconfigure(line_buffering=True)
    timed = sys.argv[1:] != ["--counts-only"]
    if sys.argv[1:] not in ([], ["--counts-only"]):
        raise SystemExit("usage: bench/run [--counts-only]")
    build()
    rows = finder_rows() + size_rows() + wine_rows() if timed else []
    rows += finder_count_rows() + exe_call_rows()
    lab, kernel = lab_rows(timed)
    rows += lab
    machine = "%s, %d cores, %s" % (platform.node(), os.cpu_count(), platform.platform())
    print("machine: %s; lab guest: QEMU -cpu %s, kernel %s" % (machine, GUEST_CPU, kernel))
    width = max(len(r[0]) for r in rows)
    for name, value in rows:
        print("| %-*s | %s |" % (width, name, value))
    results.write(RESULTS, ROOT, FIGURES, kernel, machine)
    print("figures written to %s" % os.path.relpath(RESULTS, ROOT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
