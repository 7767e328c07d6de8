// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// The Linux finder over a fake sysfs and /dev: which nodes it lists and in which order, what
// it skips, whose permission it asks, that it opens no device node, and that memory running
// out comes back as kFinderOutOfMemory with the list intact and nothing else held.

#include <dirent.h>
#include <grp.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "discovery/device_finder.h"
#include "tests/fakes/counting_heap.h"
#include "tests/linux/child_process.h"
#include "tests/linux/fake_hidraw_tree.h"
#include "tests/unit/case_name.h"

namespace {

using fake_hidraw_tree::AddEntry;
using fake_hidraw_tree::Entry;
using fake_hidraw_tree::HidUevent;
using fake_hidraw_tree::kBusBluetooth;
using fake_hidraw_tree::kBusUsb;
using fake_hidraw_tree::Node;
using fake_hidraw_tree::Tree;
using fake_hidraw_tree::UnitEntry;
using sample_boards::Board;
using sample_boards::Named;

struct Walk {
  std::int32_t result = 0;
  std::vector<std::string> paths;  // the list as the finder left it
  std::size_t liveWithList = 0;    // heap blocks live while the list was still held
  counting_heap::Stats heap;       // after the list was released
};

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  DIR* fds = opendir("/proc/self/fd");
  while (readdir(fds) != nullptr) ++count;
  closedir(fds);
  return count;
}

// Runs the finder on an empty list with allocation `refused` (none when negative) and, unless
// `onlyThatOne`, every later one refused; checks that no descriptor outlives the call.
Walk RunFinder(long refused = -1, bool onlyThatOne = false) {
  const std::size_t descriptors = OpenDescriptors();
  counting_heap::Reset(refused, onlyThatOne);
  Walk walk;
  {
    DevicePathList list;
    walk.result = FindTargetDevices(list);
    for (const DevicePathNode* node = list.head; node != nullptr; node = node->next) {
      std::string path;
      for (const WideChar* c = node->path; *c != u'\0'; ++c) {
        path.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
      }
      walk.paths.push_back(path);
    }
    walk.liveWithList = counting_heap::Current().live;
  }
  walk.heap = counting_heap::Current();
  EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor left open";
  return walk;
}

std::vector<std::string> Paths(const Tree& tree, const std::vector<const char*>& names) {
  std::vector<std::string> paths;
  for (const char* name : names) paths.push_back(fake_hidraw_tree::NodePath(tree, name));
  return paths;
}

TEST(HidrawFinder, ListsUnitsByNodeNumberAndKeepsOnlyTheList) {
  Tree tree;
  for (const char* name : {"hidraw10", "hidraw9", "hidraw2", "hidraw0", "hidraw100", "hidraw1"}) {
    AddEntry(tree, UnitEntry(name));
  }
  // Not a name the kernel gives a node, though a unit's files are there.
  AddEntry(tree, UnitEntry("hidraw01"));
  const Walk walk = RunFinder();
  EXPECT_EQ(walk.result, 6);
  EXPECT_EQ(walk.paths,
            Paths(tree, {"hidraw0", "hidraw1", "hidraw2", "hidraw9", "hidraw10", "hidraw100"}));
  EXPECT_EQ(walk.liveWithList, 12u) << "a node and a path per unit, nothing else";
  EXPECT_EQ(walk.heap.live, 0u);
  EXPECT_EQ(walk.heap.badReleases, 0u);
}

TEST(HidrawFinder, NothingToListWithoutTheClassOrItsNodes) {
  Tree tree;
  Walk walk = RunFinder();
  EXPECT_EQ(walk.result, 0);
  EXPECT_TRUE(walk.paths.empty());
  AddEntry(tree, UnitEntry("hidraw0"));
  fake_hidraw_tree::RemoveClassDirectory(tree);  // the hidraw driver not loaded
  walk = RunFinder();
  EXPECT_EQ(walk.result, 0);
  EXPECT_EQ(walk.heap.live, 0u);
}

// One node between two units: whether it is listed, and the walk going on past it.
struct NodeCase {
  const char* name;
  Entry entry;  // named hidraw1 by the test
  bool listed;
};

// Names the case in failure messages, rather than dumping its bytes.
void PrintTo(const NodeCase& c, std::ostream* out) { *out << c.name; }

Entry With(Entry entry, void (*change)(Entry&)) {
  change(entry);
  return entry;
}

Entry Identity(std::uint32_t bus, std::uint32_t vendor, std::uint32_t product) {
  Entry entry = UnitEntry("");
  entry.uevent = HidUevent(bus, vendor, product);
  return entry;
}

Entry Identity(std::uint32_t bus, const Board& board) {
  return Identity(bus, board.vendorId, board.productId);
}

std::vector<NodeCase> NodeCases() {
  const Entry unit = UnitEntry("");
  constexpr Board kUnit0120 = Named("unit_0120");
  constexpr Board kUnit0121 = Named("unit_0121");
  constexpr Board kMouse = Named("mouse");
  constexpr Board kProduct0122 = Named("product_0122");
  constexpr Board kOtherVendor = Named("other_vendor");
  return {
      {"unit_0120", unit, kUnit0120.unit},
      {"unit_0121", Identity(kBusUsb, kUnit0121), kUnit0121.unit},
      {"foreign_device", Identity(kBusUsb, kMouse), kMouse.unit},
      {"product_0122", Identity(kBusUsb, kProduct0122), kProduct0122.unit},
      {"other_vendor", Identity(kBusUsb, kOtherVendor), kOtherVendor.unit},
      {"bluetooth", Identity(kBusBluetooth, kUnit0120), false},
      {"i2c", Identity(0x0018, kUnit0121), false},
      {"vendor_past_16_bits", Identity(kBusUsb, 0x10000u + kUnit0120.vendorId, kUnit0120.productId),
       false},
      {"lower_case_key", With(unit, [](Entry& e) { e.uevent = "hid_id=0003:00001352:00000120\n"; }),
       false},
      {"no_uevent", With(unit, [](Entry& e) { e.uevent.reset(); }), false},
      {"empty_uevent", With(unit, [](Entry& e) { e.uevent = ""; }), false},
      {"uevent_without_hid_id",
       With(unit, [](Entry& e) { e.uevent = "DRIVER=hid-generic\nHID_NAME=x\n"; }), false},
      {"garbled_hid_id", With(unit, [](Entry& e) { e.uevent = "HID_ID=0003:1352:0120\n"; }), false},
      {"uevent_longer_than_a_page",
       With(unit, [](Entry& e) { *e.uevent += "HID_NAME=" + std::string(5000, 'x') + "\n"; }),
       false},
      {"no_dev", With(unit, [](Entry& e) { e.dev.reset(); }), false},
      {"dev_minor_differs", With(unit, [](Entry& e) { e.dev = "1:4\n"; }), false},
      {"dev_major_differs", With(unit, [](Entry& e) { e.dev = "243:3\n"; }), false},
      {"garbled_dev", With(unit, [](Entry& e) { e.dev = "1:3:0\n"; }), false},
      {"node_gone", With(unit, [](Entry& e) { e.node = Node::kNone; }), false},
      {"node_regular_file", With(unit, [](Entry& e) { e.node = Node::kRegularFile; }), false},
      {"node_fifo", With(unit, [](Entry& e) { e.node = Node::kFifo; }), false},
      {"node_directory", With(unit, [](Entry& e) { e.node = Node::kDirectory; }), false},
  };
}

class HidrawNode : public ::testing::TestWithParam<NodeCase> {};

TEST_P(HidrawNode, ListedOnlyWhenEverythingHolds) {
  Tree tree;
  AddEntry(tree, UnitEntry("hidraw0"));
  Entry entry = GetParam().entry;
  entry.name = "hidraw1";
  AddEntry(tree, entry);
  Entry last = UnitEntry("hidraw2");
  last.uevent = HidUevent(kBusUsb, Named("unit_0121"));
  AddEntry(tree, last);

  const Walk walk = RunFinder();
  const std::vector<std::string> expected = GetParam().listed
                                                ? Paths(tree, {"hidraw0", "hidraw1", "hidraw2"})
                                                : Paths(tree, {"hidraw0", "hidraw2"});
  EXPECT_EQ(walk.paths, expected);
  EXPECT_EQ(walk.result, static_cast<std::int32_t>(expected.size()));
  EXPECT_EQ(walk.heap.live, 0u);
}

INSTANTIATE_TEST_SUITE_P(Nodes, HidrawNode, ::testing::ValuesIn(NodeCases()), CaseName());

// Permission is the kernel's check for the caller's effective IDs, so it takes a caller that
// root's override does not cover: a child that gives up root. It gives up only its effective
// IDs, as a set-user-ID program runs, so a check made with the real IDs would let it in.
constexpr uid_t kUser = 65534;
constexpr gid_t kUserGroup = 65534;
constexpr gid_t kMemberGroup = 4242;  // the user's supplementary group, as plugdev would be
constexpr gid_t kOtherGroup = 4243;

TEST(HidrawAccess, ListsWhatTheCallerMayReadAndWrite) {
  ASSERT_EQ(geteuid(), 0u) << "needs root, to make device nodes and to become another user";
  Tree tree;
  struct Case {
    mode_t mode;
    gid_t group;
    bool acl;
  };
  const Case cases[] = {
      {0666, 0, false},             // hidraw0: everybody
      {0600, 0, false},             // hidraw1: root only
      {0660, kMemberGroup, false},  // hidraw2: the user's group
      {0640, kMemberGroup, false},  // hidraw3: the group may only read
      {0620, kMemberGroup, false},  // hidraw4: the group may only write
      {0660, kOtherGroup, false},   // hidraw5: another group
      {0600, 0, true},              // hidraw6: root, and the user by ACL ("uaccess")
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Entry entry = UnitEntry("hidraw" + std::to_string(i));
    entry.node = Node::kOwnNode;
    entry.mode = cases[i].mode;
    entry.group = cases[i].group;
    if (cases[i].acl) entry.aclUser = kUser;
    AddEntry(tree, entry);
  }

  const ChildRun run = RunInChild("C", [] {
    const gid_t groups[] = {kMemberGroup};
    if (setgroups(1, groups) != 0 || setegid(kUserGroup) != 0 || seteuid(kUser) != 0) _exit(97);
    counting_heap::Reset();
    DevicePathList list;
    std::printf("%d\n", FindTargetDevices(list));
    for (const DevicePathNode* node = list.head; node != nullptr; node = node->next) {
      for (const WideChar* c = node->path; *c != u'\0'; ++c) std::putchar(static_cast<char>(*c));
      std::putchar('\n');
    }
    std::fflush(stdout);
    _exit(0);
  });
  ASSERT_TRUE(run.exited);
  ASSERT_EQ(run.exitCode, 0);
  std::string expected = "3\n";
  for (const std::string& path : Paths(tree, {"hidraw0", "hidraw2", "hidraw6"})) {
    expected += path + "\n";
  }
  EXPECT_EQ(run.output, expected);

  // Root may read and write them all: what kept the others out was their permission.
  EXPECT_EQ(RunFinder().result, 7);
}

// The kernel reports every open of a file in a watched directory, whichever call made it.
// Every kind of node the walk meets is a real device node here, one an open would reach.
TEST(HidrawNoOpen, NoDeviceNodeIsOpened) {
  ASSERT_EQ(geteuid(), 0u) << "needs root, to make device nodes";
  Tree tree;
  const auto own = [](Entry entry) {
    entry.node = Node::kOwnNode;
    return entry;
  };
  AddEntry(tree, own(UnitEntry("hidraw0")));
  Entry foreign = own(UnitEntry("hidraw1"));
  foreign.uevent = HidUevent(kBusUsb, Named("mouse"));
  AddEntry(tree, foreign);
  Entry renumbered = own(UnitEntry("hidraw2"));
  renumbered.dev = "1:4\n";
  AddEntry(tree, renumbered);
  Entry closed = own(UnitEntry("hidraw3"));
  closed.mode = 0;  // root is let in all the same
  AddEntry(tree, closed);
  Entry bluetooth = own(UnitEntry("hidraw4"));
  bluetooth.uevent = HidUevent(kBusBluetooth, Named("unit_0120"));
  AddEntry(tree, bluetooth);

  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, (tree.root + "/dev").c_str(), IN_OPEN | IN_ACCESS), 0);
  const auto openedNodes = [watch] {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    ssize_t length;
    while ((length = read(watch, buffer, sizeof(buffer))) > 0) {
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) names.emplace_back(event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  };

  const Walk walk = RunFinder();
  EXPECT_EQ(walk.paths, Paths(tree, {"hidraw0", "hidraw3"}));
  EXPECT_EQ(openedNodes(), std::vector<std::string>{});

  // The watch does see an open of a node.
  const std::string node = fake_hidraw_tree::NodePath(tree, "hidraw1");
  std::FILE* file = std::fopen(node.c_str(), "r");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(openedNodes(), std::vector<std::string>{"hidraw1"});
  close(watch);
}

// Memory refused at each allocation in turn, from then on or that one alone: the result is
// kFinderOutOfMemory, the list keeps the units appended before, and nothing else is held.
TEST(HidrawMemory, ExhaustionComesBackAsOutOfMemory) {
  Tree tree;
  for (int i = 0; i < 20; ++i) {
    Entry entry = UnitEntry("hidraw" + std::to_string(i));
    if (i != 3 && i != 11 && i != 19) entry.uevent = HidUevent(kBusUsb, Named("mouse"));
    AddEntry(tree, entry);
  }
  const std::vector<std::string> units = Paths(tree, {"hidraw3", "hidraw11", "hidraw19"});
  // The allocations: the node numbers (16), their growth past 16, then a node and its path
  // for each unit. Refusing one leaves the units listed before it.
  const std::size_t listedWhenRefused[] = {0, 0, 0, 0, 1, 1, 2, 2};
  for (bool onlyThatOne : {false, true}) {
    for (std::size_t refused = 0; refused < std::size(listedWhenRefused); ++refused) {
      const Walk walk = RunFinder(static_cast<long>(refused), onlyThatOne);
      const std::string what =
          "allocation " + std::to_string(refused) + (onlyThatOne ? " alone" : " and after");
      EXPECT_EQ(walk.result, kFinderOutOfMemory) << what;
      const std::size_t listed = listedWhenRefused[refused];
      EXPECT_EQ(walk.paths, std::vector<std::string>(units.begin(), units.begin() + listed))
          << what;
      EXPECT_EQ(walk.liveWithList, 2 * listed) << what;
      EXPECT_EQ(walk.heap.live, 0u) << what;
      EXPECT_EQ(walk.heap.badReleases, 0u) << what;
    }
  }
  const Walk whole = RunFinder(static_cast<long>(std::size(listedWhenRefused)));
  EXPECT_EQ(whole.result, 3);
  EXPECT_EQ(whole.paths, units);
  EXPECT_EQ(whole.heap.refused, 0u);
}

}  // namespace
