// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// The second floor of a Wine run: the exe's own start-up and walk without its report. A
// CRT-free console program that imports what the exe imports, splits its command line,
// selects the user's locale and walks the HID interfaces with the exe's finder, then ends
// without printing, so that the exe's ratio to it is the cost of the report alone.

#include <windows.h>

#include "discovery/device_finder.h"
#include "discovery/device_path_list.h"
#include "report/console.h"
#include "win32_runtime/command_line.h"
#include "win32_runtime/process_heap.h"

extern "C" [[noreturn]] __attribute__((force_align_arg_pointer)) void SilentFinderEntry() {
  TakeProcessHeap();
  CommandLineArguments arguments =
      SplitCommandLine(reinterpret_cast<const WideChar*>(GetCommandLineW()));
  std::int32_t count = 0;
  {
    DevicePathList list;
    SelectUserLocale();
    count = FindTargetDevices(list);
  }
  ReleaseCommandLine(arguments);
  ExitProcess(count < 0 ? 1 : 0);
}
