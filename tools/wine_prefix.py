# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Prepared Wine prefixes, made once per Wine version through the Wine route (tools.wine_route:
on this machine, or in the guest) and kept in the guest cache, since making one takes far
longer than the runs that use it (about 12 s here, 45 s in the emulated guest).

  python3 -m tools.wine_prefix [--guest-only] KIND [DEST]

Prints the prepared prefix's path: the cached one itself, or DEST, which is replaced by a
fresh copy whenever the cached one has changed since DEST was copied. With --guest-only the
copy's DLL folders link to Wine's own DLLs instead of holding 530 MB of copies of each:
Wine starts in 20 s instead of 50 s in the emulated guest, where every file of the prefix
is read over the shared folder but Wine's own come cached from the read-only root. Such a
copy is for the guest alone, whose root is read-only: a write through a link fails there,
where here it would change Wine's own files. KIND is one of
  plain  a 32-bit prefix and nothing else (scripts/run);
  e2e    plain, where usbio2-list.exe alone loads hid.dll and setupapi.dll from system32
         (the test-only ones tests/wine puts there) and every other program Wine's own;
  lab    a 32-bit prefix of the lab user, whose HID bus reads hidraw nodes directly (no
         SDL, no evdev duplicates) and watches /dev itself, as the guest has no udevd;
  e2e64, lab64  the same as 64-bit prefixes (WINEARCH=win64), where the 32-bit exe runs
         as on 64-bit Windows: its system folder is syswow64, with the 32-bit DLLs, beside
         a 64-bit system32 and a 64-bit device stack.
Every step runs in the project's Wine environment (tools.wine_env), as the prefix's runs do.
Any failure ends with status 125 and the reason."""

import fcntl
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

from guest import cache
from tools import wine_env, wine_route

ROOT = wine_route.ROOT
KINDS = {"plain": "win32", "e2e": "win32", "lab": "win32", "e2e64": "win64", "lab64": "win64"}
# What the prefix is made of: a new recipe here makes every cached prefix anew.
RECIPE = 2
# Each DLL folder of a prefix of each width, and Wine's own DLLs of that width.
BUILTINS = {
    "win32": [("system32", "/usr/lib/i386-linux-gnu/wine/i386-windows")],
    "win64": [("system32", "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"),
              ("syswow64", "/usr/lib/i386-linux-gnu/wine/i386-windows")],
}
USAGE = "usage: python3 -m tools.wine_prefix [--guest-only] plain|e2e|lab|e2e64|lab64 [DEST]"


def die(message):
    print("wine prefix: " + message, file=sys.stderr)
    raise SystemExit(125)


def arch_of(kind):
    if kind not in KINDS:
        die("no prefix kind '%s'" % kind)
    return KINDS[kind]


def make(kind, folder):
    """Makes KIND's prefix into the empty FOLDER; runs where Wine runs. It is made on a local
    scratch folder (the guest's tmpfs there: Wine's many small writes are slow on the shared
    folder) and copied; a prefix names no path of its own, so it can move."""
    arch = arch_of(kind)
    base = kind.removesuffix("64")
    env = dict(os.environ)
    scratch = tempfile.mkdtemp()
    prefix = os.path.join(scratch, "prefix")
    run_as = []
    if base == "lab":
        uid = cache.LAB_UID
        os.chown(scratch, uid, uid)
        run_as = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups"]
        env = {"PATH": "/usr/bin:/bin", "HOME": scratch}
    env.update(wine_env.environment(arch, prefix))
    server = env["WINESERVER"]

    def step(command, failure, **kwargs):
        if subprocess.run(run_as + command, env=env, check=False, **kwargs).returncode != 0:
            die(failure)

    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    step(["mkdir", prefix], "cannot make " + prefix)
    # The prefix's own server is started first, and kept up until every step is done, so that
    # no step starts another.
    step([server, "-p"], "cannot start " + server)
    log = os.path.join(scratch, "wineboot.log")
    with open(log, "wb") as output:
        status = subprocess.run(run_as + ["wineboot", "-i"], env=env, stdout=output,
                                stderr=subprocess.STDOUT, check=False).returncode
    if status != 0:
        with open(log, encoding="utf-8", errors="replace") as said:
            sys.stderr.write("".join(said.readlines()[-20:]))
        die("wineboot failed (status %d)" % status)
    if base == "e2e":
        for dll in ("hid", "setupapi"):
            step(["wine", "reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\usbio2-list.exe"
                  "\\DllOverrides", "/v", dll, "/d", "native", "/f"],
                 "cannot set the DllOverrides", **quiet)
    elif base == "lab":
        for name, value in (("Enable SDL", "0"), ("DisableInput", "1"), ("DisableUdevd", "1")):
            step(["wine", "reg", "add", "HKLM\\System\\CurrentControlSet\\Services\\winebus",
                  "/v", name, "/t", "REG_DWORD", "/d", value, "/f"],
                 "cannot set winebus " + name, **quiet)
    # Its processes ended and the registry saved as the server exits.
    step([server, "-k"], "cannot stop " + server)
    step([server, "-w"], "cannot wait for " + server)
    if base == "e2e":
        with open(os.path.join(prefix, "user.reg"), encoding="utf-8", errors="replace") as f:
            if "AppDefaults\\\\usbio2-list.exe\\\\DllOverrides" not in f.read():
                die("no DllOverrides for usbio2-list.exe in the e2e prefix")
    system_reg = os.path.join(prefix, "system.reg")
    if not os.path.isfile(system_reg) or os.path.getsize(system_reg) == 0:
        die("wineboot left no registry")
    subprocess.run(["cp", "-a", prefix + "/.", folder + "/"], check=True)
    shutil.rmtree(scratch)


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().rstrip("\n")
    except OSError:
        return None


def installed_version(package):
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status} ${Version}", package],
                          capture_output=True, text=True, check=False)
    status, _, version = done.stdout.partition(" installed ")
    return version if done.returncode == 0 and status == "install ok" else None


def cached(kind):
    """The cached prefix of KIND, made first when missing or of another recipe."""
    arch = arch_of(kind)
    wine_version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "wine"],
                                  capture_output=True, text=True, check=False)
    if wine_version.returncode != 0:
        die("Wine is not installed")
    if arch != "win32" and installed_version("wine64") is None:
        die("a 64-bit prefix needs wine64 (scripts/install-deps installs it)")
    stamp = "%s %s wine %s recipe %d" % (kind, arch, wine_version.stdout, RECIPE)
    prefix = os.path.join(cache.folder(), "wine-prefixes", kind)
    os.makedirs(os.path.dirname(prefix), exist_ok=True)
    # Concurrent callers take turns; a lock of its own, as making one boots a guest, which
    # takes the cache's lock.
    with open(prefix + ".lock", "w", encoding="utf-8") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if read(os.path.join(prefix, ".usbio2-prefix")) != stamp:
            print("wine prefix: making the %s prefix (once per Wine version)" % kind,
                  file=sys.stderr, flush=True)
            partial = prefix + ".partial"
            for old in (prefix, partial, partial + ".home"):
                remove(old)
            os.makedirs(partial)
            if kind.removesuffix("64") == "lab":
                os.chown(partial, cache.LAB_UID, cache.LAB_UID)
            # A 64-bit prefix holds 1.3 GB of DLL copies, 64-bit and 32-bit, which the tmpfs
            # of a served guest (1 GB, half of its memory) cannot: on the guest route it is
            # made in a guest of its own, with room for them.
            env = dict(os.environ, PYTHONPATH=ROOT)
            memory = "2048"
            if arch != "win32":
                env["USBIO2_GUEST_SERVER"], memory = "", "4096"
            done = subprocess.run(
                [sys.executable, "-m", "tools.wine_route", "--share", "ro:" + ROOT,
                 "--timeout", "900", "--memory", memory, "--",
                 sys.executable, "-m", "tools.wine_prefix", "--make", kind, partial],
                env=env, check=False)
            if done.returncode != 0:
                die("the %s prefix could not be made" % kind)
            with open(os.path.join(partial, ".usbio2-prefix"), "w", encoding="utf-8") as f:
                f.write(stamp + "\n")
            os.rename(partial, prefix)
    return prefix, stamp


def remove(path):
    if os.path.islink(path) or os.path.isfile(path):
        os.remove(path)
    elif os.path.isdir(path):
        shutil.rmtree(path)


def newer(path, than):
    """Whether PATH was changed after THAN was, or THAN is missing (test's -nt)."""
    try:
        mine = os.stat(path).st_mtime_ns
    except OSError:
        return False
    try:
        return mine > os.stat(than).st_mtime_ns
    except OSError:
        return True


def link_builtins(prefix, arch):
    """Each DLL of the prefix's DLL folders that is a copy of Wine's own, as a link to it."""
    for folder, builtins in BUILTINS[arch]:
        folder = os.path.join(prefix, "drive_c", "windows", folder)
        for name in sorted(os.listdir(folder)):
            path, own = os.path.join(folder, name), os.path.join(builtins, name)
            if (not os.path.islink(path) and os.path.isfile(path) and os.path.isfile(own)
                    and filecmp.cmp(path, own, shallow=False)):
                os.remove(path)
                os.symlink(own, path)


def prepared(kind, dest=None, guest_only=False):
    """The path of KIND's prepared prefix: the cached one, or DEST, a copy of it made afresh
    whenever the cached one has changed since (with links to Wine's DLLs when GUEST_ONLY)."""
    prefix, stamp = cached(kind)
    if not dest:
        return prefix
    copy_stamp = stamp + (" guest-only" if guest_only else "")
    if (read(os.path.join(dest, ".usbio2-copy")) != copy_stamp
            or newer(os.path.join(prefix, ".usbio2-prefix"), os.path.join(dest, ".usbio2-copy"))):
        partial = dest + ".partial"
        remove(dest)
        remove(partial)
        os.makedirs(os.path.dirname(os.path.abspath(dest)), exist_ok=True)
        subprocess.run(["cp", "-a", prefix, partial], check=True)
        if guest_only:
            link_builtins(partial, KINDS[kind])
        with open(os.path.join(partial, ".usbio2-copy"), "w", encoding="utf-8") as f:
            f.write(copy_stamp + "\n")
        os.rename(partial, dest)
    return dest


def main(argv):
    if argv[:1] == ["--make"] and len(argv) == 3:
        make(argv[1], argv[2])
        return 0
    guest_only = argv[:1] == ["--guest-only"]
    if guest_only:
        argv = argv[1:]
    if not 1 <= len(argv) <= 2:
        die(USAGE)
    print(prepared(argv[0], argv[1] if len(argv) > 1 else None, guest_only))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
