// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "tests/unit/main_run.h"

#include <gtest/gtest.h>

#include "report/report_main.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_process_exit.h"

// `args` is taken by value, so the pointers into it stay valid for the whole call, and `argv` ends
// with a null entry. When the main function ends the process, the thrown ProcessEnded is caught
// and its status is kept with `endedByExit` set. Either way the console output is collected
// afterwards.
MainRun RunMain(const fake_hid::Scenario& scenario, std::vector<std::u16string> args) {
  fake_hid::Install(scenario);
  fake_console::Reset();
  std::vector<WideChar*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  MainRun run{0, false, {}};
  try {
    run.status = UsbIo2ListMain(static_cast<int>(args.size()), argv.data());
  } catch (const fake_process_exit::ProcessEnded& ended) {
    run.status = ended.status;
    run.endedByExit = true;
  }
  run.output = fake_console::Output();
  // Every run selects the user's locale before it writes anything.
  EXPECT_TRUE(fake_console::LocaleSelected());
  EXPECT_FALSE(fake_console::WroteBeforeLocale());
  return run;
}
