// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// The Linux runtime's text output, run in a child process with standard output in a file:
// the bytes each locale's encoding gives, "?" for what it cannot encode, "\n" line ends, and
// everything flushed by the end of the process.

#include <gtest/gtest.h>

#include <string>

#include "report/console.h"
#include "report/process_exit.h"
#include "tests/data/report_text.h"
#include "tests/linux/child_process.h"

namespace {

// The two messages (tests/data/report) and a path line, as the report writes them.
const std::u16string kNotFound = report_text::HostNone();
const std::u16string kCount = report_text::HostCountLine(3) + u"/dev/hidraw10\n";

struct ConversionCase {
  const char* name;
  const char* locale;
  std::u16string text;
  std::string bytes;
};

std::vector<ConversionCase> ConversionCases() {
  using report_text::CountLine;
  using report_text::None;
  const std::string path = "/dev/hidraw10\n";
  return {
      {"utf8_not_found", "ja_JP.UTF-8", kNotFound, None("linux-utf-8")},
      {"utf8_count", "ja_JP.UTF-8", kCount, CountLine("linux-utf-8", 3) + path},
      {"c_utf8_count", "C.UTF-8", kCount, CountLine("linux-utf-8", 3) + path},
      {"eucjp_not_found", "ja_JP.EUC-JP", kNotFound, None("linux-euc-jp")},
      {"eucjp_count", "ja_JP.EUC-JP", kCount, CountLine("linux-euc-jp", 3) + path},
      // "C" encodes ASCII only: one "?" per Japanese character, nothing else lost.
      {"c_not_found", "C", kNotFound, None("linux-c")},
      {"c_count", "C", kCount, CountLine("linux-c", 3) + path},
      {"posix_count", "POSIX", kCount, CountLine("linux-c", 3) + path},
      // A locale the system lacks leaves "C" in force.
      {"missing_locale", "xx_XX.UTF-8", kCount, CountLine("linux-c", 3) + path},
      // Outside EUC-JP: the euro sign, and a character beyond the BMP as one "?" for its pair.
      {"eucjp_unencodable", "ja_JP.EUC-JP", u"a\u20acb\U0001F600c\n", "a?b?c\n"},
      {"utf8_beyond_bmp", "ja_JP.UTF-8", u"\u20ac\U0001F600\n", "\xe2\x82\xac\xf0\x9f\x98\x80\n"},
      // Half a surrogate pair encodes nothing, in any locale.
      {"lone_surrogates", "ja_JP.UTF-8",
       std::u16string(u"a") + char16_t{0xD83D} + u"b" + char16_t{0xDE00} + u"c" + char16_t{0xD83D},
       "a?b?c?"},
      {"no_carriage_return", "C", u"a\nb\n\n", "a\nb\n\n"},
  };
}

class LinuxConsole : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(LinuxConsole, WritesTheLocalesBytes) {
  const ConversionCase& c = GetParam();
  const ChildRun run = RunInChild(c.locale, [&] {
    SelectUserLocale();
    // Written in two calls, as the report writes its count line around the number; each
    // call holds whole characters.
    std::size_t half = c.text.size() / 2;
    if (half > 0 && c.text[half - 1] >= 0xD800 && c.text[half - 1] <= 0xDBFF) ++half;
    WriteText(c.text.data(), half);
    WriteText(c.text.data() + half, c.text.size() - half);
    EndProcess(4);
  });
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_EQ(run.output, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Locales, LinuxConsole, ::testing::ValuesIn(ConversionCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
