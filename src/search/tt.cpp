#include "search/tt.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/mman.h>

#include "base/output.h"
#include "search/worker.h"
#include "search/search.h"

namespace {

// TTSlot: an entry as the table holds it, in the two words of TTEntry's
// layout (bytes 0-7 and 8-15), each read and written whole.
struct TTSlot {
    std::atomic<uint64_t> checkWord;
    std::atomic<uint64_t> dataWord;
};
static_assert(sizeof(TTSlot) == sizeof(TTEntry), "a slot holds one entry");

// TranspositionTable: the one table of the engine, shared by every search
// worker. Its slots (aligned to huge pages, so each bucket is one cache
// line), the entry count (a power of two), the bucket mask and the current
// generation. Only the engine thread allocates, clears or ages it, and never
// while a search runs.
struct TranspositionTable {
    TTSlot* base;
    uint32_t entries;
    uint32_t mask;
    uint8_t age;
};

TranspositionTable table;

constexpr size_t kHugePageBytes = 2 * 1024 * 1024;  // the table is allocated in whole pages of this size

uint32_t keyHigh(const PlyRecord* record) { return uint32_t(record->key >> 32); }

uint32_t foldData(uint64_t data) { return uint32_t(data) ^ uint32_t(data >> 32); }

TTSlot* bucketOfKey(uint64_t key) { return table.base + (uint32_t(key) & table.mask); }
TTSlot* bucketOf(const PlyRecord* record) { return bucketOfKey(record->key); }

// The entry a slot holds, checked as one unit (see TTEntry).
TTEntry readSlot(const TTSlot& slot) {
    uint64_t data = slot.dataWord.load(std::memory_order_relaxed);
    uint64_t check = slot.checkWord.load(std::memory_order_relaxed);
    check ^= foldData(data);
    TTEntry entry;
    std::memcpy(&entry, &check, sizeof check);
    std::memcpy(reinterpret_cast<char*>(&entry) + sizeof check, &data, sizeof data);
    return entry;
}

void writeSlot(TTSlot& slot, const TTEntry& entry) {
    uint64_t check, data;
    std::memcpy(&check, &entry, sizeof check);
    std::memcpy(&data, reinterpret_cast<const char*>(&entry) + sizeof check, sizeof data);
    slot.dataWord.store(data, std::memory_order_relaxed);
    slot.checkWord.store(check ^ foldData(data), std::memory_order_relaxed);
}

int victimOf(const TTEntry* bucket) {
    int victim = 0;
    int32_t worst = INT32_MIN;
    for (int i = 0; i < 4; i++) {
        int32_t value = ((table.age - bucket[i].age) & 255) * 256 - bucket[i].depthPlusOne + 1;
        if (value > worst) {
            worst = value;
            victim = i;
        }
    }
    return victim;
}

void writeMove(TTEntry* entry, Move move) {
    entry->move[0] = uint8_t(move);
    entry->move[1] = uint8_t(move >> 8);
    entry->move[2] = uint8_t(move >> 16);
}

// Stored scores stay within the 16-bit entry's range, the same on both sides.
constexpr int32_t kTableScoreLimit = std::numeric_limits<int16_t>::max();

void store(SearchWorker& worker, const PlyRecord* record, int depth, Move move, int32_t score, int bound, int ply) {
    if (!table.base) return;
    score = scoreToTable(score, ply);
    score = std::clamp(score, -kTableScoreLimit, kTableScoreLimit);
    if (!worker.ttStoreEnabled) depth = kHintDepth;

    TTSlot* slots = bucketOf(record);
    TTEntry bucket[4];
    for (int i = 0; i < 4; i++) bucket[i] = readSlot(slots[i]);
    int found = -1;
    for (int i = 0; i < 4 && found < 0; i++)
        if (bucket[i].check == keyHigh(record)) found = i;

    if (found >= 0 && depth == kHintDepth) {
        TTEntry* slot = &bucket[found];
        if (ttMove(*slot) == 0) writeMove(slot, move);
        slot->age = table.age;
        writeSlot(slots[found], *slot);
        return;
    }
    bool sameKey = found >= 0;
    int index = sameKey ? found : victimOf(bucket);
    TTEntry* slot = &bucket[index];

    slot->score = int16_t(score);
    if (slot->age != table.age) worker.stats.ttNewEntries++;
    if (move != 0)
        writeMove(slot, move);
    else if (!sameKey)
        writeMove(slot, 0);
    slot->age = table.age;
    slot->flags = uint8_t((sameKey ? slot->flags & kKeptFlagBits : 0) | bound);
    if (!sameKey) slot->reserved = 0;
    slot->check = keyHigh(record);
    slot->depthPlusOne = uint8_t(depth + 1);
    writeSlot(slots[index], *slot);
}

// The worker's copy of a probe's entry: one per ply of the stack, and one
// for records outside it.
TTEntry& probeCopy(SearchWorker& worker, const PlyRecord* record) {
    ptrdiff_t ply = record - worker.pos.ply;
    return worker.ttCopies[ply >= 0 && ply < kMaxPly ? ply : kMaxPly];
}

}  // namespace

uint32_t ttEntriesFor(int32_t megabytes) {
    uint64_t bytes = (megabytes >= 1 && megabytes <= 1024) ? uint64_t(megabytes) * 1048576 : 33554432;
    uint32_t entries = 1;
    while (uint64_t(entries) * 2 * 16 <= bytes) entries *= 2;
    return entries;
}

void ttFree() {
    std::free(table.base);
    table.base = nullptr;
    table.entries = 0;
    table.mask = 0;
}

int ttAllocateMegabytes(int32_t megabytes) {
    ttFree();
    uint32_t entries = ttEntriesFor(megabytes);
    size_t bytes = size_t(entries) * sizeof(TTSlot);
    guiDebug("%d Kbytes main hash memory (%d entries)", int(bytes / 1024), int(entries));
    // Whole huge pages: a probe then seldom misses the page-table cache.
    size_t pages = (bytes + kHugePageBytes - 1) / kHugePageBytes;
    void* block = std::aligned_alloc(kHugePageBytes, pages * kHugePageBytes);
    if (!block) {
        guiNote("Can't allocate hash memory: %d bytes", int(bytes));
        return 0;
    }
    madvise(block, pages * kHugePageBytes, MADV_HUGEPAGE);  // a hint: without huge pages, small ones serve
    table.base = static_cast<TTSlot*>(block);
    table.entries = entries;
    table.mask = entries - 4;
    std::memset(static_cast<void*>(table.base), 0, bytes);
    return 1;
}

void ttClear() {
    if (table.base) std::memset(static_cast<void*>(table.base), 0, size_t(table.entries) * sizeof(TTSlot));
}

void ttNewSearch() { table.age = uint8_t(table.age + 1); }

const TTEntry* ttProbe(SearchWorker& worker, const PlyRecord* record) {
    if (!table.base) return nullptr;
    const TTSlot* bucket = bucketOf(record);
    for (int i = 0; i < 4; i++) {
        TTEntry entry = readSlot(bucket[i]);
        if (entry.check == keyHigh(record)) {
            worker.stats.ttHits++;
            TTEntry& copy = probeCopy(worker, record);
            copy = entry;
            return &copy;
        }
    }
    return nullptr;
}

// Both are harmless without a table.
void ttPrefetchKey(uint64_t key) { __builtin_prefetch(bucketOfKey(key)); }
void ttPrefetch(const PlyRecord* record) { ttPrefetchKey(record->key); }

void ttStore(SearchWorker& worker, const PlyRecord* record, int depth, Move move, int32_t score, int32_t alpha,
             int32_t beta, int ply) {
    int bound = score >= beta ? kBoundLower : score > alpha ? kBoundExact : kBoundUpper;
    store(worker, record, depth, move, score, bound, ply);
}

void ttStoreBound(SearchWorker& worker, const PlyRecord* record, int depth, Move move, int32_t score, int bound,
                  int ply) {
    store(worker, record, depth, move, score, bound, ply);
}

uint32_t ttEntryCount() { return table.entries; }

int ttHashFull(uint32_t newEntries) {
    if (table.entries == 0) return 0;
    return int(float(newEntries) * 1000.0f / float(table.entries));
}
