#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The tool and its Debian packages on clean Debian systems (tests/systems/debian.py): built
there as the README says, installed, run, verified and purged there, and checked by Debian 13's
lintian. Each test prints what it saw and ends with status 0, or 1 and the reason.

Usage: system_tests.py make SYSTEM
       system_tests.py device-build SYSTEM SOURCE_DIR
       system_tests.py unit-tests SOURCE_DIR
       system_tests.py package SYSTEM LINUX_BUILD_DIR
       system_tests.py foreign-depends ARCH=BUILD_DIR...
       system_tests.py lintian LINUX_BUILD_DIR ARCH=BUILD_DIR...
       system_tests.py armv6-preinst ARCH=BUILD_DIR..."""

import glob
import os
import re
import shlex
import subprocess
import sys
import tempfile

from tests.harness import working_tree
from tests.packages import validators
from tests.data import report_text
from tests.systems import debian

# The report with no unit connected, in UTF-8 under C.UTF-8.
NO_UNIT_REPORT = report_text.none("linux-utf-8")
# What each release builds with: the compiler's major version and CMake's version.
TOOLCHAINS = {
    "bullseye": ("10", "3.18"),
    "bookworm": ("12", "3.25"),
    "trixie": ("14", "3.31"),
}
# What the README says the package installs.
PACKAGE_FILES = ["/usr/bin/usbio2-list", "/usr/share/man/man1/usbio2-list.1.gz",
                 "/usr/share/man/ja/man1/usbio2-list.1.gz",
                 "/usr/lib/udev/rules.d/70-usbio2.rules"]
# Where each release takes the amd64 package: installed (and the rule verified by udevadm where
# the release has `udevadm verify`), or refused for its C library.
PACKAGE_CASES = {
    "bullseye": "refused",
    "bookworm": "installed",
    "trixie-tools": "installed, rule verified",
}
# The ARMv6 check of the armhf package's preinst, by what `uname -m` says.
ARMV6_CASES = [("armv6l", False), ("armv7l", True), ("aarch64", True)]
# The presets whose build folders hold the ARM packages.
CROSS_PRESETS = {"arm64": "linux-arm64", "armhf": "linux-armhf"}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def said(ran):
    return (ran.stdout + ran.stderr).strip()


def tail(text, lines=30):
    return "\n".join(text.splitlines()[-lines:])


def make_package(build, out):
    """The Debian package cpack makes of BUILD, as tests/packages/check_package.py makes it."""
    made = subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"),
                           "-G", "DEB", "-B", out], capture_output=True, text=True)
    check(made.returncode == 0, f"cpack of {build} failed: {tail(made.stdout + made.stderr)}")
    debs = glob.glob(os.path.join(out, "*.deb"))
    check(len(debs) == 1, f"cpack of {build} made {debs}, not one package")
    return debs[0]


def cross_builds(words):
    """ARCH=BUILD_DIR words: each architecture's build folder, which must hold a build."""
    builds = dict(word.split("=", 1) for word in words)
    for arch, preset in CROSS_PRESETS.items():
        build = builds.get(arch)
        check(build is not None, f"no {arch} build named (USBIO2_CROSS_BUILDS): preset linux "
                                 "names the folders of presets linux-arm64 and linux-armhf")
        check(os.path.exists(os.path.join(build, "CPackConfig.cmake")) and
              os.path.exists(os.path.join(build, "bin", "usbio2-list")),
              f"no {arch} build in {build}: build preset {preset} first "
              f"(cmake --preset {preset} && cmake --build --preset {preset})")
    return builds


def device_build(system, source):
    """The README's build on the device, with nothing but the release's cmake, g++ and make:
    warnings not made errors, the tool alone built, installed, and run without a unit."""
    compiler, cmake_version = TOOLCHAINS[system]
    with debian.Overlay(system) as tree:
        working_tree.copy_tree(source, tree.path("/srv/usbio2-list"))
        absent = tree.run("for p in python3 libgtest-dev pkgconf ninja-build libhidapi-dev; do "
                          "! dpkg-query -W -f='${Status}' $p 2>/dev/null | grep -q 'ok installed' "
                          "|| echo $p; done")
        check(absent.returncode == 0 and absent.stdout == "",
              f"{debian.describe(system)} has more than cmake, g++ and make: {said(absent)}")
        # The README's commands, word for word; VERBOSE=1 (read by the makefiles) shows each
        # compile command in the log.
        built = tree.run(
            "cd /srv/usbio2-list\n"
            "cmake --version | head -1 >/srv/cmake-version\n"
            "g++ -dumpfullversion >/srv/gxx-version\n"
            "cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/srv/configure.log 2>&1\n"
            "VERBOSE=1 cmake --build build >/srv/build.log 2>&1\n"
            "cmake --install build >/srv/install.log 2>&1\n"
            "cd build && find . -type f -perm -u+x -name 'usbio2*' | sort >/srv/built\n"
            "status=0\n"
            "LC_ALL=C.UTF-8 usbio2-list >/srv/out 2>/srv/err || status=$?\n"
            "echo $status >/srv/status\n"
            "command -v usbio2-list >/srv/which\n", timeout=500)

        def read(name):
            path = tree.path("/srv/" + name)
            return open(path, "rb").read() if os.path.exists(path) else b""

        logs = "".join(f"{name}:\n{tail(read(name).decode(errors='replace'))}\n"
                       for name in ("configure.log", "build.log", "install.log"))
        check(built.returncode == 0, f"the build on {debian.describe(system)} failed: "
                                     f"{said(built)}\n{logs}")
        version = read("cmake-version").decode().strip()
        check(version.startswith(f"cmake version {cmake_version}."), f"CMake: {version}")
        configure = read("configure.log").decode()
        check(re.search(rf"The CXX compiler identification is GNU {compiler}\.", configure),
              "not configured with g++ "
              f"{compiler}: {re.findall(r'.*compiler identification.*', configure)}")
        build_log = read("build.log").decode()
        # Warnings are the user's compiler's to give, never a reason to stop (-Werror=
        # format-security, one of Debian's hardening flags, is a single check and stays).
        check(not re.search(r"-Werror( |$)", build_log, re.M),
              "the build passes -Werror to the user's compiler")
        check("-Wall" in build_log, f"the build log shows no compile command: {build_log[:300]}")
        check(read("built") == b"./bin/usbio2-list\n",
              f"built programs: {read('built').decode()!r}, not the tool alone")
        check(read("which") == b"/usr/local/bin/usbio2-list\n",
              f"installed as {read('which').decode()!r}")
        out, err, status = read("out"), read("err"), read("status").strip()
        check(out == NO_UNIT_REPORT, f"the report: {out!r}")
        check(err == b"", f"the tool wrote to stderr: {err!r}")
        check(status == b"1", f"exit status {status.decode()}, not 1")
        print(f"{debian.describe(system)}: {version}, g++ {read('gxx-version').decode().strip()}"
              ", make: built the tool "
              "alone, installed it in /usr/local and ran it: the no-unit report, status 1")


def unit_tests(source):
    """A USBIO2_LINUX_TESTS build on Debian 13 and its `ctest -L unit`."""
    with debian.Overlay("trixie-tools") as tree:
        working_tree.copy_tree(source, tree.path("/srv/usbio2-list"))
        ran = tree.run(
            "cd /srv/usbio2-list\n"
            # The home page as preset linux gives it: the packages its tests make carry one.
            "cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DUSBIO2_LINUX_TESTS=ON "
            "-DUSBIO2_HOMEPAGE=https://example.org/usbio2-list "
            ">/srv/configure.log 2>&1 || { tail -30 /srv/configure.log; exit 1; }\n"
            "cmake --build build --parallel \"$(nproc)\" >/srv/build.log 2>&1 || "
            "{ tail -40 /srv/build.log; exit 1; }\n"
            "cd build && ctest -L unit --output-on-failure\n", timeout=1500)
        # What failed and why: the passing tests' lines left out.
        kept = [line for line in said(ran).splitlines()
                if not re.search(r"^\s*(Start +\d+:|\d+/\d+ Test +#\d+: .* Passed )", line)]
        check(ran.returncode == 0, f"ctest -L unit on Debian 13 (trixie) failed "
                                   f"(status {ran.returncode}):\n{tail(chr(10).join(kept), 60)}")
        summary = re.search(r"\d+% tests passed, \d+ tests failed out of (\d+)", ran.stdout)
        check(summary and int(summary.group(1)) > 0, f"ctest ran no test: {tail(ran.stdout)}")
        print(f"Debian 13 (trixie): {summary.group(0)}")


def file_list(tree, name):
    """Every path of the tree but the package manager's own records and logs, and man-db's
    index (which man-db keeps up to date, not the package)."""
    ran = tree.run(
        "find / -xdev \\( -path /proc -o -path /srv -o -path /tmp -o -path /dev -o "
        "-path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache/apt -o "
        "-path /var/cache/man -o -path /var/cache/debconf -o -path /var/log \\) -prune "
        f"-o -print | sort >/srv/{name}")
    check(ran.returncode == 0, f"listing the files: {said(ran)}")
    return open(tree.path("/srv/" + name)).read().splitlines()


def package(system, build):
    """The amd64 package on a clean system: `apt-get install ./PACKAGE` from its folder."""
    case = PACKAGE_CASES[system]
    where = debian.describe(system)
    with tempfile.TemporaryDirectory() as out, debian.Overlay(system) as tree:
        deb = os.path.basename(make_package(build, out))
        tree.put("/srv/packages/" + deb, os.path.join(out, deb))
        before = file_list(tree, "before")
        install = tree.run(f"cd /srv/packages && apt-get install -y ./{shlex.quote(deb)}")
        state = tree.run("dpkg -s usbio2-list")
        if case == "refused":
            check(install.returncode != 0, f"{where} installed {deb}: {tail(said(install))}")
            check(re.search(r"Depends: libc6 \(>= [0-9.]+\)", said(install)),
                  f"{where} refused {deb}, but not for libc6: {tail(said(install))}")
            check(state.returncode != 0 and "not installed" in state.stderr,
                  f"after the refusal, dpkg -s usbio2-list: {said(state)}")
            check(file_list(tree, "after") == before, f"the refusal left files: "
                  f"{sorted(set(file_list(tree, 'after')) ^ set(before))}")
            refusal = re.search(r".*Depends: libc6.*", said(install)).group(0).strip()
            print(f"{where} refuses {deb}, nothing installed: {refusal}")
            return
        check(install.returncode == 0, f"apt-get install ./{deb} on {where} failed: "
                                       f"{tail(said(install))}")
        check("Status: install ok installed" in state.stdout, f"dpkg -s: {said(state)}")
        ran = tree.run("cd /srv && status=0 && { LC_ALL=C.UTF-8 usbio2-list >out 2>err || "
                       "status=$?; } && echo $status >status && command -v usbio2-list >which")
        read = lambda name: open(tree.path("/srv/" + name), "rb").read()  # noqa: E731
        check(ran.returncode == 0, f"running the tool: {said(ran)}")
        check(read("which") == b"/usr/bin/usbio2-list\n", f"on PATH: {read('which')!r}")
        check(read("out") == NO_UNIT_REPORT, f"the report: {read('out')!r}")
        check(read("err") == b"", f"the tool wrote to stderr: {read('err')!r}")
        check(read("status") == b"1\n", f"exit status {read('status')!r}, not 1")
        files = tree.run("for f in " + " ".join(PACKAGE_FILES) + "; do [ -f $f ] || echo $f; done")
        check(files.stdout == "", f"not installed where the README says: {files.stdout.split()}")
        verified = ""
        if case.endswith("rule verified"):
            verify = tree.run("udevadm --version; udevadm verify " + PACKAGE_FILES[3])
            check(verify.returncode == 0, f"udevadm verify on {where}: {said(verify)}")
            verified = f", udevadm {verify.stdout.split()[0]} verifies the rule"
        purge = tree.run("apt-get purge -y usbio2-list")
        check(purge.returncode == 0, f"apt-get purge on {where}: {tail(said(purge))}")
        after = file_list(tree, "after")
        check(after == before, "apt-get purge left these changed: "
                               f"{sorted(set(after) ^ set(before))}")
        print(f"{where}: apt-get install ./{deb}, ran it (no-unit report, status 1), files "
              f"where the README says{verified}; apt-get purge left the tree as it was "
              f"({len(before)} paths)")


def foreign_depends(words):
    """The ARM packages' Depends on Debian 13 with their architecture added: apt-get install -s."""
    builds = cross_builds(words)
    with tempfile.TemporaryDirectory() as out, debian.Overlay("trixie-tools") as tree:
        for arch in CROSS_PRESETS:
            deb = os.path.basename(make_package(builds[arch], os.path.join(out, arch)))
            tree.put("/srv/packages/" + deb, os.path.join(out, arch, deb))
            ran = tree.run("dpkg --print-foreign-architectures | grep -qx " + arch +
                           f" && cd /srv/packages && apt-get install -s ./{shlex.quote(deb)}")
            check(ran.returncode == 0,
                  f"apt-get install -s ./{deb} on Debian 13 (trixie): {tail(said(ran))}")
            for line in (f"Inst usbio2-list:{arch} ", f"Conf usbio2-list:{arch} "):
                check(re.search("^" + re.escape(line), ran.stdout, re.M),
                      f"apt-get install -s ./{deb}: no '{line.strip()}': {tail(ran.stdout)}")
            libc = re.search(rf"^Inst libc6:{arch} .*", ran.stdout, re.M)
            print(f"Debian 13 (trixie), {arch} added: {deb} resolves"
                  f" ({libc.group(0) if libc else 'libc6:' + arch + ' already there'})")


def lintian(build, words):
    """Debian 13's lintian on the three packages, through tests/packages/validators.py (its
    standard library alone: the one file copied in)."""
    builds = dict(cross_builds(words), amd64=build)
    with tempfile.TemporaryDirectory() as out, debian.Overlay("trixie-tools") as tree:
        tree.put("/srv/validators.py", validators.__file__)
        debs = []
        for arch, folder in sorted(builds.items()):
            deb = os.path.basename(make_package(folder, os.path.join(out, arch)))
            debs.append(tree.put("/srv/packages/" + deb, os.path.join(out, arch, deb)))
        ran = tree.run("lintian --version; python3 /srv/validators.py lintian " + " ".join(debs))
        print(ran.stdout, end="")
        check(ran.returncode == 0, f"Debian 13's lintian: {ran.stderr.strip()}")


def armv6_preinst(words):
    """The armhf package on Debian 13 with `uname -m` made to say each machine: dpkg refuses it
    on ARMv6 (nothing installed) and installs it on later CPUs."""
    build = cross_builds(words)["armhf"]
    with tempfile.TemporaryDirectory() as out:
        armv6_cases(make_package(build, out))


def armv6_cases(deb):
    """dpkg -i of the armhf package DEB under each machine of ARMV6_CASES."""
    control = subprocess.run(["dpkg-deb", "--ctrl-tarfile", deb], check=True,
                             capture_output=True).stdout
    members = subprocess.run(["tar", "-t"], input=control, check=True,
                             capture_output=True).stdout.decode().split()
    check("./preinst" in members, f"{os.path.basename(deb)} has no preinst to refuse "
                                  f"ARMv6 CPUs (control members: {members})")
    for machine, installs in ARMV6_CASES:
        ran, status = debian.installed_with_machine(deb, machine, "armhf")
        if installs:
            check(ran.returncode == 0 and status == "install ok installed",
                  f"uname -m {machine}: dpkg -i status {ran.returncode}, package {status}: "
                  f"{tail(said(ran))}")
            print(f"uname -m {machine}: installed")
        else:
            check(ran.returncode != 0 and status.endswith("not-installed"),
                  f"uname -m {machine}: dpkg -i status {ran.returncode}, package {status!r}: "
                  f"{tail(said(ran))}")
            print(f"uname -m {machine}: refused, not installed: {tail(said(ran), 6)}")


def main(argv):
    commands = {
        "make": (1, lambda a: print(debian.make(a[0])[0])),
        "device-build": (2, lambda a: device_build(a[0], a[1])),
        "unit-tests": (1, lambda a: unit_tests(a[0])),
        "package": (2, lambda a: package(a[0], a[1])),
        "foreign-depends": (None, foreign_depends),
        "lintian": (None, lambda a: lintian(a[0], a[1:])),
        "armv6-preinst": (None, armv6_preinst),
    }
    if not argv or argv[0] not in commands or (commands[argv[0]][0] not in (None,
                                                                            len(argv) - 1)):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        commands[argv[0]][1](argv[1:])
    except (Failure, debian.SystemError_) as failure:
        print(f"system_tests {argv[0]}: {failure}", file=sys.stderr)
        return 1
    except subprocess.TimeoutExpired as expired:
        print(f"system_tests {argv[0]}: timed out after {expired.timeout} s: {expired.cmd}",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
