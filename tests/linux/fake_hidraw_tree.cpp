// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "tests/linux/fake_hidraw_tree.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "linux_platform/hidraw_root.h"

namespace fake_hidraw_tree {
namespace {

// Holds the directory HidrawRoot() returns; outside a live Tree it is a path that does not exist,
// so a finder run then sees no hidraw class.
std::string& CurrentRoot() {
  static std::string root = "/nonexistent/usbio2-list-test-root";
  return root;
}

std::string ClassDirectory(const Tree& tree) { return tree.root + "/sys/class/hidraw"; }

// perror adds errno's text to `what`, then the test binary stops at once.
void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::abort();
}

// Sets a POSIX ACL of the owner's, the group's and the others' bits from `mode` and an entry
// giving `user` read and write, in the kernel's xattr form (linux/posix_acl_xattr.h).
void GiveUserReadWrite(const std::string& path, mode_t mode, uid_t user) {
  // Eight bytes per entry: a 16-bit tag and permission, then a 32-bit id, with no padding between
  // them.
  struct AclEntry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  // The id stored in entries that name no particular user.
  const std::uint32_t kUndefined = 0xFFFFFFFF;
  // Listed in ascending tag order; for mode 0600 the owner entry gets 6 and the group and other
  // entries 0, while the mask of 6 lets the named user keep read and write.
  const AclEntry entries[] = {
      {0x01, static_cast<std::uint16_t>((mode >> 6) & 7), kUndefined},  // ACL_USER_OBJ
      {0x02, 6, user},                                                  // ACL_USER
      {0x04, static_cast<std::uint16_t>((mode >> 3) & 7), kUndefined},  // ACL_GROUP_OBJ
      {0x10, 6, kUndefined},                                            // ACL_MASK
      {0x20, static_cast<std::uint16_t>(mode & 7), kUndefined},         // ACL_OTHER
  };
  // A 4-byte version header comes before the entries, so the value is 4 + 5 * 8 = 44 bytes.
  const std::uint32_t version = 2;
  std::vector<char> xattr(sizeof(version) + sizeof(entries));
  std::memcpy(xattr.data(), &version, sizeof(version));
  std::memcpy(xattr.data() + sizeof(version), entries, sizeof(entries));
  if (setxattr(path.c_str(), "system.posix_acl_access", xattr.data(), xattr.size(), 0) != 0) {
    Fail("setxattr " + path);
  }
}

}  // namespace

Tree::Tree() {
  std::string pattern = std::filesystem::temp_directory_path() / "usbio2-hidraw.XXXXXX";
  // mkdtemp replaces the XXXXXX in place, which is why it is given the string's own writable
  // buffer.
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
  root = pattern;
  // Searchable by all, for the checks made as an unprivileged user.
  if (chmod(root.c_str(), 0755) != 0) Fail("chmod");
  std::filesystem::create_directories(ClassDirectory(*this));
  std::filesystem::create_directories(root + "/dev");
  // From here HidrawRoot() names this tree; a second live Tree would take it over, and destroying
  // either one resets it.
  CurrentRoot() = root;
}

Tree::~Tree() {
  // Reset before removal so nothing still points into a deleted directory.
  CurrentRoot() = "/nonexistent/usbio2-list-test-root";
  std::filesystem::remove_all(root);
}

std::string HidUevent(std::uint32_t bus, std::uint32_t vendor, std::uint32_t product) {
  char text[256];
  // Vendor and product use eight upper-case hex digits; for example bus 3, vendor 0x1234, product
  // 0x5678 gives HID_ID=0003:00001234:00005678.
  std::snprintf(text, sizeof(text),
                "DRIVER=hid-generic\nHID_ID=%04X:%08X:%08X\nHID_NAME=Test board\n"
                "HID_PHYS=usb-dummy_hcd.0-1/input0\nHID_UNIQ=\n"
                "MODALIAS=hid:b%04Xg0001v%08Xp%08X\n",
                bus, vendor, product, bus, vendor, product);
  return text;
}

std::string HidUevent(std::uint32_t bus, const sample_boards::Board& board) {
  return HidUevent(bus, board.vendorId, board.productId);
}

Entry UnitEntry(const std::string& name) {
  Entry entry;
  entry.name = name;
  entry.uevent = HidUevent(kBusUsb, sample_boards::Named("unit_0120"));
  return entry;
}

void AddEntry(const Tree& tree, const Entry& entry) {
  const std::string directory = ClassDirectory(tree) + "/" + entry.name;
  std::filesystem::create_directories(directory + "/device");
  // The uevent goes under the entry's device directory and dev beside it; each is written only
  // when present.
  if (entry.uevent) std::ofstream(directory + "/device/uevent") << *entry.uevent;
  if (entry.dev) std::ofstream(directory + "/dev") << *entry.dev;

  const std::string path = NodePath(tree, entry.name);
  switch (entry.node) {
    case Node::kNone:
      break;
    case Node::kNullDevice:
      std::filesystem::create_symlink("/dev/null", path);
      break;
    case Node::kOwnNode:
      // Made 0600 first, then chown and chmod set the entry's group and exact mode, which the
      // umask could have altered at mknod.
      if (mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) Fail("mknod " + path);
      if (chown(path.c_str(), 0, entry.group) != 0) Fail("chown " + path);
      if (chmod(path.c_str(), entry.mode) != 0) Fail("chmod " + path);
      // Comes after chmod, because the ACL repeats the owner, group and other bits of
      // `entry.mode`.
      if (entry.aclUser) GiveUserReadWrite(path, entry.mode, *entry.aclUser);
      break;
    case Node::kRegularFile:
      std::ofstream(path) << "not a device";
      break;
    case Node::kFifo:
      if (mkfifo(path.c_str(), 0666) != 0) Fail("mkfifo " + path);
      break;
    case Node::kDirectory:
      std::filesystem::create_directory(path);
      break;
  }
}

void RemoveClassDirectory(const Tree& tree) { std::filesystem::remove_all(ClassDirectory(tree)); }

std::string NodePath(const Tree& tree, const std::string& name) {
  return tree.root + "/dev/" + name;
}

}  // namespace fake_hidraw_tree

// The returned pointer stays valid only until CurrentRoot() is next assigned, by a Tree's
// construction or destruction.
const char* HidrawRoot() { return fake_hidraw_tree::CurrentRoot().c_str(); }
