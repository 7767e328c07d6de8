// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "report/console_text.h"

#include <cstddef>

#include "report/console.h"

namespace {

// Counts code units up to the terminating u'\0', so `text` must be terminated; an empty string
// gives 0 and writes nothing.
std::size_t Length(const WideChar* text) {
  std::size_t length = 0;
  while (text[length] != u'\0') ++length;
  return length;
}

// Fills `digits` from the end backwards; 12 slots hold the longest case, "-2147483648" (11). For
// -120: 0, 2, 1, then '-', leaving start at 8 and writing 4 characters.
void WriteDecimal(std::int32_t value) {
  WideChar digits[12];  // sign and ten digits
  std::size_t start = sizeof(digits) / sizeof(digits[0]);
  // Work on the unsigned magnitude so that the most negative value needs no special case.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // A do-while, so zero still writes "0".
  do {
    digits[--start] = static_cast<WideChar>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--start] = u'-';
  WriteText(digits + start, sizeof(digits) / sizeof(digits[0]) - start);
}

}  // namespace

void PrintLine(const WideChar* text) {
  WriteText(text, Length(text));
  WriteText(u"\n", 1);
}

void PrintFormatted(const WideChar* format, std::int32_t value) {
  const WideChar* literal = format;
  const WideChar* cursor = format;
  while (*cursor != u'\0') {
    // A '%' not followed by 'i' stays literal text; reading cursor[1] is within bounds even when
    // it is the terminator.
    if (cursor[0] != u'%' || cursor[1] != u'i') {
      ++cursor;
      continue;
    }
    WriteText(literal, static_cast<std::size_t>(cursor - literal));
    WriteDecimal(value);
    cursor += 2;
    literal = cursor;
  }
  // The text after the last "%i", or the whole format when none occurs.
  WriteText(literal, static_cast<std::size_t>(cursor - literal));
}
