// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// What users read, held against each other: the READMEs, the zip's two texts and the two man
// pages state the newest release's version, the same sample reports and the same exit statuses.
// The statuses are stated here, once, by the test, the report's lines in tests/data/report (in
// UTF-8, as the texts are written); the version is CHANGELOG.md's
// newest release, from CMake (a build between releases fills its own version into the
// templates, so a template must name no other).

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "tests/data/report_text.h"
#include "tests/harness/source_file.h"

namespace {

struct UserText {
  const char* path;
  bool roff;   // a man page source (the Linux tool's): macros at line starts, escapes in the text
  bool linux;  // speaks of the Linux tool
};

constexpr UserText kUserTexts[] = {
    {"README.md", false, true},
    {"README.ja.md", false, true},
    {"packaging/windows/README.en.txt.in", false, false},
    {"packaging/windows/README.ja.txt.in", false, false},
    {"packaging/linux/usbio2-list.1.in", true, true},
    {"packaging/linux/usbio2-list.ja.1.in", true, true},
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The text as the release's build makes it from its template: the version filled in.
std::string Read(const UserText& text) {
  return Replaced(ReadSourceFile(text.path), "@USBIO2_VERSION@", USBIO2_NEWEST_RELEASE);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The words of a text with its layout taken out, so that a statement is found however it is
// wrapped or marked up: comments and macro names of a man page, its escapes, backticks, and
// every space and line break.
std::string Flat(const std::string& text, bool roff) {
  std::string words;
  for (std::string line : Lines(text)) {
    if (roff) {
      if (line.starts_with(".\\\"")) continue;
      if (line.starts_with(".")) {
        const std::size_t space = line.find(' ');
        line = space == std::string::npos ? "" : line.substr(space);
      }
      line = Replaced(Replaced(Replaced(line, "\\-", "-"), "\\%", ""), "\\&", "");
    }
    for (char c : line)
      if (!std::isspace(static_cast<unsigned char>(c)) && c != '`') words += c;
  }
  return words;
}

// The version-like tokens of a text: runs of digits and dots with at least two dots.
std::vector<std::string> Versions(const std::string& text) {
  std::vector<std::string> versions;
  std::size_t at = 0;
  while (at < text.size()) {
    if (!std::isdigit(static_cast<unsigned char>(text[at]))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
      ++end;
    std::string token = text.substr(at, end - at);
    while (token.ends_with(".")) token.pop_back();  // a sentence's full stop
    if (std::count(token.begin(), token.end(), '.') >= 2) versions.push_back(token);
    at = end;
  }
  return versions;
}

TEST(UserTexts, EveryVersionWrittenIsTheNewestRelease) {
  for (const UserText& text : kUserTexts) {
    const std::vector<std::string> versions = Versions(Read(text));
    EXPECT_FALSE(versions.empty()) << text.path << " names no version";
    for (const std::string& version : versions)
      EXPECT_EQ(version, USBIO2_NEWEST_RELEASE) << text.path;
  }
}

// Whether LINES holds WANTED as consecutive whole lines.
bool HoldsLines(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  return std::search(lines.begin(), lines.end(), wanted.begin(), wanted.end()) != lines.end();
}

// A line of the report's bytes as a text shows it: without its line end (LF or CR LF).
std::string Shown(std::string line) {
  if (line.ends_with("\n")) line.pop_back();
  if (line.ends_with("\r")) line.pop_back();
  return line;
}

const std::string kNone = Shown(report_text::None("linux-utf-8"));
const std::string kTwoUnits = Shown(report_text::CountLine("linux-utf-8", 2));
const std::vector<std::string> kNotFound = {kNone};
const std::vector<std::string> kTwoOnWindows = {
    kTwoUnits,
    R"(\\?\hid#vid_1352&pid_0120#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})",
    R"(\\?\hid#vid_1352&pid_0121#7&2b3c4d5e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})",
};
const std::vector<std::string> kTwoOnLinux = {kTwoUnits, "/dev/hidraw2", "/dev/hidraw10"};

std::vector<std::string> Prompted(const char* prompt, const std::vector<std::string>& report) {
  std::vector<std::string> lines = {prompt};
  lines.insert(lines.end(), report.begin(), report.end());
  return lines;
}

TEST(UserTexts, ShowTheSameSampleReports) {
  for (const UserText& text : kUserTexts) {
    const std::vector<std::string> lines = Lines(Read(text));
    std::vector<std::vector<std::string>> wanted;
    if (text.roff) {
      // A man page shows the reports without a shell's prompt.
      wanted = {kNotFound, kTwoOnLinux};
    } else {
      wanted = {Prompted("> usbio2-list", kNotFound), Prompted("> usbio2-list", kTwoOnWindows)};
      if (text.linux) wanted.push_back(Prompted("$ usbio2-list", kTwoOnLinux));
    }
    for (const std::vector<std::string>& report : wanted)
      EXPECT_TRUE(HoldsLines(lines, report)) << text.path << " lacks the run:\n"
                                             << report[0] << "\n"
                                             << report.back();
  }
}

// Where the locale holds no Japanese, each text names the count line the program prints then:
// the Windows texts a Western code page's, the others the Linux "C" locale's.
TEST(UserTexts, ShowTheCountLineWithoutJapanese) {
  for (const UserText& text : kUserTexts) {
    const bool windows = std::string(text.path).starts_with("packaging/windows/");
    const std::string line =
        Shown(report_text::CountLine(windows ? "windows-cp1252" : "linux-c", 2));
    EXPECT_NE(Flat(Read(text), text.roff).find(Flat(line, false)), std::string::npos)
        << text.path << " lacks " << line;
  }
}

// The statuses, stated once; each text says them in its own words around these values.
struct Status {
  const char* name;
  const char* value;
};
constexpr Status kStatuses[] = {
    {"{none}", "1"},             // no unit found
    {"{memory}", "0xC0000017"},  // the exe out of memory
    {"{shown}", "-1073741801"},  // the same as cmd and PowerShell show it
    {"{most}", "255"},           // the Linux tool's highest status
    {"{abort}", "SIGABRT"},      // the Linux tool out of memory
};

struct Statement {
  const char* path;
  const char* words;  // with the statuses' names for their values
};

constexpr Statement kStatements[] = {
    {"README.md", "| no unit found | {none} | {none} |"},
    {"README.md", "| n interfaces found | n | n ({most} for {most} or more;"},
    {"README.md",
     "| out of memory | {memory}, nothing printed | killed by {abort}, nothing printed"},
    {"README.md", "PowerShell's $LASTEXITCODE show {memory} as {shown}."},
    {"README.ja.md", "| 見つからない | {none} | {none} |"},
    {"README.ja.md", "| インターフェイスが n 個見つかった | n | n ({most} 個以上なら {most}。"},
    {"README.ja.md", "| メモリ不足 | {memory} (何も表示しない) | {abort} で終了 (何も表示しない。"},
    {"README.ja.md",
     "メモリ不足のときの {memory} は、cmd の echo %ERRORLEVEL% でも PowerShell の "
     "$LASTEXITCODE でも {shown} と表示されるので"},
    {"packaging/windows/README.en.txt.in",
     "The exit status is the number of interfaces found, and {none} when there is none"},
    {"packaging/windows/README.en.txt.in", "nothing is printed and the status is {memory}"},
    {"packaging/windows/README.en.txt.in", "$LASTEXITCODE show it as {shown}."},
    {"packaging/windows/README.ja.txt.in",
     "1 つも見つからないときも終了ステータスは {none} です。"},
    {"packaging/windows/README.ja.txt.in", "何も表示せず、終了ステータスは {memory} (メモリ不足)"},
    {"packaging/windows/README.ja.txt.in", "$LASTEXITCODE でも、{shown} と表示されます。"},
    {"packaging/linux/usbio2-list.1.in", "and {none} when there is none"},
    {"packaging/linux/usbio2-list.1.in", "With {most} or more the status is {most};"},
    {"packaging/linux/usbio2-list.1.in", "nothing is printed and the process ends by {abort},"},
    {"packaging/linux/usbio2-list.ja.1.in", "見つからないときの終了ステータスは {none} なので"},
    {"packaging/linux/usbio2-list.ja.1.in",
     "{most} 個以上見つかったときの終了ステータスは {most} です。"},
    {"packaging/linux/usbio2-list.ja.1.in", "何も表示せず、 {abort} で終了します。"},
};

TEST(UserTexts, StateTheSameExitStatuses) {
  for (const UserText& text : kUserTexts) {
    const std::string flat = Flat(Read(text), text.roff);
    int stated = 0;
    for (const Statement& statement : kStatements) {
      if (std::string(statement.path) != text.path) continue;
      std::string words = statement.words;
      for (const Status& status : kStatuses) words = Replaced(words, status.name, status.value);
      EXPECT_NE(flat.find(Flat(words, false)), std::string::npos) << text.path << ": " << words;
      ++stated;
    }
    EXPECT_GE(stated, 3) << text.path << ": no statements to hold it to";
  }
}

// The comparisons above find their statements however a text wraps or marks them up.
TEST(UserTexts, FlatTextIgnoresLayoutAndMarkup) {
  EXPECT_EQ(Flat("ends by\n.BR SIGABRT ,\nnever", true), "endsbySIGABRT,never");
  EXPECT_EQ(Flat(".\\\" a comment\n.I /usr/lib/udev/rules.d/70\\-usbio2.rules", true),
            "/usr/lib/udev/rules.d/70-usbio2.rules");
  EXPECT_EQ(Flat("`echo %ERRORLEVEL%`\n  shows", false), "echo%ERRORLEVEL%shows");
  EXPECT_EQ(Versions("version 1.0.0. Wine 8.0, 1.0.0.0 and 2.10.3"),
            (std::vector<std::string>{"1.0.0", "1.0.0.0", "2.10.3"}));
}

TEST(UserTexts, AMissingTextFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(ReadSourceFile("docs/no-such-text.md"),
                          "cannot read docs/no-such-text.md");
}

}  // namespace
