// A file of the source tree, read whole, for the tests that hold documents and rules against
// each other.
#pragma once

#include <string>

// The text of RELATIVE (a path under the source tree); a file that cannot be read fails the
// calling test, naming the file, and reads as empty.
std::string ReadSourceFile(const std::string& relative);
