# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Boots a throw-away guest (Debian's stock kernel under QEMU's software emulation) with the
given USB HID boards plugged in and runs one command there as root, in a chroot of this
machine's own root file system (read-only, under a writable tmpfs; /tmp, /run and /var/tmp
are fresh and empty). The command's stdout and stderr come out here, and its status is this
program's status; 125 means the guest itself failed (boot, boards or time-out), and says how.
The --timeout (default 240 s) is multiplied by the load factor USBIO2_LOAD_FACTOR.

    python3 -m guest.run [--memory MB] [--timeout SECONDS] [--work DIR]
                         [--share ro:DIR|rw:DIR]... [--board BOARD]... -- COMMAND...

BOARD is VID:PID:SERIAL[:INTERFACES[:MODE]] (see guest/boards). The work directory (a fresh
temporary one by default) is shared read-write at the same path in the guest and is the
command's current directory; every other folder the command reads or writes outside the
host's root (a checkout under /tmp, say) or writes at all must be shared with --share. The
guest cache is always shared read-write. Inside, $LAB_BOARDS is the board tool, so a
command can re-plug boards itself: "$LAB_BOARDS" set BOARD..."""

import os
import shutil
import signal
import subprocess
import sys

from guest import cache, launch

USAGE = "usage: python3 -m guest.run [options] -- COMMAND..."


def run(args):
    """Runs the command that ARGS give in a guest; its status, or 125 when the guest failed."""
    got, command = launch.options(args, {"--memory": "2048", "--timeout": "240", "--work": "",
                                         "--share": [], "--board": []}, USAGE, allow_rest=True)
    if not command:
        cache.die(USAGE)
    # The time scales with the load factor, as every wait of the labs does.
    limit = launch.whole_seconds(got["--timeout"])
    boot = cache.prepare()
    # mktemp's six letters, as ever: the work folder is the guest command's current folder, and
    # the length of its name moves the stack of every program run there, and with it the
    # instruction counts the bench takes in the guest.
    work = got["--work"] or subprocess.run(
        ["mktemp", "-d", os.path.join(os.environ.get("TMPDIR") or "/tmp", "usbio2-guest.XXXXXX")],
        check=True, capture_output=True, text=True).stdout.strip()
    try:
        made = launch.layout(work, launch.quoted(command), got["--board"],
                             ["rw:" + cache.folder()] + got["--share"])
        qemu = subprocess.Popen(["timeout", "-k", "5", str(limit)]
                                + launch.qemu_command(boot, made, got["--memory"]))
        try:
            status = qemu.wait()
        except BaseException:
            # Ended from outside: timeout passes the end on to QEMU, which a kill would orphan.
            qemu.terminate()
            qemu.wait()
            raise
        return finish(made.meta, status, limit)
    finally:
        if not got["--work"]:
            shutil.rmtree(work, ignore_errors=True)


def finish(meta, status, limit):
    """Passes on the command's output and status from META, or says how the guest failed."""
    def read(name):
        with open(os.path.join(meta, name), "rb") as f:
            return f.read()
    try:
        result = read("status").strip()
    except OSError:
        result = b""
    if not result:
        why = launch.death(meta, status)
        if status == 124:
            why += ", after %d s" % limit
        print("guest: FAIL: the guest did not run the command to its end: " + why,
              file=sys.stderr)
        for stream in ["stdout", "stderr"]:
            text = launch.tail(os.path.join(meta, stream), 20)
            if text:
                print("guest: the command's %s so far:" % stream, file=sys.stderr)
                sys.stderr.write("".join(text))
        print("guest: its console:", file=sys.stderr)
        sys.stderr.write("".join(launch.tail(os.path.join(meta, "console.log"), 40)))
        return 125
    sys.stdout.flush()
    sys.stdout.buffer.write(read("stdout"))
    sys.stdout.flush()
    sys.stderr.flush()
    sys.stderr.buffer.write(read("stderr"))
    sys.stderr.flush()
    return int(result)


def main():
    # Ended from outside (a time-out of the caller's), the temporary work folder still goes.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sys.exit(run(sys.argv[1:]))


if __name__ == "__main__":
    main()
