#include "tests/linux/source_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

std::string ReadSourceFile(const std::string& relative) {
  const std::string path = std::string(USBIO2_SOURCE_DIR) + "/" + relative;
  std::ifstream file(path);
  if (!file) {
    // A missing document must not pass as an empty one.
    ADD_FAILURE() << "cannot read the source file " << path;
    return {};
  }
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
