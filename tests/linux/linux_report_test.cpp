// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// The report's main function over the Linux layers together (the finder on a fake tree, the
// runtime's output and exit), run in a child process as the tool runs it.

#include <gtest/gtest.h>

#include <csignal>

#include "report/process_exit.h"
#include "report/report_main.h"
#include "tests/data/report_text.h"
#include "tests/fakes/counting_heap.h"
#include "tests/linux/child_process.h"
#include "tests/linux/fake_hidraw_tree.h"

namespace {

using fake_hidraw_tree::AddEntry;
using fake_hidraw_tree::Entry;
using fake_hidraw_tree::UnitEntry;

ChildRun RunMain(long refusedAllocation) {
  return RunInChild("C", [&] {
    counting_heap::Reset(refusedAllocation);
    WideChar* noArguments[] = {nullptr};
    // As the tool's entry ends it.
    EndProcess(UsbIo2ListMain(0, noArguments));
  });
}

TEST(LinuxReport, NothingAcceptedReadsAsNotFound) {
  fake_hidraw_tree::Tree tree;
  Entry foreign = UnitEntry("hidraw0");
  foreign.uevent =
      fake_hidraw_tree::HidUevent(fake_hidraw_tree::kBusUsb, sample_boards::Named("mouse"));
  AddEntry(tree, foreign);
  const ChildRun run = RunMain(-1);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 1);
  // Under "C": tests/data/report's form linux-c.
  EXPECT_EQ(run.output, report_text::None("linux-c"));
}

TEST(LinuxReport, UnitsAreCountedAndListed) {
  fake_hidraw_tree::Tree tree;
  AddEntry(tree, UnitEntry("hidraw12"));
  AddEntry(tree, UnitEntry("hidraw3"));
  const ChildRun run = RunMain(-1);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.output, report_text::CountLine("linux-c", 2) + tree.root + "/dev/hidraw3\n" +
                            tree.root + "/dev/hidraw12\n");
}

// Memory running out while the list is built: no report at all, and an end no count can be
// mistaken for, whichever allocation of the walk was refused.
TEST(LinuxReport, ExhaustionPrintsNothingAndEndsBySigabrt) {
  fake_hidraw_tree::Tree tree;
  AddEntry(tree, UnitEntry("hidraw0"));
  AddEntry(tree, UnitEntry("hidraw1"));
  // 0: the node numbers; 1 and 2: the first unit's node and path; 3 and 4: the second's.
  for (long refused : {0L, 1L, 2L, 3L, 4L}) {
    const ChildRun run = RunMain(refused);
    EXPECT_FALSE(run.exited) << "allocation " << refused << " ended with " << run.exitCode;
    EXPECT_EQ(run.signal, SIGABRT) << "allocation " << refused;
    EXPECT_EQ(run.output, "") << "allocation " << refused;
  }
}

}  // namespace
