// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "tests/harness/source_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The relative path is appended after a '/' to USBIO2_SOURCE_DIR, so "docs/a.md" is read from that
// directory's docs folder.
std::string SourcePath(const std::string& relative) {
  return std::string(USBIO2_SOURCE_DIR) + "/" + relative;
}

}  // namespace

std::string ReadSourceFile(const std::string& relative) {
  // Binary mode returns the bytes as stored, line endings included.
  std::ifstream file(SourcePath(relative), std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot read " << relative << " in " << USBIO2_SOURCE_DIR;
    return "";
  }
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool SourceFileExists(const std::string& relative) {
  std::error_code error;
  // The error_code overload turns a missing file or an unreadable path into false instead of an
  // exception.
  return std::filesystem::is_regular_file(SourcePath(relative), error);
}
