# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Runs a command where Wine can run the project's 32-bit exe: on this machine when its kernel
runs 32-bit x86 programs (the host route), else in the emulated guest, whose own kernel does
(the guest route; guest/). Every Wine run of the project goes through here, the command
being Wine itself or a script that calls it.

  python3 -m tools.wine_route [--quiet] [--share ro:DIR|rw:DIR]... [--timeout SECONDS]
                              [--memory MB] -- COMMAND...
  python3 -m tools.wine_route --which

The route is probed each time by executing the installed i386 loader: "Exec format error"
means the guest route, success the host route, anything else is an error (status 125).
USBIO2_WINE_ROUTE=host or =guest forces one. The route taken is said once on stderr (not
within the guest itself, nor with --quiet, where the caller says it); --which prints it on
stdout instead and runs nothing.

On the guest route COMMAND runs as root in the caller's current directory with the caller's
environment; it sees this machine's root read-only and fresh /tmp, /run and /var/tmp, so
every folder it reads outside the root, or writes, must be shared (--share; the guest cache
always is). USBIO2_GUEST_SERVER names the spool of a guest already serving (guest.serve);
without it a guest is booted for this one command. The status is COMMAND's, or 125 when
the route cannot be taken or the guest failed, which it says with the step that failed.
--memory sizes a guest booted for the command (its /tmp holds half of it); a served guest
keeps the memory it was started with."""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The served guest's command (start, exec, stop).
GUEST_SERVE = [sys.executable, "-m", "guest.serve"]
LOADER = "/lib/ld-linux.so.2"
USAGE = ("usage: python3 -m tools.wine_route [--share ro:DIR|rw:DIR]... [--timeout SECONDS] "
         "-- COMMAND...")


def die(message):
    print("wine route: " + message, file=sys.stderr)
    raise SystemExit(125)


def probe():
    """The route this machine takes and why, USBIO2_WINE_ROUTE first."""
    forced = os.environ.get("USBIO2_WINE_ROUTE", "")
    if forced in ("host", "guest"):
        return forced, "forced by USBIO2_WINE_ROUTE"
    if forced:
        die("USBIO2_WINE_ROUTE is host, guest or unset, not '%s'" % forced)
    try:
        subprocess.run([LOADER, "--version"], stdin=subprocess.DEVNULL, capture_output=True,
                       check=True)
        return "host", "this machine runs 32-bit x86 programs"
    except OSError as error:
        if error.strerror == "Exec format error":
            return "guest", "this machine runs no 32-bit x86 program"
        said = error.strerror
    except subprocess.CalledProcessError as error:
        said = (error.stdout + error.stderr).decode(errors="replace").strip() or "no answer"
    die("failed at: probing the route: cannot tell whether this machine runs 32-bit x86 "
        "programs: %s: %s" % (LOADER, said))
    return None  # not reached


def which():
    """The route a command takes: host when already in the guest, whose kernel runs 32-bit
    programs."""
    return "host" if os.environ.get("USBIO2_IN_GUEST") else probe()[0]


def run_here(command):
    """Replaces this process with COMMAND; its status is the route's."""
    sys.stdout.flush()
    sys.stderr.flush()
    try:
        os.execvp(command[0], command)
    except OSError as error:
        print("wine route: %s: %s" % (command[0], error.strerror), file=sys.stderr)
        raise SystemExit(127 if isinstance(error, FileNotFoundError) else 126) from None


def guest(action, *args, **kwargs):
    """The served guest's ACTION; its status."""
    return subprocess.run(GUEST_SERVE + [action] + list(args), check=False,
                          env=dict(os.environ, PYTHONPATH=ROOT), **kwargs).returncode


def ran(step, status):
    """Ends with STATUS, after saying which step failed when the guest did (125)."""
    if status == 125:
        print("wine route: failed at: %s (status 125; guest.serve says why above)" % step,
              file=sys.stderr)
    raise SystemExit(status)


def parse(argv):
    options = {"shares": [], "timeout": 1800, "memory": 2048, "which": False, "quiet": False}
    while argv:
        option = argv.pop(0)
        if option == "--":
            break
        if option in ("--quiet", "--which"):
            options[option[2:]] = True
        elif option in ("--share", "--timeout", "--memory"):
            if not argv:
                die("%s needs a value" % option)
            value = argv.pop(0)
            if option == "--share":
                options["shares"].append(value)
            elif value.isdigit():
                options[option[2:]] = int(value)
            else:
                die("%s takes whole numbers, not '%s'" % (option, value))
        else:
            die("unknown option " + option)
    if not options["which"] and not argv:
        die(USAGE)
    return options, argv


def main(argv):
    options, command = parse(list(argv))
    quiet = options["quiet"]

    def say(message):
        if not quiet:
            print("wine route: " + message, file=sys.stderr, flush=True)

    if options["which"]:
        print(which())
        return 0
    if os.environ.get("USBIO2_IN_GUEST"):
        run_here(command)
    route, why = probe()
    if route == "host":
        say("host (%s)" % why)
        run_here(command)

    timeout = str(options["timeout"])
    served = os.environ.get("USBIO2_GUEST_SERVER")
    if served:
        say("guest (%s), the served guest of %s" % (why, served))
        ran("running the command in the served guest of " + served,
            guest("exec", served, "--timeout", timeout, "--", *command))

    say("guest (%s), a guest booted for this command" % why)
    spool = tempfile.mkdtemp(prefix="usbio2-wine-route.")
    log = spool + ".log"
    try:
        shares = [word for share in options["shares"] for word in ("--share", share)]
        with open(log, "wb") as said:
            status = guest("start", spool, "--memory", str(options["memory"]), "--lifetime",
                           str(options["timeout"] + 300), *shares, stderr=said)
        with open(log, "rb") as said:
            if status != 0 or not quiet:
                sys.stderr.buffer.write(said.read())
                sys.stderr.flush()
        if status != 0:
            print("wine route: failed at: starting a guest for the command (status %d)" % status,
                  file=sys.stderr)
            raise SystemExit(status)
        ran("running the command in the guest booted for it",
            guest("exec", spool, "--timeout", timeout, "--", *command))
    finally:
        guest("stop", spool, stderr=subprocess.DEVNULL)
        shutil.rmtree(spool, ignore_errors=True)
        if os.path.exists(log):
            os.remove(log)
    return 0  # not reached


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
