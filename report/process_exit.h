// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#pragma once

// The end of the process, provided by each runtime layer.

#include <cstdint>

// Ends the process with `status` once everything written has reached standard output.
[[noreturn]] void EndProcess(std::int32_t status);
