// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "linux_platform/hidraw_root.h"

// The system's own sysfs and /dev: the paths are "/sys/class/hidraw" and "/dev/hidrawN".
const char* HidrawRoot() { return ""; }
