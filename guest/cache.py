# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Host-side preparation for the emulated guest. Everything lands in one cache folder and is
reused while its inputs stay the same: the stock Debian kernel and udev (extracted, never
installed), the guest's initramfs, and the prepared Wine prefixes (tools/wine_prefix.py).

Concurrent guest runs take turns at preparing the cache (lock()); their guests then run side
by side. Every failure here ends the program with status 125 (die), the guest's own failure."""

import contextlib
import fcntl
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass

GUEST_DIR = os.path.dirname(os.path.abspath(__file__))
# The unprivileged user that runs the labs' programs in the guest; it owns nothing but the
# lab's Wine prefix.
LAB_UID = 4946
# Modules the guest loads, in this order, with their parameters; their dependencies come
# from modules.dep. One UDC per board: four, as many as the HID gadget function allows.
MODULES = ["virtio_pci", "9pnet_virtio", "9p", "overlay", "configfs", "libcomposite",
           "usb_f_hid", "dummy_hcd num=4", "usbhid", "hid-generic"]


def die(message):
    """Says what failed and ends with 125: the guest could not be had."""
    print("guest: " + message, file=sys.stderr)
    raise SystemExit(125)


def folder():
    """The cache folder (USBIO2_LAB_CACHE, else /var/cache/usbio2-list-lab), made if need be."""
    path = os.environ.get("USBIO2_LAB_CACHE") or "/var/cache/usbio2-list-lab"
    # The guest sees this machine's root, but fresh file systems on these.
    if (path.rstrip("/") + "/").startswith(("/tmp/", "/var/tmp/", "/run/", "/dev/")):
        die("the cache must lie outside /tmp, /var/tmp, /run and /dev")
    try:
        os.makedirs(path, exist_ok=True)
    except OSError:
        die("cannot create " + path)
    return path


@contextlib.contextmanager
def lock():
    """The cache's lock, held while the block prepares something in it."""
    with open(os.path.join(folder(), ".lock"), "w", encoding="utf-8") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        yield


def need_packages(*packages):
    """Installs the Debian packages that are missing; quick when all are present."""
    missing = [p for p in packages
               if subprocess.run(["dpkg-query", "-W", "-f=${Status}", p], capture_output=True,
                                 text=True, check=False).stdout != "install ok installed"]
    if not missing:
        return
    print("guest: installing " + " ".join(missing), file=sys.stderr)
    install = ["apt-get", "install", "-y", "--no-install-recommends"] + missing
    if (subprocess.run(install, stdout=sys.stderr, check=False).returncode != 0
            and (subprocess.run(["apt-get", "update"], stdout=sys.stderr, check=False).returncode
                 != 0 or subprocess.run(install, stdout=sys.stderr, check=False).returncode != 0)):
        die("cannot install " + " ".join(missing))


def _apt_state():
    """A digest of apt's package lists and settings, which alone decide what a package name
    resolves to; None without lists."""
    files = sorted(glob.glob("/var/lib/apt/lists/*Packages*")) + sorted(
        glob.glob("/etc/apt/**", recursive=True))
    if not any("Packages" in f for f in files):
        return None
    digest = hashlib.sha256()
    for path in files:
        with contextlib.suppress(OSError):
            stat = os.stat(path)
            digest.update(("%s %d %d\n" % (path, stat.st_mtime_ns, stat.st_size)).encode())
    return digest.hexdigest()


def _kernel_package():
    """The kernel package that linux-image-amd64 currently stands for; its name carries the
    ABI. Asking apt costs seconds where it keeps no package cache (Debian's container images),
    so the answer is kept beside the kernels while apt's lists and settings stay the same."""
    state = _apt_state()
    memo = os.path.join(folder(), "kernel", "current")
    with contextlib.suppress(OSError):
        with open(memo, encoding="utf-8") as f:
            kept = f.read().split()
        if state and len(kept) == 2 and kept[0] == state:
            return kept[1]
    package = _ask_kernel_package()
    if state == _apt_state():
        os.makedirs(os.path.dirname(memo), exist_ok=True)
        written, partial = tempfile.mkstemp(prefix="current.", dir=os.path.dirname(memo))
        with os.fdopen(written, "w", encoding="utf-8") as f:
            f.write("%s %s\n" % (state, package))
        os.replace(partial, memo)
    return package


def _ask_kernel_package():
    for attempt in range(2):
        if attempt:
            if subprocess.run(["apt-get", "update"], stdout=sys.stderr,
                              check=False).returncode != 0:
                die("apt-get update failed")
        depends = subprocess.run(["apt-cache", "depends", "linux-image-amd64"],
                                 capture_output=True, text=True, check=False,
                                 env=dict(os.environ, LC_ALL="C")).stdout
        for line in depends.splitlines():
            fields = line.split()
            if fields[:1] == ["Depends:"] and fields[1].startswith("linux-image-"):
                return fields[1]
    return die("cannot find the kernel package behind linux-image-amd64")


def _download(package, partial, into):
    """Downloads PACKAGE (name or name=version) into PARTIAL and extracts it into INTO."""
    debs = os.path.join(partial, "deb")
    os.makedirs(debs)
    if subprocess.run(["apt-get", "download", "-o", "APT::Sandbox::User=root", package],
                      cwd=debs, stdout=sys.stderr, check=False).returncode != 0:
        die("cannot download " + package)
    os.makedirs(into, exist_ok=True)
    if subprocess.run(["dpkg", "-x"] + glob.glob(os.path.join(debs, "*.deb")) + [into],
                      check=False).returncode != 0:
        die("cannot extract " + package)
    shutil.rmtree(debs)


@dataclass
class Kernel:
    root: str       # the extracted package, with a modules.dep
    version: str    # its folder under lib/modules

    @property
    def modules(self):
        return os.path.join(self.root, "lib", "modules", self.version)


def kernel():
    """Debian's current amd64 kernel, fetched and extracted once."""
    package = _kernel_package()
    root = os.path.join(folder(), "kernel", package)
    if not os.path.exists(os.path.join(root, ".complete")):
        print("guest: fetching " + package, file=sys.stderr)
        partial = root + ".partial"
        shutil.rmtree(root, ignore_errors=True)
        shutil.rmtree(partial, ignore_errors=True)
        _download(package, partial, partial)
        modules = os.path.join(partial, "lib", "modules")
        # busybox modprobe wants plain modules; newer packages compress them.
        subprocess.run(["find", modules, "-name", "*.ko.xz", "-exec", "xz", "-d", "{}", "+"],
                       check=True)
        subprocess.run(["find", modules, "-name", "*.ko.zst", "-exec", "zstd", "-q", "-d",
                        "--rm", "{}", "+"], check=True)
        # The package ships no modules.dep: make one.
        if subprocess.run(["busybox", "depmod", "-b", partial] + os.listdir(modules),
                          check=False).returncode != 0:
            die("depmod failed for " + package)
        open(os.path.join(partial, ".complete"), "w", encoding="utf-8").close()
        os.rename(partial, root)
    return Kernel(root, os.listdir(os.path.join(root, "lib", "modules"))[0])


def udev():
    """Debian's udev package extracted (its root), for a guest to copy over its own root and
    run a real udev daemon there (this machine runs none). Its version is that of the libudev1
    installed here, which the package requires exactly; its binary runs on this machine's
    libraries, as the guest's root is this machine's."""
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=False).stdout.strip()
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libudev1:" + arch],
                             capture_output=True, text=True, check=False).stdout
    if not version:
        die("libudev1 is not installed: no udev version to match")
    root = os.path.join(folder(), "udev", "udev_" + version)
    if not os.path.exists(os.path.join(root, ".complete")):
        print("guest: fetching udev " + version, file=sys.stderr)
        partial = root + ".partial"
        shutil.rmtree(root, ignore_errors=True)
        shutil.rmtree(partial, ignore_errors=True)
        _download("udev=" + version, partial, os.path.join(partial, "root"))
        open(os.path.join(partial, ".complete"), "w", encoding="utf-8").close()
        os.rename(partial, root)
    ldd = subprocess.run(["ldd", os.path.join(root, "root", "bin", "udevadm")],
                         capture_output=True, text=True, check=False).stdout
    if "not found" in ldd:
        die("udevadm %s needs libraries this machine lacks" % version)
    return os.path.join(root, "root")


def module_closure(modules_dep, names):
    """The modules NAMES need, themselves first, as paths relative to the module tree, read
    from MODULES_DEP (the text of modules.dep); "-" and "_" are one in a module's name."""
    def key(path):
        return os.path.basename(path).removesuffix(".ko").replace("-", "_")
    needs = {}
    for line in modules_dep.splitlines():
        path, _, deps = line.partition(":")
        if path:
            needs[key(path)] = (path, deps.split())
    queue, seen, closure = [n.replace("-", "_") for n in names], set(), []
    while queue:
        name = queue.pop(0)
        if name not in needs:
            die("module closure failed: missing module " + name)
        if name in seen:
            continue
        seen.add(name)
        path, deps = needs[name]
        closure.append(path)
        queue += [key(d) for d in deps]
    return closure


def initramfs(kern):
    """The guest's initramfs for KERN: busybox, the guest's init and the modules it needs."""
    with open(os.path.join(kern.modules, "modules.dep"), encoding="utf-8") as f:
        closure = module_closure(f.read(), [m.split()[0] for m in MODULES])
    digest = hashlib.sha256(("%s\n%s\n" % (kern.version, " ".join(MODULES))).encode())
    for part in [os.path.join(GUEST_DIR, "init"), "/bin/busybox"]:
        with open(part, "rb") as f:
            digest.update(f.read())
    image = os.path.join(folder(), "initramfs-%s.cpio.gz" % digest.hexdigest()[:16])
    if os.path.exists(image):
        return image
    stage = tempfile.mkdtemp(prefix="initramfs.", dir=folder())
    modules_dir = os.path.join("lib", "modules", kern.version)
    for sub in ["bin", "dev", "proc", "sys", "etc", modules_dir]:
        os.makedirs(os.path.join(stage, sub), exist_ok=True)
    shutil.copy("/bin/busybox", os.path.join(stage, "bin", "busybox"))
    shutil.copy(os.path.join(GUEST_DIR, "init"), os.path.join(stage, "init"))
    os.chmod(os.path.join(stage, "init"), 0o755)
    with open(os.path.join(stage, "etc", "lab-modules"), "w", encoding="utf-8") as f:
        f.write("".join(m + "\n" for m in MODULES))
    for path in closure + ["modules.dep"]:
        os.makedirs(os.path.join(stage, modules_dir, os.path.dirname(path)), exist_ok=True)
        shutil.copy(os.path.join(kern.modules, path), os.path.join(stage, modules_dir, path))
    made = subprocess.run(["sh", "-c", 'find . | cpio -o -H newc --quiet | gzip -1 >"$0"',
                           image + ".partial"], cwd=stage, check=False)
    if made.returncode != 0:
        die("cannot build the initramfs")
    os.rename(image + ".partial", image)
    shutil.rmtree(stage)
    return image


@dataclass
class Boot:
    kernel: str      # the kernel image
    initramfs: str


def prepare():
    """What a guest boots from, prepared once under the cache's lock."""
    with lock():
        need_packages("qemu-system-x86", "busybox-static", "cpio")
        kern = kernel()
        image = initramfs(kern)
    vmlinuz = glob.glob(os.path.join(kern.root, "boot", "vmlinuz-*"))
    if len(vmlinuz) != 1:
        die("no single kernel image in %s/boot" % kern.root)
    return Boot(vmlinuz[0], image)
