// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#pragma once

// A fake tree for the Linux finder: a fresh temporary directory holding `sys/class/hidraw`
// and `dev`, which the test build's HidrawRoot() names while the tree is alive. Without a
// live tree HidrawRoot() names a directory that does not exist.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/sample_boards.h"

namespace fake_hidraw_tree {

// What stands at dev/NAME.
enum class Node {
  kNone,         // nothing
  kNullDevice,   // a symbolic link to /dev/null: a character device numbered 1:3
  kOwnNode,      // a character device node 1:3 of the tree's own (mknod: root only), with
                 // Entry::mode and Entry::group
  kRegularFile,  // a plain file
  kFifo,         // a FIFO
  kDirectory,    // a directory
};

// One hidraw node: its class entry sys/class/hidraw/NAME with the HID device's uevent and the
// entry's dev attribute (each left out when absent), and what stands at dev/NAME.
struct Entry {
  std::string name;
  std::optional<std::string> uevent;
  std::optional<std::string> dev = std::string("1:3\n");
  Node node = Node::kNullDevice;
  mode_t mode = 0666;
  gid_t group = 0;
  std::optional<uid_t> aclUser;  // kOwnNode: a POSIX ACL entry giving this user read and write,
                                 // as logind gives the user at the seat a "uaccess" node
};

struct Tree {
  std::string root;

  Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree();
};

// The uevent text of a HID device as the kernel writes it.
std::string HidUevent(std::uint32_t bus, std::uint32_t vendor, std::uint32_t product);
// The same for a sample board on that bus.
std::string HidUevent(std::uint32_t bus, const sample_boards::Board& board);

// The bus numbers of HID_ID (linux/input.h).
inline constexpr std::uint32_t kBusUsb = 0x0003;
inline constexpr std::uint32_t kBusBluetooth = 0x0005;

// The entry of sample board unit_0120 on the USB bus, node dev/NAME a character device of the
// right number.
Entry UnitEntry(const std::string& name);

void AddEntry(const Tree& tree, const Entry& entry);

// Removes sys/class/hidraw itself, as on a system without the hidraw driver.
void RemoveClassDirectory(const Tree& tree);

// The path the finder reports for dev/NAME of this tree.
std::string NodePath(const Tree& tree, const std::string& name);

}  // namespace fake_hidraw_tree
