// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "discovery/device_finder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "discovery/target_identity.h"
#include "tests/fakes/counting_heap.h"
#include "tests/fakes/fake_hid_platform.h"
#include "tests/sample_boards.h"
#include "tests/unit/case_name.h"
#include "tests/unit/finder_invariants.h"

namespace {

using fake_hid::Failure;
using fake_hid::FakeInterface;
using fake_hid::Scenario;
using sample_boards::Board;
using sample_boards::Named;

// Boards are looked up by name at compile time; a misspelt name fails the build.
constexpr Board kUnit0120 = Named("unit_0120");
constexpr Board kUnit0121 = Named("unit_0121");
constexpr Board kKeyboard = Named("keyboard");

FakeInterface Unit(std::u16string path, const Board& board = kUnit0120,
                   Failure failure = Failure::kNone) {
  return FakeInterface{board.vendorId, board.productId, std::move(path), failure, {}, false};
}

FakeInterface Other(std::u16string path, const Board& board = kKeyboard) {
  return FakeInterface{board.vendorId, board.productId, std::move(path), Failure::kNone, {}, false};
}

// A unit whose size query reports `size` instead of its true size. `unterminated` makes its path
// lack an end.
FakeInterface Reporting(std::u16string path, std::optional<std::uint32_t> size,
                        bool unterminated = false) {
  FakeInterface unit = Unit(std::move(path));
  unit.reportedSize = size;
  unit.unterminated = unterminated;
  return unit;
}

// What must hold after every walk, whatever the table said: the promises every walk keeps,
// and the set destroyed exactly when it could be obtained.
void ExpectSound(const FinderWalk& walk, const Scenario& scenario) {
  // An empty list means every promise checked by BrokenPromises held for this walk.
  EXPECT_EQ(BrokenPromises(walk), std::vector<std::string>{});
  // The device set is destroyed once when it was obtained, and never when the scenario makes it
  // unobtainable.
  EXPECT_EQ(fake_hid::Recorded().setsDestroyed, scenario.setUnobtainable ? 0 : 1);
}

struct FinderCase {
  const char* name;
  Scenario scenario;
  std::vector<std::u16string> expected;
  // The count of opens the fake recorded. In "detail, open and attribute failures" four units give
  // 3. "d" fails before any open. "o" is counted though its open fails, and "a" and "ok" are
  // opened. In the enumeration row only "first" is opened, because "stop" ends the walk before
  // "later".
  std::size_t expectedOpens;
};

std::vector<FinderCase> FinderCases() {
  return {
      {"none present", {}, {}, 0},
      {"set unobtainable", {{Unit(u"a")}, true}, {}, 0},
      {"foreign vendor and 0x0122 rejected",
       {{Other(u"kbd"), Other(u"p120", Named("other_vendor")), Other(u"p121", Named("no_vendor")),
         Other(u"p122", Named("product_0122")), Other(u"p11f", Named("product_011f"))}},
       {},
       5},
      {"indices 1 and 3 of five",
       {{Other(u"i0"), Unit(u"i1", kUnit0120), Other(u"i2"), Unit(u"i3", kUnit0121), Other(u"i4")}},
       {u"i1", u"i3"},
       5},
      {"a unit with two interfaces counts twice",
       {{Unit(u"u&mi_00", kUnit0121), Unit(u"u&mi_01", kUnit0121)}},
       {u"u&mi_00", u"u&mi_01"},
       2},
      {"detail, open and attribute failures are skipped",
       {{Unit(u"d", kUnit0120, Failure::kDetail), Unit(u"o", kUnit0120, Failure::kOpen),
         Unit(u"a", kUnit0120, Failure::kAttributes), Unit(u"ok", kUnit0121)}},
       {u"ok"},
       3},
      {"enumeration failure ends the walk",
       {{Unit(u"first"), Unit(u"stop", kUnit0120, Failure::kEnumerate), Unit(u"later")}},
       {u"first"},
       1},
      {"size query reporting nothing usable is skipped",
       {{Reporting(u"zero", 0u), Reporting(u"five", 5u), Reporting(u"", 6u), Unit(u"ok")}},
       {u"ok"},
       2},
      {"unterminated path is skipped", {{Reporting(u"loose", {}, true), Unit(u"ok")}}, {u"ok"}, 1},
      {"non-ASCII path copied exactly",
       {{Unit(u"\\\\?\\hid#ユニット#{4d1e55b2}")}},
       {u"\\\\?\\hid#ユニット#{4d1e55b2}"},
       1},
  };
}

void PrintTo(const FinderCase& c, std::ostream* out) { *out << c.name; }

class FinderTable : public ::testing::TestWithParam<FinderCase> {};

TEST_P(FinderTable, AppendsExactlyTheUnitsInEnumerationOrder) {
  const FinderCase& c = GetParam();
  const FinderWalk walk = WalkFinder(c.scenario);
  // The result is the number of units appended, so a skipped or failed interface lowers it.
  EXPECT_EQ(walk.result, static_cast<std::int32_t>(c.expected.size()));
  EXPECT_EQ(walk.paths, c.expected);
  EXPECT_EQ(fake_hid::Recorded().opens.size(), c.expectedOpens);
  // Only the nodes and their paths outlive the call.
  EXPECT_EQ(walk.liveWithList, 2 * c.expected.size());
  // Once the list is released too, nothing may remain, and no release may touch memory the heap
  // did not give.
  EXPECT_EQ(walk.heap.live, 0u);
  EXPECT_EQ(walk.heap.badReleases, 0u);
  ExpectSound(walk, c.scenario);
}

INSTANTIATE_TEST_SUITE_P(Finder, FinderTable, ::testing::ValuesIn(FinderCases()), CaseName());

// The sequence covers a failed attribute read, a match and a mismatch. Each path must close its
// handle, and do so before the next interface is opened.
TEST(FinderHandles, EveryOpenedHandleIsClosedBeforeTheNextOpen) {
  counting_heap::Reset();
  // A failed attribute read, a match and a mismatch, in turn.
  fake_hid::Install({{Unit(u"a", kUnit0120, Failure::kAttributes), Unit(u"m"), Other(u"x")}});
  DevicePathList list;
  EXPECT_EQ(FindTargetDevices(list), 1);
  const auto& r = fake_hid::Recorded();
  ASSERT_EQ(r.opens.size(), 3u);
  ASSERT_EQ(r.closed.size(), 3u);
  // One handle at most is open at a time, and none is left open when the call returns.
  EXPECT_EQ(r.maxOpenAtOnce, 1);
  EXPECT_EQ(r.openNow, 0);
}

TEST(TargetIdentity, AcceptsOnlyTheTwoUnitProducts) {
  std::size_t units = 0;
  for (const Board& board : sample_boards::kBoards) {
    EXPECT_EQ(IsUsbIo2Identity(board.vendorId, board.productId), board.unit)
        << board.name << " " << std::hex << board.vendorId << ":" << board.productId;
    if (board.unit) ++units;
  }
  // Both unit products, and boards that are not units beside them, or the loop proves little.
  EXPECT_EQ(units, 2u);
  // Requiring six non-unit boards beside the two units keeps the loop from passing on a table of
  // units alone.
  EXPECT_GE(std::size(sample_boards::kBoards), units + 6);
}

}  // namespace
