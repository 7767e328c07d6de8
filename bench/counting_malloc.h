// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT
// Not tests/fakes' counting_heap: its map of blocks makes each heap call cost four times as much.

#pragma once

#include <cstddef>

namespace counting_malloc {

struct Live {
  std::size_t blocks = 0;
  std::size_t bytes = 0;
};

Live Current();

}  // namespace counting_malloc
