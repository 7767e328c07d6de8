// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "tests/linux/source_file.h"

#include <fstream>
#include <sstream>

std::string ReadSourceFile(const std::string& relative) {
  std::ifstream file(std::string(USBIO2_SOURCE_DIR) + "/" + relative);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
