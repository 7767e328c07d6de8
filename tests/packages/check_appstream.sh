#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# AppStream's own validator on the package's metainfo, as Debian's tools run it: the
# appstreamcli of the system it runs on (Debian 12 here, Debian 13 in tests/systems), offline;
# an error or a warning fails, the notes it prints besides are shown. With --expect-warning TAG,
# that warning must be there and be the only one (a metainfo without a home page, which
# appstreamcli 1.0 and newer warn about).
# Usage: check_appstream.sh [--expect-warning TAG] METAINFO.xml...
set -eu
fail() { echo "$*" >&2; exit 1; }
. "$(dirname "$0")/only_warning.sh"
command -v appstreamcli >/dev/null || fail "no appstreamcli (scripts/install-deps installs it)"
expected=""
if [ "${1:-}" = --expect-warning ]; then
  expected=$2
  shift 2
fi

version=$(appstreamcli --version | sed 's/.*: //')
for metainfo in "$@"; do
  status=0
  said=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1) || status=$?
  if [ -z "$expected" ]; then
    [ "$status" = 0 ] || fail "appstreamcli validate on $(basename "$metainfo") (status $status):
$said"
  else
    only_warning "appstreamcli validate on $(basename "$metainfo")" "$status" "$expected" "$said"
  fi
  echo "$(basename "$metainfo"): appstreamcli $version: $(echo "$said" | tail -1)"
done
