# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# shellcheck shell=sh disable=SC2154 # lab_uid comes from the script that sources this
# The labs' common helpers in POSIX sh for the scripts that run in the guest, copied beside
# them into the work directory (tests/lab/lab.py's make_work). Set lab_uid before lab_as.

# The identities of USB-IO2 units as "VID:PID" words: the host reads them from the board
# table and writes them, one a line, to "units" beside the script that sources this.
lab_units=$(tr '\n' ' ' <"$(dirname "$0")/units")
[ -n "$lab_units" ] || { echo "lab: no unit in $(dirname "$0")/units" >&2; exit 125; }

# awk functions for the checkers' filters: is_unit(VID, PID), and is_unit_vendor(VID) for a
# vendor of some unit (the lab's boards are that vendor's). Used as
#   lab_awk [-F...] "$lab_is_unit"'PROGRAM' FILE...
lab_is_unit='
function is_unit(vid, pid) { return (vid ":" pid) in lab_unit }
function is_unit_vendor(vid) { return vid in lab_vendor }
BEGIN {
    n = split(lab_units, ids, " ")
    for (i = 1; i <= n; i++) { lab_unit[ids[i]] = 1; split(ids[i], id, ":"); lab_vendor[id[1]] = 1 }
}
'
lab_awk() { awk -v lab_units="$lab_units" "$@"; }

# The sorted "VID PID SERIAL" of the lab boards (the units' vendor's) in a hid_lister output.
lab_ids() { lab_awk -F'\t' "$lab_is_unit"'$1 == "hid" && is_unit_vendor($2) { print $2, $3, $4 }' "$1" | sort; }

# Lines joined by ";", for one-line reports.
lab_oneline() { tr '\n' ';' | sed 's/;$//'; }

# lab_as WHO [NAME=VALUE]... COMMAND...: a clean environment, as root, as the lab user alone
# ("lab") or as the lab user in group plugdev ("plugdev").
lab_as() {
    lab_who=$1
    shift
    case $lab_who in
        lab) setpriv --reuid="$lab_uid" --regid="$lab_uid" --clear-groups env -i PATH=/usr/bin:/bin "$@" ;;
        plugdev) setpriv --reuid="$lab_uid" --regid="$lab_uid" --groups=plugdev env -i PATH=/usr/bin:/bin "$@" ;;
        root) env -i PATH=/usr/bin:/bin "$@" ;;
        *) echo "lab: no user $lab_who" >&2; return 125 ;;
    esac
}

# hidapi_lister's queries: "unit" for each unit's identity, "vendor" for each units' vendor.
lab_hidapi_queries() {
    for lab_id in $lab_units; do echo "unit:$lab_id"; done
    for lab_id in $lab_units; do echo "vendor:${lab_id%:*}:0000"; done | sort -u
}
