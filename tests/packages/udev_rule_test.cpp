// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// The udev rule the package installs, read as udev reads it, and the documents that restate
// it. The identity here is the test's own statement of a USB-IO2 unit's, not the product's.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/source_file.h"

namespace {

// The rule lines of a rules file: neither blank nor a comment.
std::vector<std::string> RuleLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line[start] != '#') lines.push_back(line);
  }
  return lines;
}

// A rule's "KEY OP "VALUE"" pairs, separated by commas, keyed by key and operator.
std::map<std::string, std::string> Pairs(const std::string& rule) {
  std::map<std::string, std::string> pairs;
  std::size_t at = 0;
  while (at < rule.size()) {
    at = rule.find_first_not_of(" ,", at);
    if (at == std::string::npos) break;
    const std::size_t quote = rule.find('"', at);
    const std::size_t close = quote == std::string::npos ? quote : rule.find('"', quote + 1);
    if (close == std::string::npos) {
      ADD_FAILURE() << "unterminated value in: " << rule;
      break;
    }
    std::string key = rule.substr(at, quote - at);
    EXPECT_TRUE(pairs.emplace(key, rule.substr(quote + 1, close - quote - 1)).second)
        << "twice: " << key;
    at = close + 1;
  }
  return pairs;
}

TEST(UdevRule, GivesTheUnitsNodesToPlugdevAndTheSeatAndLinksByPlace) {
  const std::vector<std::string> rules =
      RuleLines(ReadSourceFile("packaging/linux/70-usbio2.rules"));
  ASSERT_EQ(rules.size(), 1u);
  const std::map<std::string, std::string> expected = {
      {"SUBSYSTEM==", "hidraw"},
      {"ATTRS{idVendor}==", "1352"},
      {"ATTRS{idProduct}==", "0120|0121"},  // exactly these two products
      {"MODE=", "0660"},
      {"GROUP=", "plugdev"},
      {"TAG+=", "uaccess"},
      // A link per interface named after its place, from udev's own path_id.
      {"IMPORT{builtin}=", "path_id"},
      {"SYMLINK+=", "usbio2/by-path/$env{ID_PATH}"},
  };
  EXPECT_EQ(Pairs(rules[0]), expected);
}

// The READMEs, English and Japanese, show the rule as the package installs it.
TEST(UdevRule, TheReadmesShowTheSameRule) {
  const std::vector<std::string> rules =
      RuleLines(ReadSourceFile("packaging/linux/70-usbio2.rules"));
  ASSERT_EQ(rules.size(), 1u);
  for (const char* name : {"README.md", "README.ja.md"}) {
    const std::string readme = ReadSourceFile(name);
    EXPECT_NE(readme.find("\n" + rules[0] + "\n"), std::string::npos) << name << ": " << rules[0];
  }
}

// The man pages, English and Japanese, state the identity as the rule and the tool apply it,
// and where the rule lies.
TEST(UdevRule, TheManPagesStateTheSameIdentity) {
  const struct {
    const char* page;
    const char* phrase;
  } rows[] = {
      {"packaging/linux/usbio2-list.1.in", "vendor ID 0x1352 and product ID 0x0120 or 0x0121"},
      {"packaging/linux/usbio2-list.1.in", "(vendor 1352, products 0120 and 0121)"},
      {"packaging/linux/usbio2-list.1.in", "/usr/lib/udev/rules.d/70\\-usbio2.rules"},
      {"packaging/linux/usbio2-list.ja.1.in",
       "ベンダー ID 0x1352、プロダクト ID 0x0120 または 0x0121 の USB HID"},
      {"packaging/linux/usbio2-list.ja.1.in", "(ベンダー 1352、プロダクト 0120 と 0121)"},
      {"packaging/linux/usbio2-list.ja.1.in", "/usr/lib/udev/rules.d/70\\-usbio2.rules"},
  };
  for (const auto& row : rows) {
    std::string page = ReadSourceFile(row.page);
    for (char& c : page) c = c == '\n' ? ' ' : c;  // a sentence may be wrapped anywhere
    EXPECT_NE(page.find(row.phrase), std::string::npos) << row.page << ": " << row.phrase;
  }
}

}  // namespace
