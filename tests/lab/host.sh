# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # sets variables for the scripts that source it
# The labs' shared host-side code (tests/lab/lab.py) for the runners still in bash: the
# guest's cache, the common helpers (lab.sh), the scenario table, the work directory and the
# guest run.
labs_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$labs_dir/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=../../guest/cache.sh
source "$root/guest/cache.sh"
lab_table=$root/tests/data/boards.tsv
lab_py() { PYTHONPATH="$root" python3 -m tests.lab.lab "$@"; }
lab_units=$(lab_py units) || exit 125
# shellcheck source-path=SCRIPTDIR source=lab.sh
source "$labs_dir/lab.sh"

# lab_scenarios LAB: the rows of the scenario table that LAB (wine or linux) runs, in order,
# as "name|boards|runs|step|modes|uhid|nodes" with LAB's runs (WHO:COUNT words).
lab_scenarios() { lab_py scenarios "$1" || exit 125; }

# lab_make_work PREFIX: makes the work directory (lab_work) with what every guest-side script
# sources.
lab_make_work() { lab_work=$(lab_py work "$1") || exit 125; }

# lab_guest TIMEOUT GUEST_RUN_ARGS...: guest/run with a time-out (USBIO2_LAB_GUEST_TIMEOUT
# when set); when the guest fails, says so and exits 125 with no scenario judged.
lab_guest() {
    local timeout=${USBIO2_LAB_GUEST_TIMEOUT:-$1} start=$SECONDS status=0
    shift
    "$root/guest/run" --timeout "$timeout" "$@" || status=$?
    echo "lab: guest ran for $((SECONDS - start)) s"
    if [ $status -ne 0 ]; then
        echo "FAIL lab: the guest failed (status $status); no scenario ran to its end"
        exit 125
    fi
}

# lab_verdict NAME VERDICT PASS_TEXT...: one PASS or FAIL line (an empty verdict passes), counted
# in passed and failed (unset until a scenario is judged); lab_summary closes the report and
# fails on any failure.
lab_verdict() {
    if [ -z "$2" ]; then
        local name=$1
        shift 2
        echo "PASS $name: $*"
        passed=$((${passed:-0} + 1))
    else
        echo "FAIL $1: $2"
        failed=$((${failed:-0} + 1))
    fi
}
lab_summary() {
    passed=${passed:-0} failed=${failed:-0}
    echo "lab: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
