#!/bin/sh
# SPDX-FileCopyrightText: 2026 The usbio2-list authors
# SPDX-License-Identifier: MIT
# The Linux tool needs the C library and nothing else: no C++ runtime, no HID or udev library.
# Where the stack protector's guard lives in the dynamic loader (arm64), the tool names the
# loader too; it is the one the tool requests as its interpreter, part of the C library.
set -eu
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
loader=$(readelf -lW "$1" | sed -n 's/.*Requesting program interpreter: \(.*\)\]$/\1/p')
[ -n "$loader" ] || { echo "no program interpreter" >&2; exit 1; }
loader=${loader##*/}
if [ "$needed" != "libc.so.6 " ] && [ "$needed" != "$(printf '%s\n' libc.so.6 "$loader" | sort | tr '\n' ' ')" ]; then
  echo "unexpected shared libraries: $needed" >&2
  exit 1
fi
echo "needs only: $needed"
