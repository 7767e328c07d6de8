// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#pragma once

// The end of the process for host tests: an exception the test catches, with the status.

#include <cstdint>

namespace fake_process_exit {

struct ProcessEnded {
  std::int32_t status;
};

}  // namespace fake_process_exit
