# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Lays out a guest's work folder and gives the QEMU command that boots it; for guest.run (one
command, then power off) and guest.serve (a guest that serves commands until told to stop)."""

import os
import re
import shutil
import signal
import sys
from dataclasses import dataclass, field
from typing import List

from guest import cache, deadline


def quoted(args):
    """ARGS as one line of sh words, each in single quotes."""
    return "".join("'%s' " % arg.replace("'", "'\\''") for arg in args)


def load_factor():
    """The load factor; a refused one is a failure of the guest, which could not run (125)."""
    try:
        return deadline.load_factor()
    except SystemExit:
        return cache.die("no load factor for the guest")


def whole_seconds(text):
    """TEXT, a time in whole seconds as an option gives it, scaled by the load factor; a
    malformed one ends the program with status 125."""
    if not re.fullmatch(r"[0-9]+", text):
        print('deadline: a time in whole seconds, not "%s"' % text, file=sys.stderr)
        raise SystemExit(125)
    return int(text) * load_factor()


def options(args, takes, usage, allow_rest=False):
    """ARGS parsed: TAKES maps each option to its default (a list: it repeats); with
    ALLOW_REST, "--" ends them and what follows is returned too. Anything else ends the
    program with USAGE's complaint (status 125)."""
    got = {name: list(default) if isinstance(default, list) else default
           for name, default in takes.items()}
    while args:
        if allow_rest and args[0] == "--":
            return got, args[1:]
        name = args[0]
        if name not in takes:
            cache.die("unknown option " + name)
        if len(args) < 2:
            cache.die(usage)
        if isinstance(got[name], list):
            got[name].append(args[1])
        else:
            got[name] = args[1]
        args = args[2:]
    return got, []


@dataclass
class Layout:
    work: str                     # the work folder, absolute
    virtfs: List[str] = field(default_factory=list)   # QEMU's options for the shared folders

    @property
    def meta(self):
        return os.path.join(self.work, ".guest")


def layout(work, command, boards, shares):
    """The session's files in WORK/.guest: COMMAND (sh text), the BOARDS to plug first (a list
    of words), the load factor and the folders the guest mounts at their host paths. A share
    is ro:DIR or rw:DIR; WORK itself is always shared read-write."""
    if not os.path.isdir(work):
        cache.die("no work directory " + work)
    made = Layout(os.path.abspath(work))
    shutil.rmtree(made.meta, ignore_errors=True)
    os.makedirs(made.meta)
    for name in ["boards", "session", "deadline.sh"]:
        shutil.copy(os.path.join(cache.GUEST_DIR, name), made.meta)
    # The guest's waits scale with the same load factor as ours, checked here.
    factor = load_factor()
    mounts = ["work rw " + made.work]
    made.virtfs = ["-virtfs", "local,path=%s,mount_tag=work,security_model=none"
                   % made.work.replace(",", ",,")]
    for n, share in enumerate(shares, 1):
        mode, _, path = share.partition(":")
        if mode not in ("ro", "rw") or not _:
            cache.die("a share is ro:DIR or rw:DIR, not " + share)
        if not os.path.isdir(path):
            cache.die("no folder %s to share" % path)
        path = os.path.abspath(path)
        mounts.append("share%d %s %s" % (n, mode, path))
        # QEMU's option syntax doubles a comma inside a value.
        made.virtfs += ["-virtfs", "local,path=%s,mount_tag=share%d,security_model=none%s"
                        % (path.replace(",", ",,"), n, "" if mode == "rw" else ",readonly=on")]
    for name, text in [("load_factor", "%d\n" % factor), ("command", command),
                       ("boards.list", " ".join(boards) + "\n"),
                       ("mounts", "".join(m + "\n" for m in mounts))]:
        with open(os.path.join(made.meta, name), "w", encoding="utf-8") as f:
            f.write(text)
    return made


def qemu_command(boot, made, memory):
    """The QEMU command that boots BOOT (cache.prepare()) on the laid-out work folder MADE;
    the guest powers off when its session ends.

    panic=-1 with -no-reboot: a guest whose init dies stops QEMU at once. CPU mitigations only
    cost emulated time here, where the guest runs nothing untrusted. USBIO2_GUEST_CPU names
    another CPU model and USBIO2_GUEST_APPEND adds kernel parameters: the benchmarks pin the
    model, so that the C library picks the same string functions whatever this QEMU's "max"
    offers, and the clock source, so that reading the clock never turns into a system call
    halfway through a run."""
    append = os.environ.get("USBIO2_GUEST_APPEND")
    return ["qemu-system-x86_64",
            "-accel", "tcg,thread=multi",
            "-cpu", os.environ.get("USBIO2_GUEST_CPU") or "max,smap=off",
            "-smp", "2", "-m", str(memory),
            "-nodefaults", "-no-reboot", "-display", "none",
            "-serial", "file:" + os.path.join(made.meta, "console.log"),
            "-kernel", boot.kernel, "-initrd", boot.initramfs,
            "-append", "console=ttyS0 quiet panic=-1 mitigations=off"
            + (" " + append if append else ""),
            "-virtfs",
            "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap"
            ] + made.virtfs


def tail(path, lines):
    """The last LINES lines of the file PATH (none when it is missing)."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines(keepends=True)[-lines:]
    except OSError:
        return []


def death(meta, status=None):
    """One line saying how the guest of META ended, from its console (out of memory, a kernel
    panic) and QEMU's exit STATUS as its wrapper gave it (124: its time ran out; above 128:
    killed by a signal), then the tail of QEMU's own messages if any."""
    try:
        with open(os.path.join(meta, "console.log"), encoding="utf-8", errors="replace") as f:
            console = f.read().splitlines()
    except OSError:
        console = []
    oom = [line for line in console if "Out of memory" in line or "oom-kill" in line]
    panic = [line for line in console if "Kernel panic" in line]
    if oom:
        why = "the guest ran out of memory: " + oom[0]
    elif panic:
        why = "the guest's kernel panicked: " + panic[0]
    elif status == 124:
        why = "QEMU was ended when its time ran out"
    elif status is not None and status > 128:
        try:
            name = signal.Signals(status - 128).name
        except ValueError:
            name = "SIG?"
        why = "QEMU was killed by signal %d (%s)" % (status - 128, name)
    elif status is not None:
        why = "QEMU exited with status %d" % status
    else:
        why = "QEMU ended with no status recorded"
    said = tail(os.path.join(meta, "qemu.log"), 3)
    if said:
        why += "\nQEMU said: " + "".join(line.rstrip("\n") + " " for line in said)
    return why
