// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#pragma once

// Takes the process heap's handle for AllocateMemory and ReleaseMemory (discovery/memory.h),
// once, so that an allocation is one platform call rather than two. The entry point calls it
// before anything allocates.
void TakeProcessHeap();
