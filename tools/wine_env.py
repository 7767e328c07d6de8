# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The Wine environment for the harness's Python scripts, asked of its one definition,
wine-env.sh beside this file (tools/ in the source tree; the copies in a lab's work folder)."""

import os
import subprocess

DEFINITION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine-env.sh")


def wine_env(prefix, arch="win32", debug="-all"):
    """The Wine variables of a run in PREFIX, of width ARCH, with WINEDEBUG=DEBUG, as a dict;
    an ARCH the definition refuses ends the script with its message."""
    done = subprocess.run(["sh", "-c", '. "$0" && wine_env "$@"', DEFINITION, prefix, arch, debug],
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise SystemExit(done.stderr.strip() or "wine env: nothing from " + DEFINITION)
    return dict(line.split("=", 1) for line in done.stdout.splitlines())
