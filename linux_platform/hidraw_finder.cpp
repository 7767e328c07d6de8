// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// FindTargetDevices on Linux: a walk of the hidraw class in sysfs. The kernel publishes each
// node's bus, vendor and product there, and answers whether the caller may read and write the
// node without the node being opened. So none is: an open of a USB HID node waits 50 ms in
// usbhid_open, resumes a device that had autosuspended, and, run as root, would touch every
// keyboard, mouse and headset on the machine to learn what sysfs already says.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "discovery/device_finder.h"
#include "discovery/memory.h"
#include "linux_platform/hidraw_root.h"
#include "linux_platform/sysfs_hid.h"

namespace {

using sysfs_hid::DeviceNumber;
using sysfs_hid::HidId;

// sysfs writes an attribute of at most a page; a uevent is a few hundred bytes.
constexpr std::size_t kAttributeCapacity = 4096;
constexpr std::size_t kInitialCapacity = 16;

enum class Visit { kSkipped, kAccepted, kOutOfMemory };

// The node numbers of the class directory, unsorted; grown by doubling.
struct NodeNumbers {
  std::uint32_t* numbers = nullptr;
  std::size_t count = 0;
  std::size_t capacity = 0;

  NodeNumbers() = default;
  NodeNumbers(const NodeNumbers&) = delete;
  NodeNumbers& operator=(const NodeNumbers&) = delete;
  ~NodeNumbers() { ReleaseMemory(numbers); }
};

bool AppendNumber(NodeNumbers& set, std::uint32_t number) {
  if (set.count == set.capacity) {
    const std::size_t grown = set.capacity == 0 ? kInitialCapacity : set.capacity * 2;
    auto* numbers = static_cast<std::uint32_t*>(AllocateMemory(grown * sizeof(std::uint32_t)));
    if (numbers == nullptr) return false;
    if (set.count > 0) std::memcpy(numbers, set.numbers, set.count * sizeof(std::uint32_t));
    ReleaseMemory(set.numbers);
    set.numbers = numbers;
    set.capacity = grown;
  }
  set.numbers[set.count++] = number;
  return true;
}

enum class Listing { kListed, kUnlistable, kOutOfMemory };

// Collects the hidraw node numbers of the class directory. It is read with getdents64 into a
// buffer on the stack, so the only heap memory is the array, which comes from AllocateMemory.
Listing ListNodes(NodeNumbers& set) {
  char directory[PATH_MAX];
  const int length =
      std::snprintf(directory, sizeof(directory), "%s/sys/class/hidraw", HidrawRoot());
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof(directory)) {
    return Listing::kUnlistable;
  }
  const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // No hidraw class (the driver is not loaded) or no access: nothing can be listed.
    return errno == ENOMEM ? Listing::kOutOfMemory : Listing::kUnlistable;
  }
  Listing result = Listing::kListed;
  alignas(dirent64) char buffer[8192];
  for (;;) {
    const ssize_t filled = getdents64(fd, buffer, sizeof(buffer));
    if (filled == 0) break;
    if (filled < 0) {
      if (errno == EINTR) continue;
      result = errno == ENOMEM ? Listing::kOutOfMemory : Listing::kUnlistable;
      break;
    }
    for (ssize_t at = 0; at < filled;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      std::uint32_t number = 0;
      if (sysfs_hid::ParseNodeName(entry->d_name, &number) && !AppendNumber(set, number)) {
        close(fd);
        return Listing::kOutOfMemory;
      }
    }
  }
  close(fd);
  return result;
}

// Writes "<root>/sys/class/hidraw/hidrawN/<tail>" into `path`; false when it would not fit.
bool ClassPath(std::uint32_t number, const char* tail, char (&path)[PATH_MAX]) {
  const int length = std::snprintf(path, sizeof(path), "%s/sys/class/hidraw/hidraw%" PRIu32 "/%s",
                                   HidrawRoot(), number, tail);
  return length >= 0 && static_cast<std::size_t>(length) < sizeof(path);
}

// Reads a whole sysfs attribute; its length, or -1 when it cannot be read or is longer than
// any attribute the kernel writes.
ssize_t ReadAttribute(const char* path, char (&text)[kAttributeCapacity]) {
  // Non-blocking, so that a FIFO where an attribute should be reads as empty instead of
  // stalling the walk.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  std::size_t length = 0;
  ssize_t got = 0;
  do {
    got = read(fd, text + length, sizeof(text) - length);
    if (got > 0) length += static_cast<std::size_t>(got);
  } while ((got > 0 && length < sizeof(text)) || (got < 0 && errno == EINTR));
  close(fd);
  // A full buffer is longer than any attribute the kernel writes: not its file.
  if (got < 0 || length == sizeof(text)) return -1;
  return static_cast<ssize_t>(length);
}

bool IsAscii(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(text[i]) > 0x7F) return false;
  }
  return true;
}

// Appends the node's path, converted to wide characters here, once.
Visit Append(const char* path, std::size_t length, DevicePathList& list) {
  DevicePathNode* node = CreateDevicePathNode();
  if (node == nullptr) return Visit::kOutOfMemory;
  auto* wide = static_cast<WideChar*>(AllocateMemory((length + 1) * sizeof(WideChar)));
  if (wide == nullptr) {
    ReleaseMemory(node);
    return Visit::kOutOfMemory;
  }
  for (std::size_t i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(path[i]);
  wide[length] = u'\0';
  node->path = wide;
  AppendDevicePathNode(list, node);
  return Visit::kAccepted;
}

Visit VisitNode(std::uint32_t number, DevicePathList& list) {
  char path[PATH_MAX];
  char text[kAttributeCapacity];

  // The identity of the node's HID device. A node of any other device ends here, its /dev
  // node not even looked at.
  HidId id{};
  ssize_t length = 0;
  if (!ClassPath(number, "device/uevent", path) || (length = ReadAttribute(path, text)) < 0 ||
      !sysfs_hid::ParseHidId(text, static_cast<std::size_t>(length), &id) ||
      !sysfs_hid::IsUsbIo2OnUsb(id)) {
    return Visit::kSkipped;
  }

  // The number the kernel gave the node, which /dev/hidrawN must carry: a stale or foreign
  // file at that name is not the unit's node.
  DeviceNumber expected{};
  if (!ClassPath(number, "dev", path) || (length = ReadAttribute(path, text)) < 0 ||
      !sysfs_hid::ParseDeviceNumber(text, static_cast<std::size_t>(length), &expected)) {
    return Visit::kSkipped;
  }

  const int nodeLength =
      std::snprintf(path, sizeof(path), "%s/dev/hidraw%" PRIu32, HidrawRoot(), number);
  if (nodeLength < 0 || static_cast<std::size_t>(nodeLength) >= sizeof(path)) {
    return Visit::kSkipped;
  }
  struct stat status;
  if (stat(path, &status) != 0 || !S_ISCHR(status.st_mode) ||
      major(status.st_rdev) != expected.major || minor(status.st_rdev) != expected.minor) {
    return Visit::kSkipped;
  }

  // The kernel's own permission check for reading and writing, with the effective IDs, as
  // an open would make it: mode bits, ACLs, the device cgroup and the security module's
  // inode hook. Nothing is opened.
  if (faccessat(AT_FDCWD, path, R_OK | W_OK, AT_EACCESS) != 0) return Visit::kSkipped;

  // The path is handed on as UTF-16; the kernel's part is ASCII, and a root that is not could
  // not be converted without knowing its encoding.
  const auto pathLength = static_cast<std::size_t>(nodeLength);
  if (!IsAscii(path, pathLength)) return Visit::kSkipped;
  return Append(path, pathLength, list);
}

}  // namespace

std::int32_t FindTargetDevices(DevicePathList& list) {
  NodeNumbers nodes;
  switch (ListNodes(nodes)) {
    case Listing::kListed:
      break;
    case Listing::kUnlistable:
      return 0;
    case Listing::kOutOfMemory:
      return kFinderOutOfMemory;
  }
  // sysfs lists its entries in no particular order; the walk goes by node number.
  std::sort(nodes.numbers, nodes.numbers + nodes.count);

  std::int32_t count = 0;
  for (std::size_t i = 0; i < nodes.count; ++i) {
    const Visit visit = VisitNode(nodes.numbers[i], list);
    if (visit == Visit::kOutOfMemory) return kFinderOutOfMemory;
    if (visit == Visit::kAccepted) ++count;
  }
  return count;
}
