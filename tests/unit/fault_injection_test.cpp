// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// Every platform call and every allocation of a walk made to fail in turn, alone and in
// pairs: nothing may leak or stay open, and the list must hold exactly what the failure
// leaves.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "discovery/device_finder.h"
#include "discovery/device_path_list.h"
#include "tests/data/report_text.h"
#include "tests/fakes/counting_heap.h"
#include "tests/fakes/fake_hid_platform.h"
#include "tests/sample_boards.h"
#include "tests/unit/finder_invariants.h"
#include "tests/unit/main_run.h"

namespace {

using fake_hid::CallFault;
using fake_hid::Operation;

constexpr const char* kOperationNames[fake_hid::kOperationCount] = {
    "get set", "enumerate", "size query", "fill detail", "open", "attributes", "close", "destroy"};

using sample_boards::Named;

struct Row {
  sample_boards::Board board;
  const char16_t* path;
};

// Three units among three other devices, with paths of unlike lengths, one not ASCII.
const Row kTable[] = {
    {Named("keyboard"), u"\\\\?\\hid#vid_046d&pid_c31c#7&2f&0&0000#{4d1e55b2}"},
    {Named("unit_0120"), u"\\\\?\\hid#vid_1352&pid_0120#7&1a2b3c4d&0&0000#{4d1e55b2}"},
    {Named("product_0122"), u"\\\\?\\hid#vid_1352&pid_0122#x"},
    {Named("unit_0121"), u"\\\\?\\hid#ユニット#{4d1e55b2}"},
    {Named("other_vendor"), u"vendor one off"},
    {Named("unit_0121"), u"u"},
};
constexpr std::size_t kRows = std::size(kTable);
using Rows = std::span<const Row>;

// Smaller machines for the allocation tables: a unit, another device and a second unit; and
// two units, each after a mouse.
const Row kUnitOtherUnit[] = {
    {Named("unit_0120"), u"one"}, {Named("keyboard"), u"x"}, {Named("unit_0121"), u"two"}};
const Row kTwoUnitsAfterMice[] = {{Named("mouse"), u"mousea"},
                                  {Named("unit_0120"), u"\\\\?\\hid#unit0"},
                                  {Named("mouse"), u"mouseb"},
                                  {Named("unit_0121"), u"\\\\?\\hid#unit1"}};

// The Windows status of memory exhaustion (STATUS_NO_MEMORY).
constexpr std::int32_t kNoMemory = static_cast<std::int32_t>(0xC0000017u);

fake_hid::Scenario Table(std::vector<CallFault> faults = {}, Rows rows = kTable) {
  fake_hid::Scenario scenario;
  for (const Row& row : rows) {
    scenario.interfaces.push_back(
        {row.board.vendorId, row.board.productId, row.path, {}, {}, false});
  }
  scenario.faults = std::move(faults);
  return scenario;
}

std::size_t Length(const char16_t* text) { return std::u16string(text).size(); }

// The list a single failed call must leave: an enumeration failure ends the walk at its
// index, a failed detail, open or attribute call skips that interface alone, no set means no
// list, and a failed close or destroy changes nothing.
std::vector<std::u16string> ExpectedAfter(const fake_hid::FaultHit* hit, Rows rows = kTable) {
  std::vector<std::u16string> paths;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].board.unit) continue;
    if (hit != nullptr) {
      switch (hit->operation) {
        case Operation::kGetSet:
          continue;
        case Operation::kEnumerate:
          if (i >= hit->interface) continue;
          break;
        case Operation::kSizeQuery:
        case Operation::kFillDetail:
        case Operation::kOpen:
        case Operation::kAttributes:
          if (i == hit->interface) continue;
          break;
        case Operation::kClose:
        case Operation::kDestroy:
          break;
      }
    }
    paths.emplace_back(rows[i].path);
  }
  return paths;
}

enum class Kind { kDetail, kNode, kPath };

struct Allocation {
  Kind kind;
  std::size_t interface;
  std::size_t bytes;
};

// The allocations of a clean walk, in order: a detail buffer exactly the reported size for
// every interface, then a node and a copy of the path for every unit.
std::vector<Allocation> CleanWalkAllocations(Rows rows = kTable) {
  std::vector<Allocation> allocations;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t pathBytes = (Length(rows[i].path) + 1) * sizeof(char16_t);
    allocations.push_back({Kind::kDetail, i, 4 + pathBytes});
    if (!rows[i].board.unit) continue;
    allocations.push_back({Kind::kNode, i, sizeof(DevicePathNode)});
    allocations.push_back({Kind::kPath, i, pathBytes});
  }
  return allocations;
}

std::array<std::size_t, fake_hid::kOperationCount> CleanWalkCalls() {
  const FinderWalk clean = WalkFinder(Table());
  EXPECT_EQ(clean.paths, ExpectedAfter(nullptr));
  EXPECT_EQ(BrokenPromises(clean), std::vector<std::string>{});
  return fake_hid::Recorded().calls;
}

const std::vector<std::string> kSound;

TEST(FaultInjection, EachCallOfEachOperationFailingInTurn) {
  const auto calls = CleanWalkCalls();
  for (std::size_t op = 0; op < fake_hid::kOperationCount; ++op) {
    const auto operation = static_cast<Operation>(op);
    std::set<std::size_t> interfacesHit;
    // One index past the last call too: a fault that never comes changes nothing.
    for (std::size_t call = 0; call <= calls[op]; ++call) {
      SCOPED_TRACE(std::string(kOperationNames[op]) + " call " + std::to_string(call));
      const FinderWalk walk = WalkFinder(Table({{operation, call}}));
      EXPECT_EQ(BrokenPromises(walk), kSound);
      const auto& hits = fake_hid::Recorded().faultsHit;
      ASSERT_EQ(hits.size(), call < calls[op] ? 1u : 0u);
      const auto expected = ExpectedAfter(hits.empty() ? nullptr : &hits[0]);
      EXPECT_EQ(walk.result, static_cast<std::int32_t>(expected.size()));
      EXPECT_EQ(walk.paths, expected);
      if (!hits.empty()) interfacesHit.insert(hits[0].interface);
    }
    // Every interface met the failure of every per-interface operation once.
    if (operation != Operation::kGetSet && operation != Operation::kDestroy) {
      const std::size_t reached = operation == Operation::kEnumerate ? kRows + 1 : kRows;
      EXPECT_EQ(interfacesHit.size(), reached) << kOperationNames[op];
    }
  }
}

TEST(FaultInjection, EachAllocationRefusedInTurn) {
  const struct {
    const char* name;
    Rows rows;
  } machines[] = {{"six interfaces", kTable}, {"unit, other, unit", kUnitOtherUnit}};
  for (const auto& machine : machines) {
    SCOPED_TRACE(machine.name);
    const std::vector<Allocation> allocations = CleanWalkAllocations(machine.rows);
    const std::vector<std::u16string> all = ExpectedAfter(nullptr, machine.rows);
    EXPECT_EQ(WalkFinder(Table({}, machine.rows)).heap.allocations, allocations.size());
    std::set<Kind> kindsRefused;
    // The heap refusing from then on, or only that once (the walk must still stop there).
    for (const bool onlyThatOne : {false, true}) {
      for (std::size_t at = 0; at <= allocations.size(); ++at) {
        SCOPED_TRACE("allocation " + std::to_string(at) + (onlyThatOne ? " only" : " on"));
        const FinderWalk walk =
            WalkFinder(Table({}, machine.rows), static_cast<long>(at), onlyThatOne);
        EXPECT_EQ(BrokenPromises(walk), kSound);
        EXPECT_EQ(walk.heap.live, 0u);
        EXPECT_EQ(fake_hid::Recorded().setsDestroyed, 1);
        // A node and its path copy for every path in the list, and nothing else held.
        EXPECT_EQ(walk.liveWithList, 2 * walk.paths.size());
        if (at == allocations.size()) {
          EXPECT_EQ(walk.result, static_cast<std::int32_t>(all.size()));
          EXPECT_EQ(walk.paths, all);
          continue;
        }
        EXPECT_EQ(walk.result, kFinderOutOfMemory);
        EXPECT_EQ(walk.heap.refused, 1u) << "no allocation after the refused one";
        EXPECT_EQ(walk.heap.firstRefusedBytes, allocations[at].bytes);
        kindsRefused.insert(allocations[at].kind);
        // Whole units only: those whose path copy came before the refusal.
        std::vector<std::u16string> expected;
        for (std::size_t i = 0; i < at; ++i) {
          if (allocations[i].kind == Kind::kPath) {
            expected.emplace_back(machine.rows[allocations[i].interface].path);
          }
        }
        EXPECT_EQ(walk.paths, expected);
      }
    }
    EXPECT_EQ(kindsRefused, (std::set<Kind>{Kind::kDetail, Kind::kNode, Kind::kPath}));
  }
}

TEST(FaultInjection, EachPlatformFailureWithEachAllocationRefused) {
  const auto calls = CleanWalkCalls();
  const std::size_t allocations = CleanWalkAllocations().size();
  for (std::size_t op = 0; op < fake_hid::kOperationCount; ++op) {
    for (std::size_t call = 0; call < calls[op]; ++call) {
      for (std::size_t at = 0; at <= allocations; ++at) {
        SCOPED_TRACE(std::string(kOperationNames[op]) + " call " + std::to_string(call) +
                     ", allocation " + std::to_string(at));
        const FinderWalk walk =
            WalkFinder(Table({{static_cast<Operation>(op), call}}), static_cast<long>(at), true);
        EXPECT_EQ(BrokenPromises(walk), kSound);
        const auto& hits = fake_hid::Recorded().faultsHit;
        const auto expected = ExpectedAfter(hits.empty() ? nullptr : &hits[0]);
        // What the fault leaves, up to where the refusal stopped the walk.
        ASSERT_LE(walk.paths.size(), expected.size());
        EXPECT_EQ(walk.paths, std::vector<std::u16string>(expected.begin(),
                                                          expected.begin() + walk.paths.size()));
      }
    }
  }
}

TEST(FaultInjection, ReportAtEachAllocationRefusedPrintsNothingAndReleasesAll) {
  const struct {
    const char* name;
    Rows rows;
    std::u16string report;  // when memory lasts
    std::int32_t status;
  } machines[] = {
      {"six interfaces", kTable,
       report_text::HostCountLine(3) +
           u"\\\\?\\hid#vid_1352&pid_0120#7&1a2b3c4d&0&0000#{4d1e55b2}\n"
           u"\\\\?\\hid#ユニット#{4d1e55b2}\n"
           u"u\n",
       3},
      {"two units after mice", kTwoUnitsAfterMice,
       report_text::HostCountLine(2) + u"\\\\?\\hid#unit0\n\\\\?\\hid#unit1\n", 2},
  };
  for (const auto& machine : machines) {
    const std::size_t allocations = CleanWalkAllocations(machine.rows).size();
    for (std::size_t at = 0; at <= allocations; ++at) {
      SCOPED_TRACE(std::string(machine.name) + ", allocation " + std::to_string(at));
      counting_heap::Reset(static_cast<long>(at));
      const MainRun run = RunMain(Table({}, machine.rows));
      if (at == allocations) {
        EXPECT_EQ(counting_heap::Current().refused, 0u);
        EXPECT_EQ(run.status, machine.status);
        EXPECT_EQ(run.output, machine.report);
      } else {
        EXPECT_EQ(counting_heap::Current().refused, 1u);
        EXPECT_TRUE(run.endedByExit);
        EXPECT_EQ(run.status, kNoMemory);
        EXPECT_EQ(run.output, u"");
      }
      EXPECT_EQ(counting_heap::Current().live, 0u);
      EXPECT_EQ(counting_heap::Current().badReleases, 0u);
      EXPECT_EQ(fake_hid::Recorded().openNow, 0);
      EXPECT_EQ(fake_hid::Recorded().setsDestroyed, 1);
    }
  }
}

}  // namespace
