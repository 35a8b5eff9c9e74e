#pragma once

#include <cstdint>

#include "board/position.h"

// EvalCacheEntry: one cached evaluation, 16 bytes.
//
//   key    the position's hash key (both 32-bit words must match for a hit)
//   score  the evaluation from the side to move's view, truncated to 16 bits
struct EvalCacheEntry {
    uint64_t key;
    int16_t score;
};
static_assert(sizeof(EvalCacheEntry) == 16, "an eval cache entry takes 16 bytes");

// EvalCache: a direct-mapped table of `count` entries (a power of two), one
// per search worker; the slot of a key is its low word AND (count - 1). Never
// resized; emptied when the endgame tables come or go, since they change the
// scores of small endings.
struct EvalCache {
    EvalCacheEntry* entries;
    uint32_t count;
};

constexpr uint32_t kEvalCacheEntries = 16384;

// Creates the cache once (later calls keep it), with its debug line. Returns
// false when the memory cannot be had; the engine cannot start without it.
bool allocateEvalCache(EvalCache& evalCache);

// The entry holding the record's key, or null.
const EvalCacheEntry* evalCacheProbe(const EvalCache& cache, const PlyRecord& record);

// Starts loading the entry of the record's key, for a probe that comes soon.
void evalCachePrefetch(const EvalCache& cache, const PlyRecord& record);

void evalCacheStore(EvalCache& cache, const PlyRecord& record, int32_t score);

void evalCacheClear(EvalCache& cache);
