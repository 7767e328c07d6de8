// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "report/process_exit.h"

#include <windows.h>

void EndProcess(std::int32_t status) {
  // Every write of console_output.cpp went straight to the handle: nothing is left to flush.
  ExitProcess(static_cast<UINT>(status));
}
