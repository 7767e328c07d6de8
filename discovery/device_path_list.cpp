// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "discovery/device_path_list.h"

#include "discovery/memory.h"

// The destructor frees whatever the finder appended, including a partial list left after running
// out of memory.
DevicePathList::~DevicePathList() { DestroyDevicePathList(*this); }

DevicePathNode* CreateDevicePathNode() {
  // The memory is raw and no constructor runs, so both fields are set by hand.
  auto* node = static_cast<DevicePathNode*>(AllocateMemory(sizeof(DevicePathNode)));
  if (node != nullptr) {
    node->next = nullptr;
    node->path = nullptr;
  }
  return node;
}

WideChar* CopyWideString(const WideChar* text, std::size_t length) {
  // One extra character holds the terminator; a length of 0 yields an empty string.
  auto* copy = static_cast<WideChar*>(AllocateMemory((length + 1) * sizeof(WideChar)));
  if (copy != nullptr) {
    for (std::size_t i = 0; i < length; ++i) copy[i] = text[i];
    copy[length] = u'\0';
  }
  return copy;
}

void AppendDevicePathNode(DevicePathList& list, DevicePathNode* node) {
  // A null tail marks an empty list, so the first node becomes the head as well.
  if (list.tail == nullptr) {
    list.head = node;
  } else {
    list.tail->next = node;
  }
  list.tail = node;
}

void DestroyDevicePathList(DevicePathList& list) {
  DevicePathNode* node = list.head;
  while (node != nullptr) {
    DevicePathNode* next = node->next;
    // A path left null by a failed copy is fine here, because ReleaseMemory accepts null.
    ReleaseMemory(node->path);
    ReleaseMemory(node);
    node = next;
  }
  // Resetting both pointers means a later call or the destructor frees nothing twice.
  list.head = nullptr;
  list.tail = nullptr;
}
