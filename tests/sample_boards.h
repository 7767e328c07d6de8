// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#pragma once

// The tests' sample boards, from tests/data/boards.tsv (cmake/sample_boards.cmake makes the
// rows): the tests' own statement of which identities are units, never the product's.

#include <cstdint>
#include <string_view>

namespace sample_boards {

struct Board {
  const char* name;
  std::uint16_t vendorId;
  std::uint16_t productId;
  bool unit;
};

inline constexpr Board kBoards[] = {
#include "tests/sample_boards_rows.inc"
};

// Never defined: reached only when a name is missing, which then fails the build.
void NoBoardOfThatName();

// The board of that name, at compile time.
consteval Board Named(std::string_view name) {
  for (const Board& board : kBoards) {
    if (name == board.name) return board;
  }
  NoBoardOfThatName();
  return {};
}

// The table lists every identity of a unit, so an identity in no row marked a unit is not one.
constexpr bool IsUnit(std::uint16_t vendorId, std::uint16_t productId) {
  for (const Board& board : kBoards) {
    if (board.unit && board.vendorId == vendorId && board.productId == productId) return true;
  }
  return false;
}

}  // namespace sample_boards
