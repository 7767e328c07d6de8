# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""What the lab runners share on this machine: the tables, the work directory, the guest.

The tables are the tests' own statement, read here and nowhere else on the host:

    boards()           the board table (tests/data/boards.tsv) as dicts of its columns
    units()            the "VID:PID" of every unit in it, in table order
    is_unit(vid, pid)  whether an identity is a unit's (4 hex digits each, lower case)
    is_unit_vendor(vid)  whether a vendor ID is some unit's
    scenarios(lab)     the rows of the scenario table (tests/data/lab_scenarios.txt) that LAB
                       ("wine" or "linux") runs, in order, as Scenario tuples

The guest and its work directory:

    prepare_guest(packages, udev=False)  the host packages installed, the guest's kernel (and
                       udev) fetched into the cache: a Guest with kernel_root, kernel_version,
                       udev_root, lab_uid
    make_work(prefix)  a fresh work directory under /tmp with what every guest-side script
                       sources beside it (lab.sh, deadline.sh) and
                       "units", the units' identities one a line; the caller removes it
    run_guest(timeout, args)  guest.run with a time-out (USBIO2_LAB_GUEST_TIMEOUT when set);
                       when the guest fails, says so and exits 125 with no scenario judged

The report:

    die(message)       "lab: MESSAGE" on stderr, exit 125: the lab could not be prepared
    oneline(text)      lines joined by ";", for one-line reports
    Verdicts           verdict(name, failure, passed) prints one PASS or FAIL line (an empty
                       failure passes); summary() closes the report and returns the status
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
from typing import NamedTuple

from guest import cache

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LABS = os.path.join(ROOT, "tests", "lab")
BOARDS = os.path.join(ROOT, "tests", "data", "boards.tsv")
SCENARIOS = os.path.join(ROOT, "tests", "data", "lab_scenarios.txt")
# The guest's one entry point.
GUEST_RUN = [sys.executable, "-m", "guest.run"]
# What the guest-side scripts source from the work directory.
GUEST_SIDE = [os.path.join(LABS, "lab.sh"), os.path.join(ROOT, "guest", "deadline.sh")]
WHO = ("root", "lab", "plugdev")


def die(message):
    print("lab: " + message, file=sys.stderr, flush=True)
    raise SystemExit(125)


def oneline(text):
    return text.replace("\n", ";").removesuffix(";")


def _rows(path, separator):
    """The rows of a table whose first line that is no comment names its columns, as dicts."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = [line for line in f.read().splitlines() if line and not line.startswith("#")]
    except OSError as e:
        die(f"cannot read {path}: {e.strerror}")
    if not lines:
        die(f"{path} has no header line")
    header = lines[0].split(separator)
    rows = []
    for line in lines[1:]:
        fields = line.split(separator)
        if len(fields) != len(header):
            die(f"{path}: a row without {len(header)} fields: {line}")
        rows.append(dict(zip(header, fields)))
    return header, rows


def boards(path=BOARDS):
    header, rows = _rows(path, "\t")
    missing = {"name", "vid", "pid", "unit"} - set(header)
    if missing:
        die(f"{path}: no column {', '.join(sorted(missing))}")
    return rows


def units(path=BOARDS):
    found = [f"{row['vid']}:{row['pid']}" for row in boards(path) if row["unit"] == "yes"]
    if not found:
        die(f"no unit in {path}")
    return found


def is_unit(vid, pid):
    return f"{vid}:{pid}" in units()


def is_unit_vendor(vid):
    return any(unit.split(":")[0] == vid for unit in units())


class Scenario(NamedTuple):
    """One row for one lab. runs: (WHO, COUNT) pairs; modes: SERIAL=MODE:OWNER:GROUP words;
    uhid: uhid_devices' words; nodes: node numbers (ints). Empty fields are empty tuples."""
    name: str
    boards: tuple
    runs: tuple
    step: str
    modes: tuple
    uhid: tuple
    nodes: tuple


def _runs(path, name, words):
    runs = []
    for word in words:
        who, _, count = word.partition(":")
        if who not in WHO or not count.isdigit():
            die(f"{path}: {name}: not WHO:COUNT: {word}")
        runs.append((who, int(count)))
    return tuple(runs)


def scenarios(lab, path=SCENARIOS):
    if lab not in ("wine", "linux"):
        die(f"no lab {lab}")
    header, rows = _rows(path, "|")
    missing = {"name", "boards", "wine", "linux", "step", "modes", "uhid", "nodes"} - set(header)
    if missing:
        die(f"{path}: no column {', '.join(sorted(missing))}")
    found = []
    for row in rows:
        if row[lab] == "":
            die(f"{path}: no {lab} runs in row {row['name']}")
        if row[lab] == "-":
            continue
        if row["step"] not in ("", "udev", "purge", "links"):
            die(f"{path}: {row['name']}: no step {row['step']}")
        nodes = row["nodes"].split()
        if not all(n.isdigit() for n in nodes):
            die(f"{path}: {row['name']}: nodes are numbers: {row['nodes']}")
        found.append(Scenario(row["name"], tuple(row["boards"].split()),
                              _runs(path, row["name"], row[lab].split()), row["step"],
                              tuple(row["modes"].split()), tuple(row["uhid"].split()),
                              tuple(int(n) for n in nodes)))
    if not found:
        die(f"no scenario for the {lab} lab")
    return found


class Guest(NamedTuple):
    kernel_root: str
    kernel_version: str
    udev_root: str
    lab_uid: int


def prepare_guest(packages=(), udev=False):
    """Everything the guest needs from this machine, in the guest cache (guest.cache), taking
    turns with other runs at preparing it."""
    cache.need_packages(*packages)
    kernel = cache.kernel()
    with cache.lock():
        udev_root = cache.udev() if udev else ""
    return Guest(kernel.root, kernel.version, udev_root, cache.LAB_UID)


def make_work(prefix):
    work = tempfile.mkdtemp(prefix=prefix + ".", dir="/tmp")
    for path in GUEST_SIDE:
        shutil.copy(path, work)
    with open(os.path.join(work, "units"), "w", encoding="utf-8") as f:
        f.write("".join(unit + "\n" for unit in units()))
    return work


def run_guest(timeout, args):
    timeout = os.environ.get("USBIO2_LAB_GUEST_TIMEOUT") or str(timeout)
    start = time.monotonic()
    sys.stdout.flush()
    status = subprocess.run([*GUEST_RUN, "--timeout", timeout, *args],
                            env=dict(os.environ, PYTHONPATH=ROOT), check=False).returncode
    print(f"lab: guest ran for {int(time.monotonic() - start)} s")
    if status != 0:
        print(f"FAIL lab: the guest failed (status {status}); no scenario ran to its end",
              flush=True)
        raise SystemExit(125)


class Verdicts:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def verdict(self, name, failure, passed):
        if failure:
            print(f"FAIL {name}: {failure}", flush=True)
            self.failed += 1
        else:
            print(f"PASS {name}: {passed}", flush=True)
            self.passed += 1

    def summary(self):
        print(f"lab: {self.passed} passed, {self.failed} failed", flush=True)
        return 0 if self.failed == 0 else 1

