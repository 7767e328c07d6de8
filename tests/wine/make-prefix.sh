#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# Lays out the throw-away Wine prefix of a run of the cases (USBIO2_WINEPREFIX, of the width
# USBIO2_WINEARCH names): a fresh copy of the cached e2e or e2e64 prefix (tools/wine-prefix)
# whenever that has changed, then the test-only hid.dll and setupapi.dll (argument: the folder
# holding them) in the exe's system folder (system32 in a 32-bit prefix; in a 64-bit one
# syswow64, the 32-bit DLLs' folder on 64-bit Windows, which a 32-bit process sees as its
# system32), where a per-application DllOverrides entry makes only usbio2-list.exe load them
# as native. Not the exe's folder: that is the shipped bin/, and a DLL beside the exe is
# skipped once the exe restricts its imports to system32 (LOAD_LIBRARY_SEARCH_SYSTEM32 in
# DependentLoadFlags, which Wine 8 does not yet honour but Windows does). Every other Wine
# process keeps Wine's own DLLs, and WINEDLLOVERRIDES=hid,setupapi=b puts them back for a
# run. What a case writes lives in its own folder, which the case makes afresh.
#
#   make-prefix.sh FAKES PYTHON [TABLE_PREFIX]
#
# With TABLE_PREFIX (the forced guest-route rows): where the table itself took the guest
# route, its prefix, already booted in the served guest, serves these rows too; a second one
# would only cost a second boot of a prefix there.
set -eu
fakes="$1" python="$2" table=${3-}
here=$(dirname "$0")
# shellcheck source-path=SCRIPTDIR source=../../tools/wine-env.sh
. "$here/../../tools/wine-env.sh"
wine_env_export "${USBIO2_WINEPREFIX:?USBIO2_WINEPREFIX must name the test prefix}" \
    "${USBIO2_WINEARCH:-win32}" || exit 125
route=$("$here/../../tools/wine-route" --which)
if [ "$WINEARCH" = win64 ]; then kind=e2e64 system=syswow64; else kind=e2e system=system32; fi
if [ -n "$table" ] && [ "$(cat "$table/.usbio2-route" 2>/dev/null)" = "$route" ]; then
    rm -rf "$WINEPREFIX"
    ln -s "$table" "$WINEPREFIX"
    echo "the table's own prefix $table serves these rows: it took the $route route too"
else
    [ ! -L "$WINEPREFIX" ] || rm "$WINEPREFIX"
    # Where the guest runs the cases, its DLL folders link to Wine's own DLLs, which the guest
    # reads from its cached view of this machine's root rather than over the shared build
    # folder: a 64-bit prefix starts there in minutes fewer.
    only=""
    [ "$route" = host ] || only=--guest-only
    "$here/../../tools/wine-prefix" $only "$kind" "$WINEPREFIX" >/dev/null
    # Every run: the fakes may have been rebuilt since. Any link is removed first, as a copy
    # through it would overwrite Wine's own DLL.
    dlls=$WINEPREFIX/drive_c/windows/$system
    rm -f "$dlls/hid.dll" "$dlls/setupapi.dll"
    cp "$fakes/hid.dll" "$fakes/setupapi.dll" "$dlls/"
    echo "$route" >"$WINEPREFIX/.usbio2-route"
fi
# Its Wine server, started where the route runs the cases, as each case would otherwise.
"$here/../../tools/wine-route" --timeout 360 -- "$python" "$here/e2e_cases.py" --start-server
echo "$WINEARCH prefix $WINEPREFIX ready, with the test-only hid.dll and setupapi.dll in $system"
