# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The shipped usbio2-list.exe run as a real process under Wine, one case at a time, on a
simulated machine (simulated_devices.py) or on Wine's own HID stack. Each case checks the
exact bytes of standard output, the exact exit status, an empty standard error and, on the
simulated machine, the exact log of platform calls. Console cases start the exe by typing
into a shell in a real terminal (tmux) and read the screen back; the starter's case starts the
zip's batch file as Explorer does on a double-click (cmd /c), sees it wait for a key, and
presses one.

  python3 -m tests.wine.e2e_cases --list [--arch win32|win64]
  python3 -m tests.wine.e2e_cases --exe usbio2-list.exe --fakes DIR [--download ZIP] CASE...
      (USBIO2_WINEPREFIX: the prefix; USBIO2_WINEARCH: its width, win32 unless set)

Every wait is capped, and each cap is multiplied by the load factor USBIO2_LOAD_FACTOR
(default 1; guest/deadline.py). A case that fails for any reason prints one failure line naming it and why.
"""

import argparse
import difflib
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time
import traceback
import zipfile
from dataclasses import dataclass, field
from typing import List

from guest.deadline import scaled as limit
from tests.wine.simulated_devices import (BOARDS, CaseFolder, Interface, expected_calls,
                                          expected_status, listed, report_text, usb_path)
from tools import pe_reader, wine_env

JAPANESE = "ja_JP.UTF-8"
# Wine's en-US locale: ANSI code page 1252, console (OEM) code page 437.
WESTERN = "C.UTF-8"
ANSI_CODE_PAGE = {JAPANESE: "cp932", WESTERN: "cp1252"}
# The server each width of prefix runs on: a 32-bit prefix on the 32-bit server it has always
# had, a 64-bit one on the 64-bit server that it needs.
SERVER = {"win32": "wineserver32", "win64": "wineserver64"}


def board(name, instance, interface_number=None, **options):
    """An interface of the sample board NAME (tests/data/boards.tsv)."""
    sample = BOARDS[name]
    version = 0x0100 if sample.unit else 0x0001
    return Interface(usb_path(sample.vendor, sample.product, instance, interface_number),
                     (sample.vendor, sample.product, version), **options)


@dataclass
class Case:
    name: str
    status: int                    # stated here, and checked against the devices
    interfaces: List[Interface] = field(default_factory=list)
    set_unobtainable: bool = False
    platform: str = "fakes"        # fakes | wine (Wine's own hid.dll and setupapi.dll)
    args: List[str] = field(default_factory=list)
    output: str = "pipe"           # pipe | file (and a pipe, the same bytes) | console
    locale: str = JAPANESE
    stdout_hex: str = ""           # the exact bytes, spelled out so that no converter is trusted
    exe: str = "built"             # built | download (unpacked from the zip users download)
    #                                | starter (the zip's batch file, beside the unpacked exe)


MIX = [
    board("keyboard", "7&2d5a1b0&0&0000"),          # a keyboard
    board("unit_0120", "7&1a2b3c4d&0&0000", holder="shared"),  # in use by another program
    board("product_0122", "7&3c4d5e6f&0&0000"),
    board("other_vendor", "7&4d5e6f70&0&0000"),
    board("unit_0121", "7&2b3c4d5e&0&0000", 0),                # one unit, two HID interfaces
    board("unit_0121", "7&2b3c4d5e&0&0001", 1),
]


def three_hundred_interfaces():
    """300 interfaces, every third one a USB-IO2 interface: 100 units among 200 others."""
    others = ["keyboard", "product_0122", "other_vendor_0121", "other_maker_0120"]
    interfaces = []
    for i in range(300):
        instance = "8&%08x&0&%04d" % (0x5A000000 + i, i)
        if i % 3 == 2:
            interfaces.append(board(("unit_0120", "unit_0121")[i // 3 % 2], instance))
        else:
            interfaces.append(board(others[i % 4], instance))
    return interfaces


# Full-width and half-width kana and kanji (two bytes and one byte in CP932), long enough
# that the path is converted across more than one of the runtime's segments.
KANA = Interface("ユーエスビー入出力ユニット二号機のインターフェース#vid_1352&pid_0121#ｶﾅ&0&0000"
                 + "#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                 (BOARDS["unit_0121"].vendor, BOARDS["unit_0121"].product, 0x0100))
# Letters in both 1252 and 437, at different code points: only re-encoded bytes show right.
ACCENTED = Interface("hid#vid_1352&pid_0120#périphérique&über&0&0000"
                     + "#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                     (BOARDS["unit_0120"].vendor, BOARDS["unit_0120"].product, 0x0100))

CASES = [
    # The real exe on Wine's own HID stack, which holds no unit: "USB-IO2が見つかりません" CR LF
    # in CP932.
    Case("not_found", 1, platform="wine",
         stdout_hex="5553422d494f3282aa8ca982c282a982e882dc82b982f10d0a"),
    # The same, run from the folder a user unpacks the Windows zip into.
    Case("download_not_found", 1, platform="wine", exe="download",
         stdout_hex="5553422d494f3282aa8ca982c282a982e882dc82b982f10d0a"),
    Case("no_interfaces", 1),
    Case("set_unobtainable", 1, set_unobtainable=True),
    Case("one_unit", 1, [board("unit_0120", "7&1a2b3c4d&0&0000")]),
    Case("mix_of_devices", 3, MIX),
    Case("failures_skipped", 3, [
        board("unit_0120", "9&10&0&0000"),
        board("unit_0120", "9&11&0&0000", detail="fail"),
        board("unit_0121", "9&12&0&0000", detail="nosize"),
        board("unit_0120", "9&13&0&0000", present=False),
        board("unit_0121", "9&14&0&0000", holder="denywrite"),  # readable, but not for writing
        board("unit_0120", "9&15&0&0000", holder="exclusive"),
        Interface(usb_path(BOARDS["unit_0120"].vendor, BOARDS["unit_0120"].product, "9&16&0&0000"),
                  None),  # not a HID device
        board("unit_0121", "9&17&0&0000"),
        board("unit_0120", "9&18&0&0000", holder="shared"),
    ]),
    Case("enumeration_failure_ends_walk", 2, [
        board("unit_0120", "9&20&0&0000"),
        board("unit_0121", "9&21&0&0000"),
        board("unit_0120", "9&22&0&0000", enumeration="fail"),
        board("unit_0121", "9&23&0&0000"),
    ]),
    Case("three_hundred_interfaces", 100, three_hundred_interfaces()),
    Case("kana_path", 2, [KANA, board("unit_0120", "7&1a2b3c4d&0&0000")]),
    Case("path_outside_code_page", 1, [ACCENTED]),
    Case("arguments_ignored", 3, MIX, args=["/?", "--help", "-v", "ユニット", ""]),
    Case("help_argument_no_units", 1, args=["/?"]),
    Case("redirected_to_file", 3, MIX, output="file"),
    Case("console_not_found", 1, platform="wine", output="console"),
    Case("console_units", 3, [board("unit_0120", "7&1a2b3c4d&0&0000"), KANA, ACCENTED],
         output="console"),
    Case("console_reencoded_for_console_code_page", 1, [ACCENTED], output="console",
         locale=WESTERN),
    # Double-clicked in Explorer: the report, the status, and the window kept until a key.
    Case("console_starter_units", 3, MIX, output="console", exe="starter"),
]

# The starter for a double-click, in the zip's folder beside the exe.
STARTER = "usbio2-list-pause.bat"


def runs_in(case, arch):
    """Whether CASE runs in a prefix of width ARCH. The 64-bit prefix runs the real platform's
    not-found report and every case on the test platform DLLs, of the consoles only one:
    a console case costs a terminal, and what it adds, the console's code page, is no part
    of WoW64."""
    if arch == "win32":
        return True
    if case.output == "console":
        return case.name in ("console_units", "console_starter_units")
    return case.platform == "fakes" or case.name == "not_found"


class Failure(Exception):
    pass


def check(what, actual, expected):
    if actual == expected:
        return
    if isinstance(expected, bytes) and expected:
        # Line by line, each line's bytes as Python writes them.
        expected = [repr(line) for line in expected.splitlines(keepends=True)]
        actual = [repr(line) for line in actual.splitlines(keepends=True)]
    if isinstance(expected, list):
        diff = "\n".join(difflib.unified_diff(expected, actual, "expected", "actual",
                                              lineterm="", n=2))
        raise Failure("%s differs:\n%s" % (what, diff))
    raise Failure("%s differs:\n  expected %r\n  actual   %r" % (what, expected, actual))


def wine_environment(case, folder, debug=None):
    """The project's Wine environment (tools.wine_env) in the test prefix, plus the case's
    locale, platform and case folder; DEBUG is WINEDEBUG, quiet unless given. Wine's own
    platform is its built-in hid.dll and setupapi.dll over the prefix's test-only ones."""
    if not os.environ.get("USBIO2_WINEPREFIX"):
        raise SystemExit("e2e: USBIO2_WINEPREFIX must name the test prefix")
    builtin = ("hid", "setupapi") if case.platform == "wine" else ()
    env = dict(os.environ, LC_ALL=case.locale,
               **wine_env.environment(os.environ.get("USBIO2_WINEARCH") or "win32",
                                      os.environ["USBIO2_WINEPREFIX"], debug, builtin))
    for name in ("USBIO2_FAKE_CASE", "USBIO2_FAKE_GIVEN_HANDLES"):
        env.pop(name, None)
    # On Wine's own platform too: a run that loaded the test DLLs all the same leaves their
    # log of calls there.
    if folder is not None:
        env["USBIO2_FAKE_CASE"] = folder.windows
    return env


def run_piped(exe, case, env, stdout=subprocess.PIPE):
    done = subprocess.run(["wine", exe] + case.args, env=env, stdin=subprocess.DEVNULL,
                          stdout=stdout, stderr=subprocess.PIPE, timeout=limit(120))
    return done.stdout, done.stderr, done.returncode


def check_streams(case, expected_text, runs):
    # A character the code page cannot hold is written as "?", never as a look-alike.
    expected = expected_text.replace("\n", "\r\n").encode(ANSI_CODE_PAGE[case.locale], "replace")
    if case.stdout_hex:
        check("the report's stated bytes against its text", bytes.fromhex(case.stdout_hex), expected)
    for how, (stdout, stderr, status) in runs:
        check("standard output (%s)" % how, stdout, expected)
        check("standard error (%s)" % how, stderr, b"")
        check("exit status (%s)" % how, status, case.status)


def run_redirected(exe, case, env):
    runs = [("pipe", run_piped(exe, case, env))]
    if case.output == "file":
        with tempfile.TemporaryFile() as file:
            _, stderr, status = run_piped(exe, case, env, stdout=file)
            file.seek(0)
            runs.append(("file", (file.read(), stderr, status)))
    return runs


class Terminal:
    """A tmux server of its own, with one shell in a pane wide enough for every line."""

    def __init__(self, env, locale):
        self.tmux = ["tmux", "-u", "-L", "usbio2-e2e-%d" % os.getpid(), "-f", "/dev/null"]
        # The server reads the pane's UTF-8 in this locale, as a user's terminal would.
        self.env = dict(os.environ, LC_ALL=locale)
        settings = ["-e%s=%s" % (k, env[k]) for k in sorted(env)
                    if k.startswith(("WINE", "USBIO2_")) or k == "LC_ALL"]
        self.command(["new-session", "-d", "-x", "300", "-y", "50"] + settings + ["sh"])

    def command(self, args):
        return subprocess.run(self.tmux + args, env=self.env, check=True, capture_output=True,
                              timeout=limit(30)).stdout.decode()

    def wait_for(self, what, found):
        """The screen's lines once found(lines) holds."""
        deadline = time.monotonic() + limit(120)  # only against a hang: nothing here is timed
        while True:
            lines = self.screen()
            if found(lines):
                return lines
            if time.monotonic() > deadline:
                raise Failure("no %s on the screen:\n%s" % (what, "\n".join(lines)))
            time.sleep(0.1)

    def screen(self):
        return self.command(["capture-pane", "-p", "-J"]).splitlines()

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], env=self.env, capture_output=True)


def starter_paused(lines):
    """Whether the starter has shown its status line and, below it, pause's prompt."""
    said = [i for i, line in enumerate(lines) if re.fullmatch(r"usbio2-list exit status: \d+", line)]
    return bool(said) and said[-1] + 1 < len(lines) and lines[said[-1] + 1].strip() != ""


def run_on_console(command, case, env, starter=False):
    """Types "wine COMMAND" at the shell's prompt, waits for the shell to print the status,
    and returns the screen lines between the command and the status line, and the status.
    With STARTER, the command must first stop at pause's prompt and stay there until a key
    is pressed; pause leaves the line open, so the shell ends it before the status."""
    typed = "wine %s" % " ".join(shlex.quote(a) for a in command)
    typed += "; s=$?; echo; echo \"status=$s\"" if starter else "; echo \"status=$?\""
    terminal = Terminal(env, case.locale)
    try:
        terminal.wait_for("prompt", lambda lines: lines and lines[0].strip())
        terminal.command(["send-keys", "-l", typed])
        terminal.command(["send-keys", "Enter"])
        if starter:
            waiting = terminal.wait_for("pause's prompt below the starter's status",
                                        starter_paused)
            time.sleep(1)  # not a time limit: a window that closed by itself would show here
            check("the screen while the starter waits for a key", terminal.screen(), waiting)
            terminal.command(["send-keys", "x"])
        lines = terminal.wait_for(
            "status line", lambda lines: any(re.fullmatch(r"status=\d+", x) for x in lines))
    finally:
        terminal.close()
    if not lines[0].endswith(typed):
        raise Failure("the typed command is not on the screen:\n" + "\n".join(lines))
    end = next(i for i, line in enumerate(lines) if re.fullmatch(r"status=\d+", line))
    return lines[1:end], int(lines[end].split("=")[1])


def check_screen(lines, expected, code_page):
    """Each character the locale's code page holds must show as itself, and each one it
    cannot hold as "?"."""
    check("screen", lines, [line.encode(code_page, "replace").decode(code_page)
                            for line in expected])


def start_server(env):
    """One Wine server for the cases, started with none of their pipes. A server that a
    case's own wine process starts boots the prefix first and inherits the case's standard
    output, holding the pipe open until it lingers out seconds after the exe has ended. In
    the emulated guest, where booting the prefix takes half a minute, the server stays for
    the guest's life (which ends with the test run); here it lingers 15 s after the last run."""
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    linger = "-p" if os.environ.get("USBIO2_IN_GUEST") else "-p15"
    # The prefix's own server (WINESERVER, tools.wine_env), as Wine would start another. It
    # fails when a server already runs: one started here earlier, and booted then.
    if subprocess.run([env["WINESERVER"], linger], env=env, **quiet).returncode == 0:
        # wineboot's output goes to a file, not a pipe, which the processes it leaves running
        # would hold open; it is shown when the boot fails.
        with tempfile.TemporaryFile() as output:
            try:
                done = subprocess.run(["wine", "wineboot"], env=env, stdin=subprocess.DEVNULL,
                                      stdout=output, stderr=subprocess.STDOUT,
                                      timeout=limit(300))
                failed = "exited with status %d" % done.returncode if done.returncode else ""
            except subprocess.TimeoutExpired:
                failed = "did not end within %.0f s" % limit(300)
            if failed:
                output.seek(0)
                said = output.read().decode(errors="replace").strip()
                raise Failure("wineboot %s; its output:\n%s" % (failed, said[-3000:] or "(none)"))


def prefix_servers(prefix):
    """The programs of the live Wine servers of PREFIX, each found by the folder it works in,
    which Wine names after the prefix's device and inode: server-DEV-INODE."""
    info = os.stat(prefix)
    folder = "server-%x-%x" % (info.st_dev, info.st_ino)
    servers = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            program = os.path.basename(os.readlink("/proc/%s/exe" % pid))
            if (program.startswith("wineserver")
                    and os.path.basename(os.readlink("/proc/%s/cwd" % pid)) == folder):
                servers.append(program)
        except OSError:  # gone, or a zombie
            pass
    return servers


def starter_command(exe, folder):
    """cmd /c with the starter beside EXE by its Windows path, as Explorer runs a batch file
    on a double-click; the shell's own folder is not the starter's."""
    starter = os.path.relpath(os.path.join(os.path.dirname(exe), STARTER), folder.unix)
    return ["cmd", "/c", folder.windows + "\\" + starter.replace(os.sep, "\\")]


def unpack_download(download, folder):
    """The exe of the zip, unpacked into the case folder as a user unpacks it."""
    with zipfile.ZipFile(download) as packed:
        packed.extractall(folder.unix)
        exes = [n for n in packed.namelist() if n.endswith("/usbio2-list.exe")]
    if len(exes) != 1:
        raise Failure("not one usbio2-list.exe in a folder of %s: %s" % (download, exes))
    return os.path.join(folder.unix, exes[0])


def run_case(case, exe, download=None):
    prefix = os.environ["USBIO2_WINEPREFIX"]
    folder = CaseFolder(prefix, case.name)
    folder.install(case.interfaces, case.set_unobtainable)
    if case.exe in ("download", "starter"):
        exe = unpack_download(download, folder)
    paths = [folder.device_path(i) for i in listed(case.interfaces)]
    check("the case's stated status against its devices", expected_status(paths), case.status)
    env = wine_environment(case, folder)
    start_server(env)
    check("the prefix's Wine server", prefix_servers(prefix), [SERVER[env["WINEARCH"]]])
    text = report_text(paths)

    if case.output == "console":
        starter = case.exe == "starter"
        command = starter_command(exe, folder) if starter else [exe] + case.args
        lines, status = run_on_console(command, case, env, starter)
        if starter:
            # The report, an empty line, the status, and pause's prompt in the locale's words.
            check("the starter's lines after the report", lines[-3:-1],
                  ["", "usbio2-list exit status: %d" % case.status])
            lines = lines[:-3]
        check_screen(lines, text.splitlines(), ANSI_CODE_PAGE[case.locale])
        check("exit status", status, case.status)
    else:
        check_streams(case, text, run_redirected(exe, case, env))

    if case.platform == "wine":
        check("the test DLLs' log of calls on Wine's own platform", folder.calls(), None)
    else:
        runs = 2 if case.output == "file" else 1
        calls = folder.calls()
        if calls is None:
            raise Failure("no log of platform calls: the test DLLs were not loaded")
        check("platform calls", calls,
              expected_calls(folder, case.interfaces, case.set_unobtainable) * runs)
    return "%d unit(s), status %d" % (len(paths), case.status)


def output_of(stream):
    if not stream:
        return "(nothing)"
    text = stream.decode(errors="replace") if isinstance(stream, bytes) else stream
    return text.strip()[-2000:]


def reason(error):
    """Why a case stopped, from an exception that is not a Failure of its checks."""
    if isinstance(error, subprocess.TimeoutExpired):
        return "%s did not end within %.0f s; its stdout so far: %s; its stderr so far: %s" % (
            shlex.join(error.cmd), error.timeout, output_of(error.stdout), output_of(error.stderr))
    if isinstance(error, subprocess.CalledProcessError):
        return "%s exited with status %d; its stdout: %s; its stderr: %s" % (
            shlex.join(error.cmd), error.returncode, output_of(error.stdout),
            output_of(error.stderr))
    where = traceback.extract_tb(error.__traceback__)[-1]
    return "%s: %s (at %s:%d)" % (type(error).__name__, error, os.path.basename(where.filename),
                                  where.lineno)


def check_fake_exports(exe, fakes):
    """Each fake exports exactly what the exe imports from the DLL it stands in for, and
    needs nothing beyond the kernel itself."""
    with open(exe, "rb") as f:
        info = pe_reader.read_pe(f.read())
    imports = {i["dll"].lower(): sorted(i["functions"]) for i in info["imports"]}
    for dll in ("hid.dll", "setupapi.dll"):
        with open(os.path.join(fakes, dll), "rb") as f:
            info = pe_reader.read_pe(f.read())
        check("exports of the fake " + dll, sorted(info["exports"]), imports[dll])
        check("imports of the fake " + dll, [i["dll"].upper() for i in info["imports"]],
              ["KERNEL32.DLL"])
    return "%d + %d functions" % (len(imports["hid.dll"]), len(imports["setupapi.dll"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", action="store_true", help="print the case names")
    parser.add_argument("--arch", choices=sorted(SERVER), default="win32",
                        help="with --list: the cases of a prefix of this width")
    parser.add_argument("--start-server", action="store_true",
                        help="start the prefix's Wine server, as every case does first")
    parser.add_argument("--exe")
    parser.add_argument("--fakes", help="the folder of the test-only hid.dll and setupapi.dll")
    parser.add_argument("--download", help="the Windows zip, for the cases that unpack it")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    by_name = {case.name: case for case in CASES}
    if args.list:
        names = [case.name for case in CASES if runs_in(case, args.arch)]
        print(";".join((["fake_exports"] if args.arch == "win32" else []) + names))
        return 0
    if args.start_server:
        try:
            start_server(wine_environment(CASES[0], None))
        except Failure as failure:
            print("the prefix's Wine server did not start: %s" % failure, flush=True)
            return 1
        return 0
    failed = 0
    for name in args.cases:
        try:
            if name == "fake_exports":
                summary = check_fake_exports(args.exe, args.fakes)
            else:
                summary = run_case(by_name[name], args.exe, args.download)
            print("%s: ok (%s)" % (name, summary), flush=True)
        except Failure as failure:
            print("%s: FAILED\n%s" % (name, failure), flush=True)
            failed += 1
        except Exception as error:  # pylint: disable=broad-except # each says why
            print("%s: FAILED\n%s" % (name, reason(error)), flush=True)
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
