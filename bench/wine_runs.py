#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Times whole Wine runs of several exes, alternated round by round, in one prefix whose
server is kept alive with Wine's own services started through it, so that every run pays
the same start-up and none of them waits for the services. Runs where Wine runs (bench/run
calls it through tools.wine_route); prints one JSON object: exe path -> seconds per run.

  python3 -m bench.wine_runs PREFIX RUNS EXE...
"""

import json
import os
import subprocess
import sys
import time

from tools import wine_env


def main():
    prefix, runs, exes = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    # The project's Wine environment (tools.wine_env) in the 32-bit prefix, on its own
    # server, started here before any Wine process.
    env = dict(os.environ, LC_ALL="ja_JP.UTF-8", **wine_env.environment("win32", prefix))
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server = subprocess.Popen([env["WINESERVER"], "-p", "-f"], env=env, **quiet)
    try:
        subprocess.run(["wine", "wineboot"], env=env, check=True, timeout=600, **quiet)
        times = {exe: [] for exe in exes}
        for exe in exes:  # each once, unmeasured
            subprocess.run(["wine", exe], env=env, timeout=120, **quiet)
        for _ in range(runs):
            for exe in exes:
                start = time.perf_counter()
                subprocess.run(["wine", exe], env=env, timeout=120, **quiet)
                times[exe].append(time.perf_counter() - start)
    finally:
        subprocess.run([env["WINESERVER"], "-k"], env=env, **quiet)
        server.wait()
    json.dump(times, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
