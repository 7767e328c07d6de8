# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by check_appstream.sh and check_lintian.sh, whose tools print a finding a line,
# "E: WHERE TAG ..." or "W: WHERE TAG ...".
# only_warning WHAT STATUS TAG SAID: fails (through the caller's fail) unless the tool failed
# (STATUS non-zero) on the warning TAG and on nothing else, as SAID shows.
only_warning() {
  faults=$(echo "$4" | grep -E '^[EW]: ' | sed 's/^\([EW]\): [^ ]* \([^ ]*\).*/\1 \2/' | sort -u)
  [ "$2" != 0 ] && [ "$faults" = "W $3" ] ||
    fail "$1: expected the one warning $3, got (status $2):
$4"
}
