// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// The Japanese README beside the English one: it shows the same sample runs, byte for byte.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/data/report_text.h"
#include "tests/harness/source_file.h"

namespace {

// The fenced blocks of a Markdown text that show a run of the tool: a prompt, then its output.
std::vector<std::string> SampleRuns(const std::string& text) {
  std::vector<std::string> runs;
  std::istringstream lines(text);
  bool inside = false;
  std::string block;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("```")) {
      if (inside && (block.starts_with("> usbio2-list\n") || block.starts_with("$ usbio2-list\n")))
        runs.push_back(block);
      inside = !inside;
      block.clear();
    } else if (inside) {
      block += line + "\n";
    }
  }
  return runs;
}

TEST(Readme, TheJapaneseReadmeShowsTheSameRuns) {
  const std::vector<std::string> english = SampleRuns(ReadSourceFile("README.md"));
  // The Windows runs with no unit and with two, and the Linux run with two.
  ASSERT_EQ(english.size(), 3u);
  EXPECT_EQ(SampleRuns(ReadSourceFile("README.ja.md")), english);
}

TEST(Readme, TheJapaneseReadmeShowsBothReports) {
  const std::string japanese = ReadSourceFile("README.ja.md");
  // The report's bytes under a UTF-8 locale, as the README is written.
  const std::string none = report_text::None("linux-utf-8");
  const std::string two = report_text::CountLine("linux-utf-8", 2);
  EXPECT_NE(japanese.find("\n> usbio2-list\n" + none + "```\n"), std::string::npos);
  EXPECT_NE(japanese.find("\n> usbio2-list\n" + two + "\\\\?\\hid#vid_1352&pid_0120#"),
            std::string::npos);
}

}  // namespace
