#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# The package's postinst and postrm (one script) against stand-ins for udevadm: they reload
# udev's rules and replay the hidraw devices only where a udev daemon answers, and never fail.
# Usage: check_maintainer_script.sh SCRIPT
set -eu
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

# A PATH with the shell's tools and, when asked, a udevadm that logs its calls; `ping` and
# the other commands succeed or fail as told.
mkdir "$work/tools" "$work/udev"
for tool in sh cat; do ln -s "$(command -v $tool)" "$work/tools/$tool"; done
cat >"$work/udev/udevadm" <<'STUB'
#!/bin/sh
echo "$*" >>"$UDEVADM_LOG"
case "$*" in
  "control --ping") exit "$PING_STATUS" ;;
  *) exit "$OTHER_STATUS" ;;
esac
STUB
chmod +x "$work/udev/udevadm"

# run NAME PATH ARGUMENT PING_STATUS OTHER_STATUS EXPECTED_CALLS
run() {
  : >"$work/log"
  status=0
  env -i PATH="$2" UDEVADM_LOG="$work/log" PING_STATUS="$4" OTHER_STATUS="$5" \
    "$work/tools/sh" "$script" "$3" >"$work/output" 2>&1 || status=$?
  [ $status -eq 0 ] || fail "$1: the script failed with status $status; its output:
$(cat "$work/output")"
  calls=$(cat "$work/log" | tr '\n' ';')
  [ "$calls" = "$6" ] || fail "$1: udevadm calls [$calls], expected [$6]; the script's output:
$(cat "$work/output")"
}

both="control --ping;control --reload;trigger --subsystem-match=hidraw --action=change;"
run no_udevadm "$work/tools" configure 0 0 ""
run no_daemon "$work/tools:$work/udev" configure 1 0 "control --ping;"
run install "$work/tools:$work/udev" configure 0 0 "$both"
run remove "$work/tools:$work/udev" remove 0 0 "$both"
run reload_fails "$work/tools:$work/udev" configure 0 1 "$both"
run upgrade "$work/tools:$work/udev" upgrade 0 0 ""
run purge "$work/tools:$work/udev" purge 0 0 ""
echo "maintainer script: all cases as expected"
