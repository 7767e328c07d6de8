// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "report/report_main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/console_text.h"
#include "tests/data/report_text.h"
#include "tests/fakes/counting_heap.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_hid_platform.h"
#include "tests/sample_boards.h"
#include "tests/unit/main_run.h"

namespace {

using fake_hid::FakeInterface;

// Each step adds a mouse and then a unit, alternating unit_0120 and unit_0121. Units(3), for
// example, yields six interfaces: the units sit at indexes 1, 3 and 5, with paths ending unit0,
// unit1 and unit2. The one-character suffixes stay digits only up to ten units.
fake_hid::Scenario Units(int count) {
  using sample_boards::Named;
  constexpr sample_boards::Board kMouse = Named("mouse");
  constexpr sample_boards::Board kUnits[] = {Named("unit_0120"), Named("unit_0121")};
  fake_hid::Scenario scenario;
  for (int i = 0; i < count; ++i) {
    scenario.interfaces.push_back(FakeInterface{
        kMouse.vendorId, kMouse.productId, u"mouse" + std::u16string(1, u'a' + i), {}, {}, false});
    const sample_boards::Board& unit = kUnits[i % 2];
    scenario.interfaces.push_back(FakeInterface{unit.vendorId,
                                                unit.productId,
                                                u"\\\\?\\hid#unit" + std::u16string(1, u'0' + i),
                                                {},
                                                {},
                                                false});
  }
  return scenario;
}

struct ReportCase {
  const char* name;
  fake_hid::Scenario scenario;
  std::u16string output;
  std::int32_t status;
  bool endedByExit;  // not found: the process ends at once rather than by returning
};

TEST(Report, ExactTextAndStatus) {
  using report_text::HostCountLine;
  using report_text::HostNone;
  // When units are found, the status is their count, e.g. 3. With no unit, or with the `{{},
  // true}` scenario, the status is 1 and the process ends early by exit.
  const ReportCase cases[] = {
      {"no unit", Units(0), HostNone(), 1, true},
      {"set unobtainable", {{}, true}, HostNone(), 1, true},
      {"one unit", Units(1), HostCountLine(1) + u"\\\\?\\hid#unit0\n", 1, false},
      {"three units", Units(3),
       HostCountLine(3) + u"\\\\?\\hid#unit0\n\\\\?\\hid#unit1\n\\\\?\\hid#unit2\n", 3, false},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    counting_heap::Reset();
    const MainRun run = RunMain(c.scenario);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.endedByExit, c.endedByExit);
    // This holds even for the runs that ended by exit.
    EXPECT_EQ(counting_heap::Current().live, 0u) << "the list was not released";
  }
}

TEST(Report, ArgumentsChangeNothing) {
  const std::vector<std::vector<std::u16string>> argumentLists = {
      {}, {u"usbio2-list", u"/?"}, {u"usbio2-list", u"--help"}, {u"x", u"-v", u"", u"日本"}};
  for (int units : {0, 2}) {
    counting_heap::Reset();
    // The run with default arguments is the reference; every list, including an empty argv and
    // non-ASCII text, must match its output and status.
    const MainRun plain = RunMain(Units(units));
    for (const auto& args : argumentLists) {
      const MainRun run = RunMain(Units(units), args);
      EXPECT_EQ(run.output, plain.output);
      EXPECT_EQ(run.status, plain.status);
    }
  }
}

// Only %i is replaced, and the rows cover both int32 extremes. A % with no directive is kept
// verbatim. In "%d%%i", both %d and the first % of %%i stay, which gives "%d%9" for 9.
TEST(ConsoleText, FormatsTheCountInSignedDecimal) {
  struct Row {
    std::u16string format;
    std::int32_t value;
    std::u16string text;
  };
  const Row rows[] = {
      {report_text::HostCountLine(u"%i"), 100, report_text::HostCountLine(100)},
      {u"%i", 0, u"0"},
      {u"%i", -7, u"-7"},
      {u"[%i]", 2147483647, u"[2147483647]"},
      {u"[%i]", -2147483647 - 1, u"[-2147483648]"},
      {u"no directive %", 5, u"no directive %"},
      {u"%d%%i", 9, u"%d%9"},
  };
  for (const Row& row : rows) {
    // Reset on each row so that Output holds only that row's text.
    fake_console::Reset();
    PrintFormatted(row.format.c_str(), row.value);
    EXPECT_EQ(fake_console::Output(), row.text) << row.value;
  }
}

}  // namespace
