# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""Lays out the throw-away Wine prefix of a run of the cases (USBIO2_WINEPREFIX, of the width
USBIO2_WINEARCH names): a fresh copy of the cached e2e or e2e64 prefix (tools.wine_prefix)
whenever that has changed, then the test-only hid.dll and setupapi.dll (argument: the folder
holding them) in the exe's system folder (system32 in a 32-bit prefix; in a 64-bit one
syswow64, the 32-bit DLLs' folder on 64-bit Windows, which a 32-bit process sees as its
system32), where a per-application DllOverrides entry makes only usbio2-list.exe load them
as native. Not the exe's folder: that is the shipped bin/, and a DLL beside the exe is
skipped once the exe restricts its imports to system32 (LOAD_LIBRARY_SEARCH_SYSTEM32 in
DependentLoadFlags, which Wine 8 does not yet honour but Windows does). Every other Wine
process keeps Wine's own DLLs, and the cases' Wine platform forces Wine's own back for a run
(wine_env's builtin). What a case writes lives in its own folder, which the case makes afresh.

  python3 -m tests.wine.make_prefix FAKES [TABLE_PREFIX]

With TABLE_PREFIX (the forced guest-route rows): where the table itself took the guest
route, its prefix, already booted in the served guest, serves these rows too; a second one
would only cost a second boot of a prefix there. Any failure ends with status 125."""

import os
import shutil
import subprocess
import sys

from tools import wine_env, wine_prefix, wine_route

ROUTE_STAMP = ".usbio2-route"


def lay_out(fakes, table=None):
    prefix = os.environ.get("USBIO2_WINEPREFIX")
    if not prefix:
        print("make_prefix: USBIO2_WINEPREFIX must name the test prefix", file=sys.stderr)
        return 125
    env = wine_env.environment(os.environ.get("USBIO2_WINEARCH") or "win32", prefix)
    kind, system = ("e2e64", "syswow64") if env["WINEARCH"] == "win64" else ("e2e", "system32")
    route = wine_route.which()
    if table and wine_prefix.read(os.path.join(table, ROUTE_STAMP)) == route:
        wine_prefix.remove(prefix)
        os.symlink(table, prefix)
        print("the table's own prefix %s serves these rows: it took the %s route too"
              % (table, route), flush=True)
    else:
        if os.path.islink(prefix):
            os.remove(prefix)
        # Where the guest runs the cases, its DLL folders link to Wine's own DLLs, which the
        # guest reads from its cached view of this machine's root rather than over the shared
        # build folder: a 64-bit prefix starts there in minutes fewer.
        wine_prefix.prepared(kind, prefix, guest_only=route != "host")
        # Every run: the fakes may have been rebuilt since. Any link is removed first, as a
        # copy through it would overwrite Wine's own DLL.
        dlls = os.path.join(prefix, "drive_c", "windows", system)
        for dll in ("hid.dll", "setupapi.dll"):
            if os.path.lexists(os.path.join(dlls, dll)):
                os.remove(os.path.join(dlls, dll))
            shutil.copy(os.path.join(fakes, dll), dlls)
        with open(os.path.join(prefix, ROUTE_STAMP), "w", encoding="utf-8") as f:
            f.write(route + "\n")
    # Its Wine server, started where the route runs the cases, as each case would otherwise.
    status = subprocess.run(
        [sys.executable, "-m", "tools.wine_route", "--timeout", "360", "--",
         sys.executable, "-m", "tests.wine.e2e_cases", "--start-server"],
        env=dict(os.environ, PYTHONPATH=wine_route.ROOT, **env), check=False).returncode
    if status != 0:
        return status
    print("%s prefix %s ready, with the test-only hid.dll and setupapi.dll in %s"
          % (env["WINEARCH"], prefix, system))
    return 0


def main(argv):
    if not 1 <= len(argv) <= 2:
        print("usage: python3 -m tests.wine.make_prefix FAKES [TABLE_PREFIX]", file=sys.stderr)
        return 125
    try:
        return lay_out(*argv)
    except wine_env.WidthError as refused:
        print(refused.code, file=sys.stderr)
        return 125


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
