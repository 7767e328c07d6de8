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
#   guest_counts.sh OUT TAG REPEATS NAME=PROGRAM...
set -eu
out=$1 tag=$2 repeats=$3
shift 3
bin=/tmp/counted
mkdir -p "$bin"
pinned() {
    env -i PATH=/usr/bin:/bin LC_ALL=ja_JP.UTF-8 setarch "$(uname -m)" -R "$@"
}
for named in "$@"; do
    name=${named%%=*}
    cp "${named#*=}" "$bin/$name"
done
repeat=1
while [ $repeat -le "$repeats" ]; do
    for named in "$@"; do
        name=${named%%=*}
        file=$out/$tag-$name-$repeat
        pinned valgrind -q --tool=callgrind --callgrind-out-file="$file.callgrind" \
            "$bin/$name" >/dev/null || true
        pinned strace -f -c -o "$file.strace" -- "$bin/$name" >/dev/null || true
    done
    repeat=$((repeat + 1))
done
