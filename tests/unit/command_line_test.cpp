// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "win32_runtime/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/counting_heap.h"

namespace {

// Copies every argument out before ReleaseCommandLine frees the result. It also checks that
// `values` holds a null right after its `count` entries, as argv does.
std::vector<std::u16string> Split(const char16_t* commandLine) {
  CommandLineArguments arguments = SplitCommandLine(commandLine);
  std::vector<std::u16string> values;
  for (int i = 0; i < arguments.count; ++i) values.emplace_back(arguments.values[i]);
  EXPECT_EQ(arguments.values[arguments.count], nullptr);
  ReleaseCommandLine(arguments);
  return values;
}

TEST(CommandLine, SplitsLikeTheWindowsRuntime) {
  struct Row {
    const char16_t* line;
    std::vector<std::u16string> arguments;
  };
  // The rows fix the quoting rules. Backslashes are literal unless they come before a quote.
  // Before a quote, two backslashes give one and the quote opens or closes a span, so `a\\"b c"`
  // gives `a\b c`. `\"` gives a literal quote, `""` inside quotes gives one quote, and an
  // unterminated quote runs to the end.
  const Row rows[] = {
      {u"", {}},
      {u"usbio2-list.exe", {u"usbio2-list.exe"}},
      {u"\"C:\\Program Files\\usbio2-list.exe\" /?",
       {u"C:\\Program Files\\usbio2-list.exe", u"/?"}},
      {u"C:\\a\\b.exe  --help\t x ", {u"C:\\a\\b.exe", u"--help", u"x"}},
      {u"p \"a b\" c", {u"p", u"a b", u"c"}},
      {u"p a\\\\b \\\"q\\\" \"\"", {u"p", u"a\\\\b", u"\"q\"", u""}},
      {u"p a\\\\\"b c\" d", {u"p", u"a\\b c", u"d"}},
      {u"p \"say \"\"hi\"\"\"", {u"p", u"say \"hi\""}},
      {u"p 日本語 \"ユ ニ\"", {u"p", u"日本語", u"ユ ニ"}},
      {u"p \"unterminated", {u"p", u"unterminated"}},
  };
  // Reset with no refusal, so `live` afterwards counts only what the splits failed to release.
  counting_heap::Reset();
  for (const Row& row : rows) {
    EXPECT_EQ(Split(row.line), row.arguments);
  }
  // This must be zero after all rows, so each Split's release returned every allocation the split
  // made.
  EXPECT_EQ(counting_heap::Current().live, 0u);
}

TEST(CommandLine, ExhaustedMemoryGivesNoArgumentsButAUsableResult) {
  // Index 0 refuses the very first allocation of the split.
  counting_heap::Reset(0);
  CommandLineArguments arguments = SplitCommandLine(u"p a b");
  EXPECT_EQ(arguments.count, 0);
  ASSERT_NE(arguments.values, nullptr);
  // Even with nothing allocated, the result is a null-terminated array, so callers can walk it as
  // they would a full one.
  EXPECT_EQ(arguments.values[0], nullptr);
  ReleaseCommandLine(arguments);
  // Releasing the fallback result frees nothing that the heap did not hand out.
  EXPECT_EQ(counting_heap::Current().badReleases, 0u);
}

}  // namespace
