// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "discovery/device_path_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/memory.h"
#include "tests/fakes/counting_heap.h"

namespace {

// Each call makes two allocations, the node and then its heap copy of `path`; the exactly-once
// test counts on both, e.g. 6 allocations for three paths.
DevicePathNode* MakeNode(const std::u16string& path) {
  DevicePathNode* node = CreateDevicePathNode();
  node->path = CopyWideString(path.c_str(), path.size());
  return node;
}

// Follows `next` from `head` until null and copies each path, so the paths come out head first; an
// empty list gives an empty vector.
std::vector<std::u16string> Walk(const DevicePathList& list) {
  std::vector<std::u16string> paths;
  for (const DevicePathNode* node = list.head; node != nullptr; node = node->next) {
    paths.emplace_back(node->path);
  }
  return paths;
}

class DevicePathListTest : public ::testing::Test {
 protected:
  // Gives each test a fresh heap whose counts start from zero.
  void SetUp() override { counting_heap::Reset(); }
};

TEST_F(DevicePathListTest, NewNodeHasBothFieldsNull) {
  DevicePathNode* node = CreateDevicePathNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->next, nullptr);
  EXPECT_EQ(node->path, nullptr);
  // Handing the node to a list leaves its release to the list at scope end, as the exactly-once
  // test checks for lists that are not destroyed by hand.
  DevicePathList list;
  AppendDevicePathNode(list, node);
}

// Lists of no, one and three paths.
const std::vector<std::vector<std::u16string>> kLists = {{}, {u"A"}, {u"A", u"B", u"C"}};

TEST_F(DevicePathListTest, WalkYieldsAppendOrderFromHeadToTail) {
  for (const auto& paths : kLists) {
    SCOPED_TRACE(paths.size());
    DevicePathList list;
    std::vector<DevicePathNode*> nodes;
    for (const auto& path : paths) {
      nodes.push_back(MakeNode(path));
      AppendDevicePathNode(list, nodes.back());
    }
    EXPECT_EQ(Walk(list), paths);
    // With no paths both ends stay null; with one path the head and the tail are the same node.
    EXPECT_EQ(list.head, nodes.empty() ? nullptr : nodes.front());
    EXPECT_EQ(list.tail, nodes.empty() ? nullptr : nodes.back());
    // A tail whose `next` is not null would let a walk run past the last appended node.
    if (list.tail != nullptr) {
      EXPECT_EQ(list.tail->next, nullptr);
    }
  }
}

// Destroyed by hand (twice: the second finds nothing to free) or left to the owner's scope
// end, a list frees each node and each path exactly once.
TEST_F(DevicePathListTest, EachPathAndNodeIsFreedExactlyOnce) {
  for (const bool destroyed : {true, false}) {
    for (const auto& paths : kLists) {
      SCOPED_TRACE(std::to_string(paths.size()) + (destroyed ? " destroyed" : " left"));
      // Reset on each pass so the final counts cover only this list, e.g. 2 * 3 = 6 allocations
      // and releases for three paths.
      counting_heap::Reset();
      std::vector<const void*> blocks;
      {
        DevicePathList list;
        for (const auto& path : paths) {
          DevicePathNode* node = MakeNode(path);
          // Both addresses are kept so that, once released, each can be checked as no longer live.
          blocks.push_back(node);
          blocks.push_back(node->path);
          AppendDevicePathNode(list, node);
        }
        if (destroyed) {
          DestroyDevicePathList(list);
          // The first destroy empties the list, so the second must release nothing, and
          // `badReleases` stays zero.
          DestroyDevicePathList(list);
          EXPECT_EQ(list.head, nullptr);
          EXPECT_EQ(list.tail, nullptr);
        }
      }
      const auto& stats = counting_heap::Current();
      EXPECT_EQ(stats.allocations, 2 * paths.size());
      EXPECT_EQ(stats.releases, 2 * paths.size());
      EXPECT_EQ(stats.live, 0u);
      EXPECT_EQ(stats.badReleases, 0u);
      for (const void* block : blocks) EXPECT_FALSE(counting_heap::IsLive(block));
    }
  }
}

TEST_F(DevicePathListTest, CopyIsBoundedAndTerminated) {
  const std::u16string source = u"\\\\?\\hid#vid_1352&pid_0120";
  // Only the first 7 of the source's characters are copied, so the copy must be terminated right
  // after them for `std::u16string(copy)` to read exactly seven characters.
  WideChar* copy = CopyWideString(source.c_str(), 7);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy), source.substr(0, 7));
  ReleaseMemory(copy);
}

TEST_F(DevicePathListTest, AllocationFailuresReturnNull) {
  // The heap refuses allocation 0 and every later one, so both calls fail and `refused` reaches 2.
  counting_heap::Reset(0);
  EXPECT_EQ(CreateDevicePathNode(), nullptr);
  EXPECT_EQ(CopyWideString(u"A", 1), nullptr);
  EXPECT_EQ(counting_heap::Current().refused, 2u);
}

}  // namespace
