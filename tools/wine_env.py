# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
"""The environment of every Wine run of the project, the same on both routes (tools.wine_route)
and in every prefix: the run command, the prefixes, the cases, the labs, the churn and the
bench take it from here. Shell scripts, the guest's among them, take its lines:

  python3 -m tools.wine_env [--shell] ARCH PREFIX [DEBUG]

prints NAME=VALUE lines (an env file, or words for env(1)), or with --shell export lines for
eval. ARCH is the prefix's width: win32, or win64, where the 32-bit exe runs as on 64-bit
Windows. DEBUG is WINEDEBUG, quiet (-all) unless given. Any other ARCH ends the program with
status 125 and the reason."""

import shlex
import sys

ARCHES = ("win32", "win64")
# No Mono or Gecko prompts (mscoree, mshtml).
OVERRIDES = "mscoree,mshtml="
QUIET = "-all"


class WidthError(SystemExit):
    """A prefix width other than win32 and win64; ends a script with its message."""

    def __init__(self, arch):
        super().__init__("wine env: a prefix is win32 or win64, not '%s'" % arch)


def server(arch):
    """The prefix's server (WINESERVER). Each width of prefix runs on the server of its own
    width, which every caller starts before the first Wine process: Wine itself would start
    Debian's default one, wineserver64 wherever wine64 is installed, and reads WINESERVER only
    where that one is missing."""
    if arch not in ARCHES:
        raise WidthError(arch)
    return "/usr/lib/wine/wineserver" + arch[len("win"):]


def environment(arch, prefix, debug=None, builtin=()):
    """The Wine variables of a run in PREFIX, of width ARCH, as a dict: WINEDEBUG=DEBUG (quiet
    when None or empty), and the DLLs named in BUILTIN forced to Wine's own, over a prefix
    whose DllOverrides would load others."""
    overrides = OVERRIDES
    if builtin:
        overrides += ";%s=b" % ",".join(builtin)
    return {"WINEPREFIX": prefix, "WINEARCH": arch, "WINESERVER": server(arch),
            "WINEDEBUG": debug or QUIET, "WINEDLLOVERRIDES": overrides}


def main(argv):
    shell = argv[:1] == ["--shell"]
    if shell:
        argv = argv[1:]
    if not 2 <= len(argv) <= 3 or argv[0].startswith("-"):
        print("usage: python3 -m tools.wine_env [--shell] win32|win64 PREFIX [DEBUG]",
              file=sys.stderr)
        return 125
    try:
        variables = environment(*argv[:2], debug=argv[2] if len(argv) > 2 else None)
    except WidthError as refused:
        print(refused.code, file=sys.stderr)
        return 125
    for name, value in variables.items():
        print("export %s=%s" % (name, shlex.quote(value)) if shell else "%s=%s" % (name, value))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
