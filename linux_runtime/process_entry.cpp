// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// The process entry point of the Linux build.

#include "linux_runtime/process_start.h"
#include "report/process_exit.h"
#include "report/report_main.h"

int main() {
  PrepareProcess();
  // The main function never looks at its arguments; they are handed on as an empty list
  // rather than decoded before the user's locale has been selected.
  WideChar* noArguments[] = {nullptr};
  EndProcess(UsbIo2ListMain(0, noArguments));
}
