# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# Sourced by scripts/run and scripts/release: a step that says a line on standard error and
# keeps its full output in a log, named when the step fails.
#
# step NAME LOG COMMAND...: runs COMMAND with its output in $step_logs/LOG; on failure exits
# with $step_status. The caller sets step_tag (the lines' prefix), step_logs and step_status.
step() {
    name=$1 log=$step_logs/$2
    shift 2
    echo "$step_tag: $name" >&2
    if ! "$@" >"$log" 2>&1; then
        echo "$step_tag: $name failed; its full output: $log" >&2
        exit "$step_status"
    fi
}
