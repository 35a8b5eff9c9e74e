#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/tuning.h"

struct SearchWorker;

// The transposition table is the one table every search worker shares. The
// engine layer sizes it from the "Hash" setting and clears it between
// searches; the workers probe and store.
//
// TTEntry: one slot of the table, 16 bytes:
//
//   bytes  0-3   check         high 32 bits of the position key (the low bits chose the bucket)
//   bytes  4-7   reserved      0 in a newly taken entry, kept when the same key is updated
//   bytes  8-9   score         mate scores stored relative to the node (see ttStore)
//   byte  10     age           generation of the search that last wrote the entry
//   byte  11     flags         bits 0-5 bound (1 upper, 2 lower, 3 exact); bits 6-7 kept
//                              for the same key, 0 in a newly taken entry
//   byte  12     depthPlusOne  remaining depth of the stored search + 1; 0 = move hint only
//   bytes 13-15  move          low 24 bits of the best move, byte 13 lowest; 0 = none
//
// Four entries form a bucket on one 64-byte line. A store takes the entry of
// the same key, else the one written longest ago, of those the shallowest.
//
// Every worker reads and writes the table at once, so an entry lives in the
// table as two 64-bit words, each written and read whole: the check word holds
// the reserved bytes and the check XOR both halves of the data word (bytes
// 8-15). A read whose two words come from different writes gives a check no
// position has, and is a miss. A probe hands back the worker's own copy of
// the entry, taken as one unit, never the table's slot.
struct TTEntry {
    uint32_t check;
    uint32_t reserved;
    int16_t score;
    uint8_t age;
    uint8_t flags;
    uint8_t depthPlusOne;
    uint8_t move[3];
};
static_assert(sizeof(TTEntry) == 16, "a table entry takes 16 bytes");

constexpr int kBoundUpper = 1;
constexpr int kBoundLower = 2;
constexpr int kBoundExact = 3;

// TTEntry::flags: the bound's bits, and the bits a store of the same key keeps.
constexpr int kBoundBits = 0x3F;
constexpr int kKeptFlagBits = 0xC0;

inline int ttBound(const TTEntry& entry) { return entry.flags & kBoundBits; }
inline Move ttMove(const TTEntry& entry) {
    return Move(entry.move[0]) | Move(entry.move[1]) << 8 | Move(entry.move[2]) << 16;
}

// Entry count of a table of `megabytes` (values outside 1..1024 mean 32).
uint32_t ttEntriesFor(int32_t megabytes);

// (Re)creates the table with the size given in megabytes. 1 on success; 0
// leaves the engine without a table (probes find nothing, stores do nothing).
int ttAllocateMegabytes(int32_t megabytes);

// Releases the table.
void ttFree();

void ttClear();

// Advances the generation; once per search pass.
void ttNewSearch();

// The worker's copy of the entry of the record's key, or null; a hit is
// counted in the worker's statistics. The copy stays until the next probe of
// the same ply.
const TTEntry* ttProbe(SearchWorker& worker, const PlyRecord* record);

// Starts loading the bucket of the record's key, for a probe that comes soon.
void ttPrefetch(const PlyRecord* record);

// The same for the position of the key given.
void ttPrefetchKey(uint64_t key);

// Depth of a store that leaves a move hint: into the entry of its key only
// the move (if the entry has none) and the age.
constexpr int kHintDepth = -1;

// Stores the result of the record's node at `ply`, searched to `depth`
// (kHintDepth while the worker's stores keep no depth); the bound follows
// from the window.
void ttStore(SearchWorker& worker, const PlyRecord* record, int depth, Move move, int32_t score, int32_t alpha,
             int32_t beta, int ply);

// The same with the caller's bound.
void ttStoreBound(SearchWorker& worker, const PlyRecord* record, int depth, Move move, int32_t score, int bound,
                  int ply);

// Scores that count plies, between the node's view (plies from the root)
// and the table's (plies from the node); the endgame tables' wins come
// counted from the node too.
inline int32_t scoreToTable(int32_t score, int ply) {
    if (score >= kPlyCountThreshold) return score + ply - 1;
    if (score <= -kPlyCountThreshold) return score - ply + 1;
    return score;
}
inline int32_t scoreFromTable(int32_t score, int ply) {
    if (score >= kPlyCountThreshold) return score + 1 - ply;
    if (score <= -kPlyCountThreshold) return score + ply - 1;
    return score;
}

// Entries of the current table (0 without one), and the "hashfull" permille
// for the given count of newly taken entries.
uint32_t ttEntryCount();
int ttHashFull(uint32_t newEntries);
