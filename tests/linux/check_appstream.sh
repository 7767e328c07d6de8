#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# AppStream's own validator on the package's metainfo, as Debian's tools run it: this machine's
# appstreamcli (Debian 12), offline; an error or a warning fails, the notes it prints besides
# are shown. Debian 13's appstreamcli, which lintian runs there (validate-tree), is the Debian
# 13 system harness's to run on the same packages.
# Usage: check_appstream.sh METAINFO.xml...
set -eu
fail() { echo "$*" >&2; exit 1; }
command -v appstreamcli >/dev/null || fail "no appstreamcli (scripts/install-deps installs it)"

for metainfo in "$@"; do
  status=0
  said=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1) || status=$?
  [ "$status" = 0 ] || fail "appstreamcli validate on $(basename "$metainfo") (status $status):
$said"
  version=$(appstreamcli --version | sed 's/.*: //')
  echo "$(basename "$metainfo"): appstreamcli $version: $(echo "$said" | tail -1)"
done
