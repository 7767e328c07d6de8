#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Counts the calls the exe makes into the platform in whole Wine runs over simulated HID
interfaces (the tests' hid.dll and setupapi.dll, tests/wine_fakes, which answer from a table
and open one real file per interface). Every call from the exe's own image is counted from
Wine's trace: relay for Wine's DLLs, snoop for the test DLLs, both limited by RelayInclude to
the DLLs the exe imports from and what they forward to. Runs where Wine runs (bench/run calls
it through tools.wine_route) in the prefix that USBIO2_WINEPREFIX names, laid out by
tests.wine.make_prefix, with the Wine cases' environment and server; prints one JSON
object: interfaces -> {"Module.Function": calls}.

  python3 -m bench.exe_calls EXE INTERFACES...
"""

import json
import re
import subprocess
import sys

from tests.wine import e2e_cases, simulated_devices
from tools import pe_reader

# Wine's calls (relay) and the test DLLs' (snoop), within RELAY_INCLUDE.
TRACE = "+relay,+snoop"
RELAY_INCLUDE = "kernel32.*;kernelbase.*;ntdll.*;hid.*;setupapi.*"
# A call in the trace: relay writes "Call", snoop "CALL"; the caller's address ends the line.
CALL = re.compile(r"^[0-9a-f]{4}:(?:Call|CALL) ([\w]+)\.(\w+)\(.*\bret=([0-9a-f]{8})$")


def interfaces(count):
    """COUNT interfaces of the units' maker's next board, none of them a unit: what the walk
    does for an interface whatever its identity, without the report growing with it."""
    return [e2e_cases.board("product_0122", "7&%06d&0&0000" % i) for i in range(count)]


def calls_of_run(exe, image, env):
    """The calls from IMAGE, the exe's own, in a run traced with ENV."""
    trace = subprocess.run(["wine", exe], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300,
                           check=False).stderr.decode("utf-8", "replace")
    calls = {}
    for line in trace.splitlines():
        m = CALL.match(line)
        if m and image[0] <= int(m.group(3), 16) < image[1]:
            name = "%s.%s" % (m.group(1).lower(), m.group(2))
            calls[name] = calls.get(name, 0) + 1
    return calls


def main():
    exe, counts = sys.argv[1], [int(n) for n in sys.argv[2:]]
    with open(exe, "rb") as f:
        info = pe_reader.read_pe(f.read())
    image = (info["image_base"], info["image_base"] + info["image_size"])
    env = e2e_cases.wine_environment(e2e_cases.Case("calls", 0), None)
    e2e_cases.start_server(env)
    traced = e2e_cases.wine_environment(e2e_cases.Case("calls", 0), None, TRACE)
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\Debug", "/v", "RelayInclude",
                    "/d", RELAY_INCLUDE, "/f"], env=env, check=True, **quiet)
    result = {}
    for count in counts:
        folder = simulated_devices.CaseFolder(env["WINEPREFIX"], "calls-%d" % count)
        folder.install(interfaces(count))
        result[count] = calls_of_run(exe, image, dict(traced, USBIO2_FAKE_CASE=folder.windows))
    json.dump(result, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
