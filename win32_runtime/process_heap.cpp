// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "win32_runtime/process_heap.h"

#include <windows.h>

#include "discovery/memory.h"

namespace {

// Zero-initialised, so no start-up code of a C runtime is needed to set it up.
HANDLE gProcessHeap;

}  // namespace

void TakeProcessHeap() { gProcessHeap = GetProcessHeap(); }

void* AllocateMemory(std::size_t bytes) { return HeapAlloc(gProcessHeap, 0, bytes); }

void ReleaseMemory(void* block) {
  if (block != nullptr) HeapFree(gProcessHeap, 0, block);
}
