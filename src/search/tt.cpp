#include "search/tt.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/output.h"
#include "search/worker.h"
#include "search/search.h"

namespace {

// TranspositionTable: the one table of the engine, shared by every search
// worker. The raw block, its 64-byte-aligned base, the entry count (a power
// of two), the bucket mask and the current generation. Only the engine
// thread allocates, clears or ages it, and never while a search runs.
struct TranspositionTable {
    void* block;
    TTEntry* base;
    uint32_t entries;
    uint32_t mask;
    uint8_t age;
};

TranspositionTable table;

uint32_t keyHigh(const PlyRecord* record) { return uint32_t(record->key >> 32); }

TTEntry* bucketOf(const PlyRecord* record) { return table.base + (uint32_t(record->key) & table.mask); }

TTEntry* victimOf(TTEntry* bucket) {
    TTEntry* victim = bucket;
    int32_t worst = INT32_MIN;
    for (int i = 0; i < 4; i++) {
        int32_t value = ((table.age - bucket[i].age) & 255) * 256 - bucket[i].depthPlusOne + 1;
        if (value > worst) {
            worst = value;
            victim = &bucket[i];
        }
    }
    return victim;
}

void writeMove(TTEntry* entry, Move move) {
    entry->move[0] = uint8_t(move);
    entry->move[1] = uint8_t(move >> 8);
    entry->move[2] = uint8_t(move >> 16);
}

void store(SearchWorker& worker, const PlyRecord* record, Move move, int32_t score, int bound, int ply) {
    if (!table.base) return;
    score = scoreToTable(score, ply);
    if (score > 32767) score = 32767;
    if (score < -32767) score = -32767;
    int depth = worker.ttStoreEnabled ? record->depth : -1;

    TTEntry* bucket = bucketOf(record);
    TTEntry* slot = nullptr;
    for (int i = 0; i < 4 && !slot; i++)
        if (bucket[i].check == keyHigh(record)) slot = &bucket[i];

    if (slot && depth == -1) {
        if (ttMove(*slot) == 0) writeMove(slot, move);
        slot->age = table.age;
        return;
    }
    bool sameKey = slot != nullptr;
    if (!sameKey) slot = victimOf(bucket);

    slot->score = int16_t(score);
    if (slot->age != table.age) worker.stats.ttNewEntries++;
    if (move != 0)
        writeMove(slot, move);
    else if (!sameKey)
        writeMove(slot, 0);
    slot->age = table.age;
    slot->flags = uint8_t((sameKey ? slot->flags & 0xC0 : 0) | bound);
    if (!sameKey) slot->reserved = 0;
    slot->check = keyHigh(record);
    slot->depthPlusOne = uint8_t(depth + 1);
}

}  // namespace

uint32_t ttEntriesFor(int32_t megabytes) {
    uint64_t bytes = (megabytes >= 1 && megabytes <= 1024) ? uint64_t(megabytes) * 1048576 : 33554432;
    uint32_t entries = 1;
    while (uint64_t(entries) * 2 * 16 <= bytes) entries *= 2;
    return entries;
}

void ttFree() {
    std::free(table.block);
    table.block = nullptr;
    table.base = nullptr;
    table.entries = 0;
    table.mask = 0;
}

int ttAllocateMegabytes(int32_t megabytes) {
    ttFree();
    uint32_t entries = ttEntriesFor(megabytes);
    size_t bytes = size_t(entries) * sizeof(TTEntry);
    guiDebug("%d Kbytes main hash memory (%d entries)", int(bytes / 1024), int(entries));
    void* block = std::malloc(bytes + 4 * sizeof(TTEntry));
    if (!block) {
        guiDebug("Can't allocate hash memory: %d bytes", int(bytes));
        return 0;
    }
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(block) + 63) & ~uintptr_t(63);
    table.block = block;
    table.base = reinterpret_cast<TTEntry*>(aligned);
    table.entries = entries;
    table.mask = entries - 4;
    std::memset(table.base, 0, bytes);
    return 1;
}

void ttClear() {
    if (table.base) std::memset(table.base, 0, size_t(table.entries) * sizeof(TTEntry));
}

void ttNewSearch() { table.age = uint8_t(table.age + 1); }

TTEntry* ttProbe(SearchWorker& worker, const PlyRecord* record) {
    if (!table.base) return nullptr;
    TTEntry* bucket = bucketOf(record);
    for (int i = 0; i < 4; i++) {
        if (bucket[i].check == keyHigh(record)) {
            worker.stats.ttHits++;
            return &bucket[i];
        }
    }
    return nullptr;
}

void ttStore(SearchWorker& worker, const PlyRecord* record, Move move, int32_t score, int32_t alpha, int32_t beta,
             int ply) {
    int bound = score >= beta ? kBoundLower : score > alpha ? kBoundExact : kBoundUpper;
    store(worker, record, move, score, bound, ply);
}

void ttStoreBound(SearchWorker& worker, const PlyRecord* record, Move move, int32_t score, int bound, int ply) {
    store(worker, record, move, score, bound, ply);
}

uint32_t ttEntryCount() { return table.entries; }

int ttHashFull(uint32_t newEntries) {
    if (table.entries == 0) return 0;
    return int(float(newEntries) * 1000.0f / float(table.entries));
}
