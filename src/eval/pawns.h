#pragma once

#include <cstdint>

#include "board/position.h"

// PawnSide: one colour's part of a pawn-structure entry.
//
//   candidates     candidate passed pawns
//   passed         passed pawns, only the most advanced one of each file
//   pawnAttacks    squares the colour's pawns attack
//   shelter        king shelter for a king of this colour on file a ... h (a penalty or 0)
//   midPawns       middlegame pawn-structure score
//   endPawns       endgame pawn-structure score
//   pawnFiles      the files holding a pawn of the colour: bit f for file f
//   passedFiles    the files holding a passed pawn of the colour, the same way
//   centreAttacks  squares of the colour's centre region (black c2-f5, white c4-f7) its pawns attack
//   rearSpace      free squares behind the colour's pawns, -8 ... 48
struct PawnSide {
    Bitboard candidates;
    Bitboard passed;
    Bitboard pawnAttacks;
    int16_t shelter[8];
    int16_t midPawns;
    int16_t endPawns;
    uint8_t pawnFiles;
    uint8_t passedFiles;
    uint8_t centreAttacks;
    int8_t rearSpace;
};

// PawnHashEntry: the pawn structure of one pawn key, 128 bytes.
//
//   key           the pawnKey the entry was computed for
//   side          by colour, black first
//   centralPawns  pawns of both colours on c3-f6
//   filled        1 once computed: a cleared entry matches no key, not even
//                 the key 0 of a position without pawns
struct alignas(64) PawnHashEntry {
    uint64_t key;
    PawnSide side[2];
    uint8_t centralPawns;
    uint8_t filled;
};
static_assert(sizeof(PawnHashEntry) == 128, "a pawn hash entry takes 128 bytes");

// PawnHashTable: a table of pawn entries, one per search worker, indexed by
// the low key word AND mask; the length is a power of two.
struct PawnHashTable {
    PawnHashEntry* entries;
    uint32_t mask;
};

struct EvalWorker;

// Masks of the pawn structure, built once at start-up by initPawnMasks after
// the evaluation tables and shared by every worker.
extern Bitboard fileMask[8];
extern Bitboard adjacentFilesMask[8];
extern Bitboard frontFileSpan[2][64];  // [colour][square]: own file, strictly ahead
extern Bitboard passageSpan[2][64];    // adjacent files, strictly ahead

void initPawnMasks();

// Sizes, allocates and clears the table for a request of `bytes`, with the
// debug lines. Returns 1 on success, 0 when even the fallback table cannot be
// had. May be called again to replace the table.
int allocatePawnHash(PawnHashTable& table, int64_t bytes);

// Sets every entry to zero (the UCI clear-hash request).
void clearPawnHash(PawnHashTable& table);

// Starts loading the entry of the record's pawn key (both its cache lines),
// for a lookup that comes soon.
void pawnHashPrefetch(const PawnHashTable& table, const PlyRecord& record);

// The entry of the record's pawn key in the worker's table, found or computed in place.
const PawnHashEntry& evaluatePawns(EvalWorker& eval, const Position& pos, const PlyRecord& record);

// Every square but those of the a file, or of the h file.
constexpr Bitboard kNotFileA = 0xFEFEFEFEFEFEFEFEull, kNotFileH = 0x7F7F7F7F7F7F7F7Full;

// Squares the pawns of `colour` in `pawns` attack.
inline Bitboard pawnAttackSet(Bitboard pawns, int colour) {
    if (colour == kWhite) return ((pawns << 7) & kNotFileH) | ((pawns << 9) & kNotFileA);
    return ((pawns >> 9) & kNotFileH) | ((pawns >> 7) & kNotFileA);
}
