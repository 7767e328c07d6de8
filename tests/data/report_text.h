// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#pragma once

// The report's expected bytes, read from the hand-written files in tests/data/report/
// (README.md there) in the folder the build names as USBIO2_REPORT_DATA_DIR. A file that
// cannot be read, or a count file without exactly one "{count}", ends the tests at once:
// an empty expectation could pass unnoticed.

#include <string>
#include <string_view>

namespace report_text {

// The report when no unit is connected, in the form PLATFORM ("linux-utf-8", ...), line end
// included.
std::string None(std::string_view platform);
// The line that heads a report of COUNT units, line end included.
std::string CountLine(std::string_view platform, int count);

// The same as the host tests' fake console records them: UTF-16 text (form host-utf-16le).
std::u16string HostNone();
std::u16string HostCountLine(int count);
// With NUMBER in place of the count, as the text stands around it (u"%i", say).
std::u16string HostCountLine(std::u16string_view number);

}  // namespace report_text
