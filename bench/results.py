# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The machine-readable copy of a bench/run run: the commit, the versions of what moves the
figures, and one object per figure (name, value, unit; a timed figure's value is its median,
with its quartiles beside it). bench/compare reads two such files."""

import json
import os
import platform
import re
import statistics
import subprocess


class Figures:
    def __init__(self):
        self.figures = []

    def add(self, name, value, unit):
        """A figure; returns its value."""
        self.figures.append({"name": name, "value": value, "unit": unit})
        return value

    def add_samples(self, name, samples, unit):
        """A timed figure from its SAMPLES: its value their median, their quartiles beside it.
        Returns the first quartile, the median and the third."""
        q1, median, q3 = quartiles(samples)
        self.figures.append({"name": name, "value": median, "unit": unit, "q1": q1, "q3": q3})
        return q1, median, q3


def quartiles(values):
    if len(values) < 2:
        return values[0], values[0], values[0]
    q = statistics.quantiles(values, n=4)
    return q[0], statistics.median(values), q[2]


def first_line(*command):
    try:
        out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    return out.splitlines()[0].strip() if out else None


def commit(root):
    head = first_line("git", "-C", root, "rev-parse", "HEAD")
    dirty = subprocess.run(["git", "-C", root, "status", "--porcelain", "--untracked-files=no"],
                           capture_output=True, text=True, check=False).stdout.strip()
    return head and head + ("-dirty" if dirty else "")


def versions(guest_kernel):
    qemu = first_line("qemu-system-x86_64", "--version")
    return {
        "valgrind": first_line("valgrind", "--version"),
        "glibc": " ".join(platform.libc_ver()),
        "qemu": re.sub(r"^QEMU emulator version ", "", qemu) if qemu else None,
        "kernel": guest_kernel,
        "host_kernel": platform.release(),
    }


def write(path, root, figures, guest_kernel, machine):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = {"commit": commit(root), "machine": machine, "versions": versions(guest_kernel),
            "figures": figures.figures}
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1)
        f.write("\n")
