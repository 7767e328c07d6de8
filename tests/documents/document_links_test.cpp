// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// The documents' links: every relative link of the front page, the contributors' guide, the
// security policy and the documents under docs/ names a file of the tree, and the front page
// links every document.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/source_file.h"

namespace {

// The targets of a Markdown text's links to files of the tree: [text](target), without a
// fragment; links to other sites and to a place in the same document are left out.
std::vector<std::string> FileLinks(const std::string& text) {
  std::vector<std::string> links;
  for (std::size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at)) {
    at += 2;
    const std::size_t end = text.find(')', at);
    if (end == std::string::npos) break;
    std::string target = text.substr(at, end - at);
    target = target.substr(0, target.find('#'));
    if (!target.empty() && target.find("://") == std::string::npos &&
        !target.starts_with("mailto:"))
      links.push_back(target);
  }
  return links;
}

// The Markdown documents under docs/, as paths of the tree.
std::vector<std::string> Documents() {
  std::vector<std::string> documents;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(USBIO2_SOURCE_DIR) + "/docs"))
    if (entry.path().extension() == ".md")
      documents.push_back("docs/" + entry.path().filename().string());
  return documents;
}

TEST(DocumentLinks, FindsLinksToFilesOnly) {
  EXPECT_EQ(FileLinks("See [a](docs/a.md), [b](https://example.org/b) and [c](c.md#part), "
                      "[d](#here) or [e](mailto:x@example.org); [f](../f.txt)."),
            (std::vector<std::string>{"docs/a.md", "c.md", "../f.txt"}));
}

TEST(DocumentLinks, EveryLinkNamesAFileOfTheTree) {
  std::vector<std::string> texts = {"README.md", "README.ja.md", "CONTRIBUTING.md", "SECURITY.md"};
  const std::vector<std::string> documents = Documents();
  texts.insert(texts.end(), documents.begin(), documents.end());
  for (const std::string& text : texts) {
    const std::string folder = std::filesystem::path(text).parent_path().string();
    for (const std::string& link : FileLinks(ReadSourceFile(text))) {
      const std::string target = (std::filesystem::path(folder) / link).lexically_normal().string();
      EXPECT_TRUE(SourceFileExists(target)) << text << " links " << link << ", not a file";
    }
  }
}

TEST(DocumentLinks, TheFrontPageLinksEveryDocument) {
  const std::vector<std::string> links = FileLinks(ReadSourceFile("README.md"));
  const std::vector<std::string> documents = Documents();
  ASSERT_FALSE(documents.empty());
  for (const char* wanted : {"CONTRIBUTING.md", "README.ja.md", "SECURITY.md", "docs/design.md",
                             "docs/tests.md", "docs/benchmarks.md", "docs/releasing.md"})
    EXPECT_NE(std::find(links.begin(), links.end(), wanted), links.end()) << wanted;
  for (const std::string& document : documents)
    EXPECT_NE(std::find(links.begin(), links.end(), document), links.end())
        << "README.md does not link " << document;
}

}  // namespace
