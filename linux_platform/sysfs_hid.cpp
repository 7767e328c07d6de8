// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "linux_platform/sysfs_hid.h"

#include <cstring>

#include "discovery/target_identity.h"

namespace sysfs_hid {
namespace {

constexpr char kNodePrefix[] = "hidraw";
constexpr std::size_t kNodePrefixLength = sizeof(kNodePrefix) - 1;
constexpr char kHidIdKey[] = "HID_ID=";
constexpr std::size_t kHidIdKeyLength = sizeof(kHidIdKey) - 1;
constexpr std::size_t kMaxDecimalDigits = 10;  // of a 32-bit number

// A decimal number as the kernel prints an unsigned value: digits only, no leading zero, at
// most 32 bits. Reads from `*cursor` up to `end` or the first non-digit and moves past it.
bool ReadDecimal(const char** cursor, const char* end, std::uint32_t* value) {
  const char* start = *cursor;
  std::uint64_t result = 0;
  const char* at = start;
  for (; at < end && *at >= '0' && *at <= '9'; ++at) {
    if (static_cast<std::size_t>(at - start) == kMaxDecimalDigits) return false;
    result = result * 10 + static_cast<std::uint64_t>(*at - '0');
  }
  const std::size_t digits = static_cast<std::size_t>(at - start);
  if (digits == 0 || (digits > 1 && *start == '0') || result > UINT32_MAX) return false;
  *value = static_cast<std::uint32_t>(result);
  *cursor = at;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Exactly `width` hex digits (the kernel pads with zeros to a fixed width).
bool ReadHex(const char** cursor, const char* end, std::size_t width, std::uint32_t* value) {
  if (static_cast<std::size_t>(end - *cursor) < width) return false;
  std::uint32_t result = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const int digit = HexDigit((*cursor)[i]);
    if (digit < 0) return false;
    result = (result << 4) | static_cast<std::uint32_t>(digit);
  }
  *value = result;
  *cursor += width;
  return true;
}

bool ReadChar(const char** cursor, const char* end, char expected) {
  if (*cursor == end || **cursor != expected) return false;
  ++*cursor;
  return true;
}

}  // namespace

bool ParseNodeName(const char* name, std::uint32_t* number) {
  if (std::strncmp(name, kNodePrefix, kNodePrefixLength) != 0) return false;
  const char* cursor = name + kNodePrefixLength;
  const char* end = cursor + std::strlen(cursor);
  std::uint32_t parsed = 0;
  if (!ReadDecimal(&cursor, end, &parsed) || cursor != end) return false;
  *number = parsed;
  return true;
}

bool ParseHidId(const char* text, std::size_t length, HidId* id) {
  const char* end = text + length;
  for (const char* line = text; line < end;) {
    const auto* newline = static_cast<const char*>(std::memchr(line, '\n', end - line));
    const char* lineEnd = newline == nullptr ? end : newline;
    if (static_cast<std::size_t>(lineEnd - line) >= kHidIdKeyLength &&
        std::memcmp(line, kHidIdKey, kHidIdKeyLength) == 0) {
      // The kernel's "HID_ID=%04X:%08X:%08X\n"; only the first such line counts.
      const char* cursor = line + kHidIdKeyLength;
      HidId parsed{};
      if (!ReadHex(&cursor, lineEnd, 4, &parsed.bus) || !ReadChar(&cursor, lineEnd, ':') ||
          !ReadHex(&cursor, lineEnd, 8, &parsed.vendor) || !ReadChar(&cursor, lineEnd, ':') ||
          !ReadHex(&cursor, lineEnd, 8, &parsed.product) || cursor != lineEnd ||
          newline == nullptr) {
        return false;
      }
      *id = parsed;
      return true;
    }
    if (newline == nullptr) break;
    line = newline + 1;
  }
  return false;
}

bool ParseDeviceNumber(const char* text, std::size_t length, DeviceNumber* number) {
  const char* cursor = text;
  const char* end = text + length;
  DeviceNumber parsed{};
  if (!ReadDecimal(&cursor, end, &parsed.major) || !ReadChar(&cursor, end, ':') ||
      !ReadDecimal(&cursor, end, &parsed.minor) || !ReadChar(&cursor, end, '\n') || cursor != end) {
    return false;
  }
  *number = parsed;
  return true;
}

bool IsUsbIo2OnUsb(const HidId& id) {
  // Vendor and product are USB IDs only on USB; on Bluetooth, I2C or a virtual bus the same
  // fields hold IDs of other numbering schemes, where 0x1352 names some other maker. HID_ID
  // has 32 bits per field: a value past 16 bits is no USB ID at all, never one cut short.
  return id.bus == kBusUsb && id.vendor <= 0xFFFF && id.product <= 0xFFFF &&
         IsUsbIo2Identity(static_cast<std::uint16_t>(id.vendor),
                          static_cast<std::uint16_t>(id.product));
}

}  // namespace sysfs_hid
