// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// A file of the source tree, read whole, for the tests that hold documents and rules against
// each other.
#pragma once

#include <string>

// The text of RELATIVE (a path under the source tree). A file that cannot be read fails the
// running test and yields "", so that no comparison passes against an empty text unnoticed.
std::string ReadSourceFile(const std::string& relative);

// Whether RELATIVE names a regular file of the source tree.
bool SourceFileExists(const std::string& relative);
