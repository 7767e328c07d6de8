# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# Sourced by the Wine tests (and read by e2e_cases.py): a quiet Wine with no Mono or Gecko
# prompts. USBIO2_WINEPREFIX names the throw-away prefix of this build tree, USBIO2_WINEARCH
# its width: win32 (the default), or win64, where the 32-bit exe runs as on 64-bit Windows.
export WINEPREFIX="${USBIO2_WINEPREFIX:?USBIO2_WINEPREFIX must name the test prefix}"
export WINEARCH="${USBIO2_WINEARCH:-win32}"
# Each prefix on the server of its own width, which the tests start before any Wine process:
# Wine itself would start Debian's default one, wineserver64 wherever wine64 is installed.
case $WINEARCH in
    win32) export WINESERVER=/usr/lib/wine/wineserver32 ;;
    win64) export WINESERVER=/usr/lib/wine/wineserver64 ;;
    *) echo "wine-env.sh: USBIO2_WINEARCH is win32 or win64, not '$WINEARCH'" >&2; exit 125 ;;
esac
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL="${LC_ALL:-ja_JP.UTF-8}"
