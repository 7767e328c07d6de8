// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// The finder over the in-memory platform, called a fixed number of times, for counting its
// instructions under callgrind (bench/run collects only inside FindTargetDevices). Prints the
// units found per call, so that a wrong table cannot pass for a figure.
//
//   finder_counts INTERFACES UNITS CALLS

#include <cstdio>
#include <cstdlib>

#include "bench/memory_platform.h"
#include "discovery/device_finder.h"
#include "discovery/device_path_list.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: finder_counts INTERFACES UNITS CALLS\n");
    return 2;
  }
  const auto interfaces = std::strtoul(argv[1], nullptr, 10);
  const auto units = std::strtoul(argv[2], nullptr, 10);
  const auto calls = std::strtoul(argv[3], nullptr, 10);
  const memory_platform::Table table = memory_platform::MakeTable(interfaces, units);
  memory_platform::Install(&table);
  for (unsigned long call = 0; call < calls; ++call) {
    DevicePathList list;
    std::printf("%d\n", static_cast<int>(FindTargetDevices(list)));
  }
  return 0;
}
