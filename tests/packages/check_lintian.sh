#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# Debian's lintian on the Debian package, as an archive would check it: every tag shown (-I
# --pedantic), an error or a warning failing, and no override honoured, so that no tag can be
# waved through from inside the package. With --expect-tag TAG, the test itself expects that
# warning (check_package.sh says when), and it must be there and be the only one.
# Usage: check_lintian.sh [--expect-tag TAG] PACKAGE.deb...
set -eu
fail() { echo "$*" >&2; exit 1; }
. "$(dirname "$0")/only_warning.sh"
command -v lintian >/dev/null || fail "no lintian (scripts/install-deps installs it)"
expected=""
if [ "${1:-}" = --expect-tag ]; then
  expected=$2
  shift 2
fi
[ $# -ge 1 ] || fail "usage: check_lintian.sh [--expect-tag TAG] PACKAGE.deb..."

for deb in "$@"; do
  status=0
  said=$(lintian -I --pedantic --no-override --fail-on error,warning "$deb" 2>&1) || status=$?
  # lintian's note about running as root goes; anything else it says stays.
  tags=$(echo "$said" | grep -vx 'running with root privileges is not recommended!' || true)
  if [ -z "$expected" ]; then
    [ "$status" = 0 ] || fail "lintian on $(basename "$deb") (status $status):
$tags"
  else
    only_warning "lintian on $(basename "$deb")" "$status" "$expected" "$tags"
  fi
  echo "$(basename "$deb"): lintian -I --pedantic: ${tags:-no tag}"
done
