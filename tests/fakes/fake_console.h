// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#pragma once

// The report's console for host tests: records the text written (newlines as '\n') and
// whether the locale was selected before it.

#include <string>

namespace fake_console {

void Reset();
const std::u16string& Output();
bool LocaleSelected();
bool WroteBeforeLocale();

}  // namespace fake_console
