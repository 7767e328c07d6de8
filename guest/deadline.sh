# shellcheck shell=sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
#
# Deadlines for the waits inside the guest (POSIX sh; sourced from a copy beside the script
# that needs it). Time is read from /proc/uptime, which never steps back or jumps with the
# wall clock, and every limit is scaled by the load factor USBIO2_LOAD_FACTOR, a whole number
# that the host checked (guest/deadline.py) and handed the guest (guest/session exports it).
# A deadline only caps a wait: a wait ends as soon as what it waits for is there.
#
#   deadline_set VAR SECONDS   VAR := the moment SECONDS (times the load factor) from now
#   deadline_passed VAR        true once that moment has come
#   deadline_seconds SECONDS   SECONDS times the load factor, on stdout
# No process is started: the waits poll in an emulated guest, whose processors the wait
# should leave alone.

# deadline_now: deadline_cs := the monotonic time in hundredths of a second.
deadline_now() {
    read -r deadline_up _ </proc/uptime
    deadline_cs=${deadline_up%.*}${deadline_up#*.}
    # No leading zero: sh would read the number as octal.
    while [ ${#deadline_cs} -gt 1 ] && [ "${deadline_cs#0}" != "$deadline_cs" ]; do
        deadline_cs=${deadline_cs#0}
    done
}

# deadline_scaled SECONDS UNIT: SECONDS times the load factor times UNIT.
deadline_scaled() {
    case $1 in
        "" | *[!0-9]*) echo "deadline: a time in whole seconds, not \"$1\"" >&2; return 1 ;;
    esac
    echo $(($1 * ${USBIO2_LOAD_FACTOR:-1} * $2))
}

deadline_seconds() { deadline_scaled "$1" 1; }

deadline_set() {
    deadline_span=$(deadline_scaled "$2" 100) || exit 125
    deadline_now
    eval "$1=$((deadline_cs + deadline_span))"
}

deadline_passed() {
    deadline_now
    eval "[ \"\$deadline_cs\" -ge \"\$$1\" ]"
}
