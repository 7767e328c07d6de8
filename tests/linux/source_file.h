// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// A file of the source tree, read whole, for the tests that hold documents and rules against
// each other.
#pragma once

#include <string>

// The text of RELATIVE (a path under the source tree), empty when it cannot be read.
std::string ReadSourceFile(const std::string& relative);
