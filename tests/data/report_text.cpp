// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "tests/data/report_text.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace report_text {
namespace {

// Aborts instead of returning, so no caller ever compares against an empty or partial expectation.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "tests/data/report: %s\n", what.c_str());
  std::abort();
}

// Read("count", "linux-utf-8") opens count.linux-utf-8.txt; binary mode keeps CR LF line ends and
// UTF-16 bytes as they are in the file.
std::string Read(std::string_view message, std::string_view platform) {
  const std::string name = std::string(message) + "." + std::string(platform) + ".txt";
  std::ifstream file(std::string(USBIO2_REPORT_DATA_DIR) + "/" + name, std::ios::binary);
  if (!file) Fail("cannot read " + name + " in " USBIO2_REPORT_DATA_DIR);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

template <typename Text>
Text Filled(Text text, const Text& placeholder, const Text& number, std::string_view platform) {
  const auto at = text.find(placeholder);
  if (at == Text::npos || text.find(placeholder, at + 1) != Text::npos) {
    Fail("count." + std::string(platform) + ".txt holds {count} other than once");
  }
  return text.replace(at, placeholder.size(), number);
}

// UTF-16LE bytes as the code units they spell.
std::u16string FromUtf16Le(const std::string& bytes) {
  // UTF-16 code units take two bytes each, so an odd size cannot be whole units.
  if (bytes.size() % 2 != 0) Fail("an odd number of bytes in a UTF-16LE file");
  std::u16string text;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    // Low byte first: the bytes 0x34, 0x12 give the unit 0x1234.
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return text;
}

// The form name shared by both host files, none.host-utf-16le.txt and count.host-utf-16le.txt.
constexpr std::string_view kHost = "host-utf-16le";

}  // namespace

std::string None(std::string_view platform) { return Read("none", platform); }

std::string CountLine(std::string_view platform, int count) {
  // Every byte form is ASCII-compatible, so the placeholder and the digits are ASCII bytes.
  return Filled<std::string>(Read("count", platform), "{count}", std::to_string(count), platform);
}

std::u16string HostNone() { return FromUtf16Le(Read("none", kHost)); }

std::u16string HostCountLine(std::u16string_view number) {
  return Filled<std::u16string>(FromUtf16Le(Read("count", kHost)), u"{count}",
                                std::u16string(number), kHost);
}

// The decimal digits are ASCII, so each char widens to the same char16_t value: 12 gives u"12".
std::u16string HostCountLine(int count) {
  const std::string digits = std::to_string(count);
  return HostCountLine(std::u16string(digits.begin(), digits.end()));
}

}  // namespace report_text
