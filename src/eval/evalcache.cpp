/*
 * Keeps finished evaluations by position key, so that a position met again skips the full
 * evaluation. Allocation must succeed before the first probe, prefetch or store, which index the
 * table directly; clearing may come earlier and then does nothing.
 */
#include "eval/evalcache.h"

#include <cstdlib>
#include <cstring>

#include "base/output.h"

bool allocateEvalCache(EvalCache& evalCache) {
    if (evalCache.entries) return true;
    guiDebug("%d Kbytes eval cache memory (%d entries)", int(kEvalCacheEntries * sizeof(EvalCacheEntry) / 1024),
             int(kEvalCacheEntries));
    evalCache.entries = static_cast<EvalCacheEntry*>(std::calloc(kEvalCacheEntries, sizeof(EvalCacheEntry)));
    if (!evalCache.entries) {
        guiNote("Can't allocate eval cache memory: %d bytes", int(kEvalCacheEntries * sizeof(EvalCacheEntry)));
        return false;
    }
    evalCache.count = kEvalCacheEntries;
    return true;
}

namespace {

// With 16384 entries, keys that agree in their low 14 bits share a slot: low word 0x12345 & 0x3FFF
// gives entry 0x2345.
EvalCacheEntry& slotOf(const EvalCache& cache, const PlyRecord& record) {
    return cache.entries[uint32_t(record.key) & (cache.count - 1)];
}

}  // namespace

const EvalCacheEntry* evalCacheProbe(const EvalCache& cache, const PlyRecord& record) {
    const EvalCacheEntry& entry = slotOf(cache, record);
    return entry.key == record.key ? &entry : nullptr;
}

void evalCachePrefetch(const EvalCache& cache, const PlyRecord& record) { __builtin_prefetch(&slotOf(cache, record)); }

// Overwrites whatever the slot held. evaluate() reports a hit as kEvalPlain, so scores of another
// kind must not be stored.
void evalCacheStore(EvalCache& cache, const PlyRecord& record, int32_t score) {
    EvalCacheEntry& entry = slotOf(cache, record);
    entry.key = record.key;
    entry.score = int16_t(score);
}

void evalCacheClear(EvalCache& cache) {
    if (cache.entries) std::memset(cache.entries, 0, cache.count * sizeof(EvalCacheEntry));
}
