# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Clean Debian systems for the tests: minimal root trees of Debian 11, 12 and 13 (amd64), made
by mmdebstrap from Debian's archive, cached and entered with unshare and chroot (as root).

A test never changes a cached tree: it works in an overlay whose upper folder is a temporary
one, so that every test starts from the same tree. Into it go only what the test puts there
(the source tree, the packages under test); nothing else of this machine.

    python3 tests/systems/debian.py make SYSTEM        # make (or find) a tree, say where
    python3 tests/systems/debian.py run SYSTEM [--put CHROOT_PATH=FILE]... -- COMMAND...

SYSTEM is one of SYSTEMS: bullseye, bookworm, trixie (the base trees: cmake, g++ and make)
and trixie-tools (Debian 13 with what its tests run: lintian, appstreamcli, udevadm,
googletest, ...). The cache is ${USBIO2_LAB_CACHE:-/var/cache/usbio2-list-lab}/
systems; each tree's folder name carries a digest of what it is made of, so that a changed
package list makes a new tree."""

import contextlib
import fcntl
import hashlib
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

from guest import deadline

MIRROR = "http://deb.debian.org/debian"
# What the build on a device needs, as the README says: a C++ compiler, CMake and make.
BUILD_PACKAGES = ["cmake", "g++", "make"]
# Debian 13's tools for its tests, and what `ctest -L unit` of a USBIO2_LINUX_TESTS build needs
# there: googletest and Python; dpkg-dev (dpkg-shlibdeps for cpack, dpkg-parsechangelog),
# man-db and groff for the man pages, ninja for the second build of linux_package_maintainer,
# the Japanese locales for the console tests and lintian for linux_package.
TOOLS_PACKAGES = ["libgtest-dev", "python3", "dpkg-dev", "man-db", "groff-base", "ninja-build",
                  "locales", "lintian", "appstream", "udev"]
TOOLS_LOCALES = ["ja_JP.UTF-8 UTF-8", "ja_JP.EUC-JP EUC-JP"]
# The foreign architectures of Debian 13's tools tree, with apt's lists for them: the ARM
# packages' Depends are resolved there.
TOOLS_ARCHITECTURES = ["arm64", "armhf"]
# The trees: a base made by mmdebstrap (release, packages), or a layer over another tree.
SYSTEMS = {
    "bullseye": {"release": "bullseye", "number": 11, "packages": BUILD_PACKAGES},
    "bookworm": {"release": "bookworm", "number": 12, "packages": BUILD_PACKAGES},
    "trixie": {"release": "trixie", "number": 13, "packages": BUILD_PACKAGES},
    "trixie-tools": {"over": "trixie", "packages": TOOLS_PACKAGES, "locales": TOOLS_LOCALES,
                     "architectures": TOOLS_ARCHITECTURES},
}
# Raised when what makes a tree changes (not only its package list), so that no old tree is
# taken for a new one.
FORMAT = 1
PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


class SystemError_(Exception):
    """A tree could not be made or entered; the message names the release."""


def cache_root():
    root = os.path.join(os.environ.get("USBIO2_LAB_CACHE") or "/var/cache/usbio2-list-lab",
                        "systems")
    # Kept across runs and reboots, as the guests' files are.
    for volatile in ("/tmp/", "/var/tmp/", "/run/", "/dev/"):
        if (os.path.abspath(root) + "/").startswith(volatile):
            raise SystemError_(f"the cache must lie outside /tmp, /var/tmp, /run and /dev: {root}")
    os.makedirs(root, exist_ok=True)
    return root


def describe(name):
    """The Debian release a system is, for messages: "Debian 13 (trixie)"."""
    base = name
    while "over" in SYSTEMS[base]:
        base = SYSTEMS[base]["over"]
    return f"Debian {SYSTEMS[base]['number']} ({SYSTEMS[base]['release']})"


def key(name):
    """A digest of everything a tree is made of, its base's included."""
    system = dict(SYSTEMS[name], format=FORMAT, mirror=MIRROR)
    if "over" in system:
        system["over"] = key(system["over"])
    return hashlib.sha256(json.dumps(system, sort_keys=True).encode()).hexdigest()[:16]


def folder(name):
    return os.path.join(cache_root(), f"{name}-{key(name)}")


def layers(name):
    """The tree's folders, top first, as overlayfs's lowerdir lists them."""
    system = SYSTEMS[name]
    own = os.path.join(folder(name), "root")
    return [own] + (layers(system["over"]) if "over" in system else [])


@contextlib.contextmanager
def locked():
    """Two test runs sharing the cache take turns at making trees."""
    with open(os.path.join(cache_root(), ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def make(name, log=sys.stderr):
    """The tree of system NAME, made first if missing; returns its layers."""
    if name not in SYSTEMS:
        raise SystemError_(f"no system {name}: one of {', '.join(SYSTEMS)}")
    system = SYSTEMS[name]
    if "over" in system:
        make(system["over"], log)
    done = os.path.join(folder(name), ".complete")
    if os.path.exists(done):
        return layers(name)
    with locked():
        if not os.path.exists(done):
            _remove_other_versions(name)
            partial = folder(name) + ".partial"
            shutil.rmtree(partial, ignore_errors=True)
            os.makedirs(partial)
            if "over" in system:
                _make_layer(name, partial, log)
            else:
                _make_base(name, partial, log)
            os.rename(partial, folder(name))
            open(done, "w").close()
    return layers(name)


def _remove_other_versions(name):
    # A tree of the same name made of another package list: gone, as nothing makes it again
    # but a checkout that still names that list.
    root = cache_root()
    for entry in os.listdir(root):
        if entry.startswith(name + "-") and entry != os.path.basename(folder(name)):
            rest = entry[len(name) + 1:].removesuffix(".partial")
            if len(rest) == 16 and all(c in "0123456789abcdef" for c in rest):
                shutil.rmtree(os.path.join(root, entry), ignore_errors=True)


def _make_base(name, partial, log):
    system = SYSTEMS[name]
    release = system["release"]
    root = os.path.join(partial, "root")
    command = [
        "mmdebstrap", "--mode=root", "--variant=apt", "--architectures=amd64",
        "--include=" + ",".join(system["packages"]),
        # apt's lists stay, so that apt resolves dependencies in the tree without the network;
        # eatmydata (fetched into the tree and removed again) spares dpkg its fsyncs.
        "--skip=cleanup/apt/lists",
        "--hook-dir=/usr/share/mmdebstrap/hooks/eatmydata",
        # mmdebstrap copies these two from this machine; they stay out.
        '--customize-hook=rm -f "$1/etc/resolv.conf" "$1/etc/hostname"',
        release, root, MIRROR,
    ]
    print(f"debian: making {describe(name)} with mmdebstrap in {root}", file=log, flush=True)
    try:
        made = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, timeout=deadline.scaled(780))
    except subprocess.TimeoutExpired as expired:
        raise SystemError_(f"{describe(name)}: mmdebstrap {release} took over "
                           f"{expired.timeout:.0f} s") from None
    if made.returncode != 0:
        raise SystemError_(
            f"{describe(name)}: mmdebstrap {release} from {MIRROR} failed (status "
            f"{made.returncode}); does the archive still serve {release}?\n"
            + "\n".join(made.stdout.splitlines()[-25:]))


def _make_layer(name, partial, log):
    """A layer over another tree: the upper folder of an overlay in which apt installed it."""
    system = SYSTEMS[name]
    upper = os.path.join(partial, "root")
    work = os.path.join(partial, "work")
    os.makedirs(upper)
    os.makedirs(work)
    # The network's name server, for apt-get update alone; removed before the layer is kept.
    os.makedirs(os.path.join(upper, "etc"))
    shutil.copyfile("/etc/resolv.conf", os.path.join(upper, "etc/resolv.conf"))
    locales = "".join(f"{line}\n" for line in system.get("locales", []))
    script = "set -e\n"
    for arch in system.get("architectures", []):
        script += f"dpkg --add-architecture {arch}\n"
    script += ("apt-get update -q\n"
               # Unsafe for a system that must survive a crash, not for a tree made again.
               "apt-get install -y -q --no-install-recommends "
               "-o Dpkg::Options::=--force-unsafe-io "
               + " ".join(system["packages"]) + "\n")
    if locales:
        script += (f"printf %s {shlex.quote(locales)} >>/etc/locale.gen\n"
                   "locale-gen >/dev/null\n")
    script += "apt-get clean\nrm -f /etc/resolv.conf\n"
    print(f"debian: making {name} over {describe(name)} in {upper}", file=log, flush=True)
    try:
        made = _enter(layers(system["over"]), upper, work, script, env={}, timeout=deadline.scaled(780))
    except subprocess.TimeoutExpired as expired:
        raise SystemError_(f"{describe(name)}: installing {name}'s packages took over "
                           f"{expired.timeout:.0f} s") from None
    if made.returncode != 0:
        raise SystemError_(f"{describe(name)}: installing {name}'s packages failed (status "
                           f"{made.returncode}):\n" + "\n".join(
                               (made.stdout + made.stderr).splitlines()[-25:]))
    shutil.rmtree(work)


def _enter(lower, upper, work, script, env, stdin=None, timeout=None):
    """Runs SCRIPT (sh) as root in the chroot of an overlay of LOWER under UPPER, in mount and
    PID namespaces of its own, so that its mounts and its processes end with it."""
    merged = os.path.join(os.path.dirname(work), "merged")
    os.makedirs(merged, exist_ok=True)
    clean_env = {"PATH": PATH, "HOME": "/root", "DEBIAN_FRONTEND": "noninteractive",
                 "LC_ALL": "C.UTF-8"}
    clean_env.update(env)
    inside = ["/usr/bin/env", "-i"] + [f"{k}={v}" for k, v in clean_env.items()]
    inside += ["/bin/sh", "-c", script]
    setup = (
        "set -e\n"
        'mount -t overlay overlay -o "lowerdir=$1,upperdir=$2,workdir=$3" "$4"\n'
        'mount -t proc proc "$4/proc"\n'
        'mount -t tmpfs -o mode=1777 tmpfs "$4/dev/shm"\n'
        'mount -t devpts -o newinstance,ptmxmode=0666 devpts "$4/dev/pts"\n'
        'mount -t tmpfs -o mode=1777 tmpfs "$4/tmp"\n'
        'root=$4\nshift 4\n'
        'exec chroot "$root" "$@"\n')
    command = ["unshare", "--mount", "--pid", "--fork", "--kill-child", "--propagation", "private",
               "sh", "-c", setup, "enter", ":".join(lower), upper, work, merged] + inside
    return subprocess.run(command, input=stdin, capture_output=True, text=True, timeout=timeout,
                          env={"PATH": PATH})


class Overlay:
    """A test's own copy of a cached tree: an overlay whose upper folder is a temporary one.
    Files put in land in the upper folder; each run() enters it afresh and sees what the runs
    before it left."""

    def __init__(self, name):
        self.name = name
        self.layers = make(name)
        self.temp = tempfile.mkdtemp(prefix=f"usbio2-{name}-")
        self.upper = os.path.join(self.temp, "upper")
        self.work = os.path.join(self.temp, "work")
        os.makedirs(self.upper)
        os.makedirs(self.work)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        shutil.rmtree(self.temp, ignore_errors=True)

    def path(self, inside):
        """Where a file the runs wrote at INSIDE lies on this machine."""
        return os.path.join(self.upper, inside.lstrip("/"))

    def put(self, inside, source):
        """Copies file or folder SOURCE to INSIDE (an absolute path under /srv)."""
        target = self.path(inside)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.isdir(source):
            shutil.copytree(source, target, symlinks=True)
        else:
            shutil.copy2(source, target)
        return inside

    def run(self, script, env=None, stdin=None, timeout=240):
        """Runs SCRIPT with sh -e as root in the tree; returns the CompletedProcess (text).
        TIMEOUT is in seconds before the load factor."""
        return _enter(self.layers, self.upper, self.work, "set -e\n" + script, env or {}, stdin,
                      deadline.scaled(timeout) if timeout else None)


def installed_with_machine(deb, machine, architecture):
    """dpkg -i --force-depends of DEB in a Debian 13 overlay whose `uname -m` says MACHINE (a
    stand-in first on PATH, /usr/local/sbin/uname), with ARCHITECTURE added to dpkg. Returns
    (the dpkg run, the package's dpkg-query status afterwards)."""
    package = subprocess.run(["dpkg-deb", "-f", deb, "Package"], check=True, capture_output=True,
                             text=True).stdout.strip()
    with Overlay("trixie-tools") as tree:
        tree.put("/srv/" + os.path.basename(deb), deb)
        uname = tree.path("/usr/local/sbin/uname")
        os.makedirs(os.path.dirname(uname), exist_ok=True)
        with open(uname, "w") as stand_in:
            stand_in.write('#!/bin/sh\n# The machine a package script is to believe it runs on.\n'
                           f'[ "$*" = -m ] && {{ echo {shlex.quote(machine)}; exit 0; }}\n'
                           'exec /usr/bin/uname "$@"\n')
        os.chmod(uname, 0o755)
        seen = tree.run(f'[ "$(uname -m)" = {shlex.quote(machine)} ]')
        if seen.returncode != 0:
            raise SystemError_(f"the stand-in uname does not say {machine}: {seen.stderr}")
        tree.run(f"dpkg --add-architecture {shlex.quote(architecture)}")
        ran = tree.run("dpkg -i --force-depends /srv/" + shlex.quote(os.path.basename(deb)))
        status = tree.run(f"dpkg-query -W -f='${{Status}}' {shlex.quote(package)} 2>/dev/null "
                          "|| echo not-installed")
        return ran, status.stdout.strip()


def main(argv):
    usage = "usage:\n" + __doc__.split("\n\n")[2]
    try:
        if len(argv) == 2 and argv[0] == "make":
            print(os.path.dirname(make(argv[1])[0]))
            return 0
        if len(argv) >= 3 and argv[0] == "run" and "--" in argv:
            split = argv.index("--")
            puts = argv[2:split]
            if len(puts) % 2 or any(option != "--put" for option in puts[::2]):
                print(usage, file=sys.stderr)
                return 2
            with Overlay(argv[1]) as tree:
                for inside, _, source in (p.partition("=") for p in puts[1::2]):
                    tree.put(inside, source)
                ran = tree.run(shlex.join(argv[split + 1:]))
                sys.stdout.write(ran.stdout)
                sys.stderr.write(ran.stderr)
                return ran.returncode
    except SystemError_ as error:
        print(f"debian: {error}", file=sys.stderr)
        return 1
    print(usage, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
