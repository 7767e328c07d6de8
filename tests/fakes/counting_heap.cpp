// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

#include "tests/fakes/counting_heap.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "discovery/memory.h"

namespace counting_heap {
namespace {

struct State {
  Stats stats;
  long failAt = -1;
  bool onlyThatOne = false;
  long attempts = 0;
  std::map<const void*, std::size_t> blocks;
};

State& Heap() {
  static State state;
  return state;
}

}  // namespace

// Clears the counts and the record of live blocks but frees nothing: a block granted before a
// Reset is no longer known, so releasing it afterwards counts as a bad release.
void Reset(long failAt, bool onlyThatOne) {
  State& h = Heap();
  h.stats = Stats{};
  h.failAt = failAt;
  h.onlyThatOne = onlyThatOne;
  h.attempts = 0;
  h.blocks.clear();
}

const Stats& Current() { return Heap().stats; }

bool IsLive(const void* block) { return Heap().blocks.count(block) != 0; }

}  // namespace counting_heap

void* AllocateMemory(std::size_t bytes) {
  auto& h = counting_heap::Heap();
  // The attempt number counts every call, granted or refused, so failAt indexes attempts and not
  // successful allocations.
  const long attempt = h.attempts++;
  h.stats.largestRequest = std::max(h.stats.largestRequest, bytes);
  // Example: Reset(2) grants attempts 0 and 1 and refuses 2, 3 and so on; Reset(2, true) refuses
  // only attempt 2.
  const bool refuse = h.failAt >= 0 && (h.onlyThatOne ? attempt == h.failAt : attempt >= h.failAt);
  // A zero-byte request gets one byte from malloc, so the block has its own non-null address to
  // key the map, while its recorded size stays 0.
  void* block = refuse ? nullptr : std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) {
    // A real malloc failure lands here too; firstRefusedBytes is set only when refused was still 0
    // before the increment.
    if (h.stats.refused++ == 0) h.stats.firstRefusedBytes = bytes;
    return nullptr;
  }
  h.blocks[block] = bytes;
  ++h.stats.allocations;
  ++h.stats.live;
  h.stats.liveBytes += bytes;
  return block;
}

void ReleaseMemory(void* block) {
  if (block == nullptr) return;
  auto& h = counting_heap::Heap();
  const auto found = h.blocks.find(block);
  if (found == h.blocks.end()) {
    ++h.stats.badReleases;  // not ours, or released before: leave it alone
    return;
  }
  h.stats.liveBytes -= found->second;
  h.blocks.erase(found);
  ++h.stats.releases;
  --h.stats.live;
  std::free(block);
}
