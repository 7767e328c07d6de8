# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""A guest that stays up and runs commands one request at a time, so that many short runs
(the Wine cases of a test run, say) share one boot. The spool folder is the guest's work
directory: requests and their results pass through it.

    python3 -m guest.serve start SPOOL [--memory MB] [--lifetime SECONDS] [--share ro:DIR|rw:DIR]...
    python3 -m guest.serve exec SPOOL [--timeout SECONDS] -- COMMAND...
    python3 -m guest.serve stop SPOOL

start boots the guest and returns once it takes requests (125 when it cannot boot); the
guest ends by itself after --lifetime (default an hour, times the load factor) if nobody
stops it. exec runs COMMAND in the guest as root, in the caller's current directory and with
the caller's environment (both must be visible there: on the host's root or a shared folder);
its stdout, stderr and status come back; 125 when the guest failed, with what the command
had written so far, how the guest ended (out of memory, a kernel panic, QEMU killed) and the
tail of its console. stop asks the guest to power off and ends its QEMU by the process id
that start recorded. The waits (300 s for the boot, --timeout, default 1800 s, for a command)
are multiplied by the load factor USBIO2_LOAD_FACTOR (guest/deadline.py)."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from guest import cache, launch

USAGE = "usage: python3 -m guest.serve start|exec|stop SPOOL ..."
# What the caller's environment passes on to a request, less what belongs to one shell alone.
SHELL_OWN = {b"PWD", b"OLDPWD", b"SHLVL", b"_", b"BASHOPTS", b"SHELLOPTS"}


class Spool:
    def __init__(self, path):
        os.makedirs(path, exist_ok=True)
        self.path = os.path.abspath(path)
        self.meta = os.path.join(self.path, ".guest")

    def file(self, name):
        return os.path.join(self.meta, name)

    def server_pid(self):
        """The id of this spool's guest (its QEMU under timeout) while it still runs, else
        None."""
        try:
            with open(self.file("qemu.pid"), encoding="utf-8") as f:
                pid = int(f.read())
            # The id names our process only while its command line still names this spool.
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if ("path=%s," % self.path).encode() in f.read().replace(b"\0", b" "):
                    return pid
        except (OSError, ValueError):
            pass
        return None

    def console_tail(self):
        print("guest: its console:", file=sys.stderr)
        sys.stderr.write("".join(launch.tail(self.file("console.log"), 30)))

    def death(self):
        """How the guest ended, once its QEMU is gone; the keeper records QEMU's status."""
        try:
            with open(self.file("qemu.status"), encoding="utf-8") as f:
                status = int(f.read())
        except (OSError, ValueError):
            status = None
        return launch.death(self.meta, status)


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False


def keep(command, spool):
    """Starts COMMAND in its own session, so that the caller's end does not take it down, in a
    keeper process that records its id and then its status (as a shell gives it: 128 + the
    signal that killed it) in SPOOL. The keeper's id, our child's."""
    sys.stdout.flush()
    sys.stderr.flush()
    keeper = os.fork()
    if keeper:
        return keeper
    status = 1
    try:
        os.setsid()
        # Nothing of the caller's: a caller that reads our output to its end must not wait
        # for the guest's.
        with open(os.devnull, "rb") as nothing, open(spool.file("qemu.log"), "wb") as log:
            os.dup2(nothing.fileno(), 0)
            os.dup2(log.fileno(), 1)
            os.dup2(log.fileno(), 2)
        child = subprocess.Popen(command)
        with open(spool.file("qemu.pid"), "w", encoding="utf-8") as f:
            f.write("%d\n" % child.pid)
        returned = child.wait()
        with open(spool.file("qemu.status"), "w", encoding="utf-8") as f:
            f.write("%d\n" % (128 - returned if returned < 0 else returned))
        status = 0
    finally:
        os._exit(status)


def start(spool, args):
    got, _ = launch.options(args, {"--memory": "2048", "--lifetime": "3600", "--share": []},
                            USAGE)
    pid = spool.server_pid()
    if pid:
        print("guest: already serving %s (QEMU %d)" % (spool.path, pid), file=sys.stderr)
        return 0
    # A guest that nobody stops ends after its lifetime, scaled by the load factor like the
    # waits of the requests it serves.
    lifetime = launch.whole_seconds(got["--lifetime"])
    boot = cache.prepare()
    made = launch.layout(spool.path, 'sh "$PWD/.guest/serve-requests"\n', [],
                         ["rw:" + cache.folder()] + got["--share"])
    shutil.copy(os.path.join(cache.GUEST_DIR, "serve-requests"), made.meta)
    os.makedirs(os.path.join(spool.path, "requests"), exist_ok=True)
    for name in ["qemu.status", "qemu.pid"]:
        if os.path.exists(spool.file(name)):
            os.remove(spool.file(name))
    started = time.monotonic()
    keeper = keep(["timeout", "-k", "5", str(lifetime)]
                  + launch.qemu_command(boot, made, got["--memory"]), spool)
    boot_limit = 300 * launch.load_factor()
    while not os.path.exists(spool.file("ready")):
        if os.waitpid(keeper, os.WNOHANG)[0]:
            print("guest: FAIL: the guest stopped before it took requests: " + spool.death(),
                  file=sys.stderr)
            spool.console_tail()
            return 125
        if time.monotonic() - started >= boot_limit:
            print("guest: FAIL: the guest took no requests within %d s" % boot_limit,
                  file=sys.stderr)
            spool.console_tail()
            stop(spool)
            return 125
        time.sleep(0.2)
    with open(spool.file("qemu.pid"), encoding="utf-8") as f:
        pid = f.read().strip()
    print("guest: serving %s after %d s (QEMU %s)" % (spool.path, time.monotonic() - started, pid),
          file=sys.stderr)
    return 0


def environment():
    """The caller's environment as sh assignments, for the request to source."""
    lines = []
    for name, value in sorted(os.environb.items()):
        if name in SHELL_OWN or not re.fullmatch(rb"[A-Za-z_][A-Za-z0-9_]*", name):
            continue
        lines.append(b"export %s='%s'\n" % (name, value.replace(b"'", b"'\\''")))
    return b"".join(lines)


def request_failed(request, why, spool):
    """Says why REQUEST got no status, with what its command had written so far and the
    guest's console; 125."""
    print("guest: FAIL: " + why, file=sys.stderr)
    with open(os.path.join(request, "command"), encoding="utf-8", errors="replace") as f:
        print("guest: the command was: " + f.read().rstrip("\n"), file=sys.stderr)
    # The guest's request loop removes the mark when it takes the request up.
    if os.path.exists(os.path.join(request, "ready")):
        print("guest: the guest never took the request up", file=sys.stderr)
    for stream in ["stdout", "stderr"]:
        text = launch.tail(os.path.join(request, stream), 40)
        if text:
            print("guest: its %s so far:" % stream, file=sys.stderr)
            sys.stderr.write("".join(text))
        else:
            print("guest: its %s so far: nothing" % stream, file=sys.stderr)
    spool.console_tail()
    return 125


def exec_request(spool, args):
    got, command = launch.options(args, {"--timeout": "1800"}, USAGE, allow_rest=True)
    if not command:
        cache.die("usage: python3 -m guest.serve exec SPOOL [--timeout SECONDS] -- COMMAND...")
    if not spool.server_pid():
        cache.die("no guest serves " + spool.path)
    limit = launch.whole_seconds(got["--timeout"])
    request = tempfile.mkdtemp(prefix="r.", dir=os.path.join(spool.path, "requests"))
    # The caller's directory as its shell names it, links and all.
    cwd = os.environ.get("PWD", "")
    if not (os.path.isabs(cwd) and os.path.exists(cwd) and os.path.samefile(cwd, ".")):
        cwd = os.getcwd()
    for name, text in [("command", launch.quoted(command).encode()),
                       ("cwd", (cwd + "\n").encode()), ("env", environment()), ("ready", b"")]:
        with open(os.path.join(request, name), "wb") as f:
            f.write(text)
    ends_by = time.monotonic() + limit
    status_file = os.path.join(request, "status")
    while not os.path.exists(status_file):
        if not spool.server_pid():
            # The status may have come just before the guest went.
            if os.path.exists(status_file):
                break
            return request_failed(request, "the guest stopped while it ran the command: "
                                  + spool.death(), spool)
        if time.monotonic() >= ends_by:
            return request_failed(request, "the command did not end within %d s" % limit,
                                  spool)
        time.sleep(0.05)
    with open(status_file, encoding="utf-8", errors="replace") as f:
        status = f.read().strip()
    if not re.fullmatch(r"[0-9]+", status):
        return request_failed(request, "the guest gave the command no status (status file: "
                              "'%s')" % status, spool)
    for stream, out in [("stdout", sys.stdout), ("stderr", sys.stderr)]:
        with open(os.path.join(request, stream), "rb") as f:
            out.flush()
            out.buffer.write(f.read())
            out.flush()
    shutil.rmtree(request)
    return int(status)


def stop(spool):
    pid = spool.server_pid()
    if not pid:
        print("guest: no guest serves " + spool.path, file=sys.stderr)
        return 0
    open(spool.file("stop"), "w", encoding="utf-8").close()
    # A clean power-off first; then the process itself, by its id.
    limit = 30 * launch.load_factor()
    off_by = time.monotonic() + limit
    while alive(pid) and time.monotonic() < off_by:
        time.sleep(0.2)
    if alive(pid):
        print("guest: the guest did not power off within %d s; ending QEMU %d" % (limit, pid),
              file=sys.stderr)
        for sig in [signal.SIGTERM, signal.SIGKILL]:
            try:
                os.kill(pid, sig)
            except OSError:
                pass
            if sig == signal.SIGTERM:
                time.sleep(2)
    print("guest: stopped the guest of " + spool.path, file=sys.stderr)
    return 0


def main(args):
    if len(args) < 2:
        cache.die(USAGE)
    verb, spool = args[0], Spool(args[1])
    if verb == "start":
        return start(spool, args[2:])
    if verb == "exec":
        return exec_request(spool, args[2:])
    if verb == "stop":
        return stop(spool)
    return cache.die(USAGE)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
