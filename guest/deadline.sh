# shellcheck shell=sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
#
# Deadlines for the waits of the guest and the labs (POSIX sh; sourced on this machine and, in
# the guest, from a copy beside the script that needs it). Time is read from /proc/uptime,
# which never steps back or jumps with the wall clock, and every limit is scaled by one load
# factor, USBIO2_LOAD_FACTOR (default 1, a number >= 1), which a busy machine or CI raises. A
# deadline only caps a wait: a wait ends as soon as what it waits for is there.
#
#   deadline_set VAR SECONDS   VAR := the moment SECONDS (times the load factor) from now
#   deadline_passed VAR        true once that moment has come
#   deadline_seconds SECONDS   SECONDS times the load factor, in whole seconds, on stdout

# deadline_now: deadline_cs := the monotonic time in hundredths of a second, with no process
# started (the waits poll in an emulated guest, whose processors the wait should leave alone).
deadline_now() {
    read -r deadline_up _ </proc/uptime
    deadline_cs=${deadline_up%.*}${deadline_up#*.}
    # No leading zero: sh would read the number as octal.
    while [ ${#deadline_cs} -gt 1 ] && [ "${deadline_cs#0}" != "$deadline_cs" ]; do
        deadline_cs=${deadline_cs#0}
    done
}

# deadline_scaled SECONDS UNIT: SECONDS times the load factor times UNIT, rounded up.
deadline_scaled() {
    awk -v s="$1" -v f="${USBIO2_LOAD_FACTOR:-1}" -v u="$2" 'BEGIN {
        if (f !~ /^[0-9]+([.][0-9]+)?$/ || f < 1) {
            print "deadline: USBIO2_LOAD_FACTOR is a number >= 1, not \"" f "\"" > "/dev/stderr"
            exit 1
        }
        x = s * f * u
        printf "%d\n", x == int(x) ? x : int(x) + 1
    }'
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
