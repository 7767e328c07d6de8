// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "tests/fakes/fake_process_exit.h"

#include "report/process_exit.h"

void EndProcess(std::int32_t status) { throw fake_process_exit::ProcessEnded{status}; }
