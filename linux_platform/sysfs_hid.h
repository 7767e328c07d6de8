// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#pragma once

// Readers of what the kernel publishes about a hidraw node, as pure functions over the text
// it writes: the class entry's name, the node's device number and its HID device's identity.
// Each accepts exactly the kernel's form and refuses anything else, so a damaged or
// unexpected file skips its node rather than being half understood.

#include <cstddef>
#include <cstdint>

namespace sysfs_hid {

// The bus numbers of HID_ID (linux/input.h); only USB numbers its IDs as USB does.
inline constexpr std::uint32_t kBusUsb = 0x0003;

struct HidId {
  std::uint32_t bus;
  std::uint32_t vendor;
  std::uint32_t product;
};

struct DeviceNumber {
  std::uint32_t major;
  std::uint32_t minor;
};

// The number N of a class entry named "hidrawN" (decimal, no sign, no leading zero, 32 bits);
// false for every other name.
bool ParseNodeName(const char* name, std::uint32_t* number);

// The HID_ID line of a HID device's uevent text ("HID_ID=BBBB:VVVVVVVV:PPPPPPPP", upper-case
// hex as the kernel writes it; a digit's case changes no value, so lower case reads the same).
// False when no line starts with "HID_ID=" or the first one is not of that form.
bool ParseHidId(const char* text, std::size_t length, HidId* id);

// A class entry's "dev" attribute: "MAJOR:MINOR" in decimal and a newline.
bool ParseDeviceNumber(const char* text, std::size_t length, DeviceNumber* number);

// True when the identity is a USB-IO2 unit's on the USB bus.
bool IsUsbIo2OnUsb(const HidId& id);

}  // namespace sysfs_hid
