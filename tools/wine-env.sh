# shellcheck shell=sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
#
# The environment of every Wine run of the project, the same on both routes (tools/wine-route)
# and in every prefix: the run command, the prefixes, the cases, the labs, the churn and the
# bench take it from here. Sourced by the shell scripts (POSIX sh; in the lab guest from a copy
# beside the script), asked by the Python ones through tools/wine_env.py.
#
#   wine_env PREFIX ARCH [DEBUG]          its NAME=VALUE lines on stdout
#   wine_env_export PREFIX ARCH [DEBUG]   the same, exported into this shell
#   wine_server ARCH                      the prefix's server (WINESERVER) on stdout
#
# ARCH is the prefix's width: win32, or win64, where the 32-bit exe runs as on 64-bit Windows.
# DEBUG is WINEDEBUG, quiet (-all) unless given. Each fails, saying why, on any other ARCH.

# Each width of prefix on the server of its own width, which every caller starts before the
# first Wine process: Wine itself would start Debian's default one, wineserver64 wherever
# wine64 is installed, and reads WINESERVER only where that one is missing.
wine_server() {
    case $1 in
        win32 | win64) echo "/usr/lib/wine/wineserver${1#win}" ;;
        *) echo "wine env: a prefix is win32 or win64, not '$1'" >&2; return 125 ;;
    esac
}

# No Mono or Gecko prompts (mscoree, mshtml), and Wine's own messages off unless asked for.
wine_env() {
    wine_env_server=$(wine_server "$2") || return
    printf '%s\n' "WINEPREFIX=$1" "WINEARCH=$2" "WINESERVER=$wine_env_server" \
        "WINEDEBUG=${3:--all}" "WINEDLLOVERRIDES=mscoree,mshtml="
}

wine_env_export() {
    wine_env_lines=$(wine_env "$@") || return
    while IFS= read -r wine_env_line; do
        # shellcheck disable=SC2163 # the line is NAME=VALUE
        export "$wine_env_line"
    done <<EOF
$wine_env_lines
EOF
}
