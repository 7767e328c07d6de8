# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""A lab must fail loudly, with status 125, when its guest does not run to its end. This runs
the lab runner given (with its arguments) with a guest allowed one second, and passes only
when the runner exits 125, says that the guest failed and judged no scenario.

    python3 -m tests.lab.expect_guest_failure RUNNER ARG...
"""

import os
import re
import shutil
import subprocess
import sys

# The Wine lab and the churn keep a failed run's records; these are of a failure made on purpose.
KEPT = re.compile(r"^[a-z]*: records kept in (/tmp/usbio2-\S+)$")


def main(runner):
    if not runner:
        print("usage: expect_guest_failure RUNNER ARG...", file=sys.stderr)
        return 2
    done = subprocess.run(runner, env={**os.environ, "USBIO2_LAB_GUEST_TIMEOUT": "1"},
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    lines = done.stdout.decode("utf-8", "replace").rstrip("\n").split("\n")
    print("\n".join(lines[-5:]))
    for line in lines:
        kept = KEPT.match(line)
        if kept:
            shutil.rmtree(kept.group(1), ignore_errors=True)
    if done.returncode != 125:
        failure = f"the runner exited {done.returncode}, not 125"
    elif not any(line.startswith("FAIL lab: the guest failed") for line in lines):
        failure = "the runner did not name the guest's failure"
    elif any(line.startswith("PASS ") for line in lines):
        failure = "the runner judged scenarios of a guest that failed"
    else:
        print("PASS guest-failure: status 125 and the guest's failure named")
        return 0
    print(f"FAIL guest-failure: {failure}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
