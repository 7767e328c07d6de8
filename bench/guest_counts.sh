#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
#
# Counts, in the lab guest, the work of whole runs of the given programs over the boards now
# plugged: user-space instructions from the first one of the loader on (callgrind) and system
# calls (strace -f -c), each program REPEATS times, into OUT/TAG-NAME-REPEAT.callgrind and
# .strace. What else moves a count is pinned: every program runs from a path of the same
# length, with the same small environment and locale, and without address randomisation.
#
#   guest_counts.sh OUT TAG REPEATS 'NAME=PROGRAM [ARGUMENT]...'...
#
# A program's path and its arguments are split at spaces.
set -euf
out=$1 tag=$2 repeats=$3
shift 3
bin=/tmp/counted
mkdir -p "$bin"
pinned() {
    env -i PATH=/usr/bin:/bin LC_ALL=ja_JP.UTF-8 setarch "$(uname -m)" -R "$@"
}
counted() {  # counted FILE NAME [ARGUMENT]...
    file=$1 name=$2
    shift 2
    pinned valgrind -q --tool=callgrind --callgrind-out-file="$file.callgrind" \
        "$bin/$name" "$@" >/dev/null || true
    pinned strace -f -c -o "$file.strace" -- "$bin/$name" "$@" >/dev/null || true
}
for named in "$@"; do
    name=${named%%=*}
    command=${named#*=}
    cp "${command%% *}" "$bin/$name"
done
repeat=1
while [ $repeat -le "$repeats" ]; do
    for named in "$@"; do
        name=${named%%=*}
        command=${named#*=}
        # shellcheck disable=SC2086 # the arguments, split at spaces
        counted "$out/$tag-$name-$repeat" "$name" ${command#"${command%% *}"}
    done
    repeat=$((repeat + 1))
done
