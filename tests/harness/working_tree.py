# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The tree under test as a clean clone of its present state would hold it, for the tests that
build or release from a folder of their own."""

import os
import shutil
import subprocess


def copy_tree(source, destination):
    """Copies the files git knows of or would add (what a clean clone of this state holds)."""
    listed = subprocess.run(
        ["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        check=True, capture_output=True).stdout.split(b"\0")
    for name in filter(None, (os.fsdecode(n) for n in listed)):
        origin = os.path.join(source, name)
        if not os.path.isfile(origin):
            continue  # deleted in the working tree
        target = os.path.join(destination, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(origin, target)
