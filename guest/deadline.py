# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The load factor for the harness's Python scripts, asked of its one reader, deadline.sh
beside this file, which checks it: every wait of a script is capped by limit(SECONDS)."""

import functools
import os
import subprocess

READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "deadline.sh")


@functools.lru_cache(maxsize=None)
def load_factor():
    """USBIO2_LOAD_FACTOR as deadline.sh reads it (1 when unset); a factor it refuses ends the
    script with its message."""
    done = subprocess.run(["sh", "-c", '. "$0" && deadline_factor', READER],
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise SystemExit(done.stderr.strip() or "deadline: no load factor from " + READER)
    return float(done.stdout)


def limit(seconds):
    """A wait's cap in seconds, times the load factor."""
    return seconds * load_factor()
