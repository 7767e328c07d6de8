# shellcheck shell=sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
#
# Deadlines for the waits of the guest and the labs (POSIX sh; sourced on this machine and, in
# the guest, from a copy beside the script that needs it). Time is read from /proc/uptime,
# which never steps back or jumps with the wall clock, and every limit is scaled by one load
# factor, USBIO2_LOAD_FACTOR (default 1, a number from 1 to 9999), which a busy machine or CI
# raises. A deadline only caps a wait: a wait ends as soon as what it waits for is there.
#
# This is the one reader of the factor: the configuration (cmake/load_factor.cmake) and the
# Python scripts (guest/deadline.py) ask deadline_factor; a program gets a scaled time.
#
#   deadline_set VAR SECONDS   VAR := the moment SECONDS (times the load factor) from now
#   deadline_passed VAR        true once that moment has come
#   deadline_seconds SECONDS   SECONDS times the load factor, in whole seconds, on stdout
#   deadline_factor            the factor on stdout, and deadline_milli := it in thousandths;
#                              fails, saying why, when it is not a number >= 1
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

# deadline_check: deadline_milli := the factor in thousandths, rounded up; fails, saying why,
# unless the factor is digits with at most one point inside them, of at least 1 and below
# 10000.
deadline_check() {
    deadline_text=${USBIO2_LOAD_FACTOR:-1}
    case $deadline_text in
        "" | *[!0-9.]* | .* | *. | *.*.*) deadline_whole="" ;;
        *.*) deadline_whole=${deadline_text%.*} deadline_fraction=${deadline_text#*.} ;;
        *) deadline_whole=$deadline_text deadline_fraction="" ;;
    esac
    while [ "${deadline_whole#0}" != "$deadline_whole" ]; do deadline_whole=${deadline_whole#0}; done
    if [ -z "$deadline_whole" ] || [ ${#deadline_whole} -gt 4 ]; then
        echo "deadline: USBIO2_LOAD_FACTOR is a number from 1 to 9999, not \"$deadline_text\"" >&2
        return 1
    fi
    # The first three decimals, and one thousandth more for any digit after them.
    deadline_fraction=${deadline_fraction}000
    deadline_rest=${deadline_fraction#???}
    deadline_milli=$((deadline_whole * 1000 + 1${deadline_fraction%"$deadline_rest"} - 1000))
    case $deadline_rest in *[1-9]*) deadline_milli=$((deadline_milli + 1)) ;; esac
}

deadline_factor() {
    deadline_check || return 1
    echo "$deadline_text"
}

# deadline_scaled SECONDS UNIT: SECONDS times the load factor times UNIT, rounded up.
deadline_scaled() {
    case $1 in
        "" | *[!0-9]*) echo "deadline: a time in whole seconds, not \"$1\"" >&2; return 1 ;;
    esac
    deadline_check || return 1
    echo $((($1 * deadline_milli * $2 + 999) / 1000))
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
