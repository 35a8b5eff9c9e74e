#pragma once

#include <bit>
#include <cstdint>

#include "board/geometry.h"
#include "board/position.h"

// Square tables and attack queries. Shared: built once by initAttackTables at
// start-up, before any search thread exists, and read-only afterwards, so every
// search worker reads them without a lock.
//
//   SquareBit                  the single square
//   KingAttacks, KnightAttacks leaper targets
//   PawnAttacks[colour][sq]    squares a pawn of that colour on sq attacks
//   Between[a][b]              squares strictly between a and b on a line, else empty
//   KingZone                   square and king neighbours, widened one rank up and down
//   KnightReach2               squares reached in one or two knight jumps (itself included)
//   RookMask, BishopMask       relevant occupancy of the slider lookup
//   RookShift, BishopShift     32 - squares in the mask
//   RookMagic, BishopMagic     multipliers (low half, high half), constants of magics.cpp
//   RookOffset, BishopOffset   first entry of the square's region in the attack table
//   RookTable, BishopTable     slider attack sets, one region of 2^k entries per square
//   RookRays, BishopRays       slider attack sets on the empty board

constexpr int kRookTableSize = 102400;
constexpr int kBishopTableSize = 5248;

extern Bitboard SquareBit[64];
extern Bitboard KingAttacks[64];
extern Bitboard KnightAttacks[64];
extern Bitboard PawnAttacks[2][64];
extern Bitboard Between[64][64];
extern Bitboard KingZone[64];
extern Bitboard KnightReach2[64];
extern Bitboard RookMask[64];
extern Bitboard BishopMask[64];
extern uint32_t RookShift[64];
extern uint32_t BishopShift[64];
extern const uint32_t RookMagic[64][2];
extern const uint32_t BishopMagic[64][2];
extern uint32_t RookOffset[64];
extern uint32_t BishopOffset[64];
extern Bitboard RookTable[kRookTableSize];
extern Bitboard BishopTable[kBishopTableSize];
extern Bitboard RookRays[64];
extern Bitboard BishopRays[64];

// Builds every table above; once at start-up, before the hash keys.
void initAttackTables();

// Masks, offsets, both slider tables and the empty-board rays.
void initSliderTables();

// Where in its square's region a slider's attack set of the occupancy lies:
// the occupancy's bits under the mask gathered in order, where the processor
// gathers bits in one fast instruction (BMI2's PEXT, slow on the first two
// Zen generations), else the magic index of the masked occupancy.
#if defined(__BMI2__) && !defined(__znver1__) && !defined(__znver2__)
#include <immintrin.h>

inline uint32_t sliderIndex(Bitboard occupied, Bitboard mask, const uint32_t*, uint32_t) {
    return uint32_t(_pext_u64(occupied, mask));
}
#else
inline uint32_t sliderIndex(Bitboard occupied, Bitboard mask, const uint32_t* magic, uint32_t shift) {
    return magicIndex(occupied & mask, magic, shift);
}
#endif

inline Bitboard rookAttacks(int square, Bitboard occupied) {
    return RookTable[RookOffset[square] + sliderIndex(occupied, RookMask[square], RookMagic[square], RookShift[square])];
}

inline Bitboard bishopAttacks(int square, Bitboard occupied) {
    return BishopTable[BishopOffset[square] +
                       sliderIndex(occupied, BishopMask[square], BishopMagic[square], BishopShift[square])];
}

inline Bitboard queenAttacks(int square, Bitboard occupied) {
    return rookAttacks(square, occupied) | bishopAttacks(square, occupied);
}

// Square of the lowest set bit; b must not be empty.
inline int lsbIndex(Bitboard b) { return std::countr_zero(b); }


// Pieces of both colours attacking the square with the current occupancy.
inline Bitboard attackersOf(const Position& pos, int square) {
    const Bitboard* p = pos.pieces;
    Bitboard occupied = p[kOccupied];
    return (rookAttacks(square, occupied) & (p[kBlackQueen] | p[kWhiteQueen] | p[kBlackRook] | p[kWhiteRook])) |
           (bishopAttacks(square, occupied) & (p[kBlackQueen] | p[kWhiteQueen] | p[kBlackBishop] | p[kWhiteBishop])) |
           (KnightAttacks[square] & (p[kBlackKnight] | p[kWhiteKnight])) |
           (KingAttacks[square] & (p[kBlackKing] | p[kWhiteKing])) |
           (PawnAttacks[kWhite][square] & p[kBlackPawn]) | (PawnAttacks[kBlack][square] & p[kWhitePawn]);
}

// True when a piece of the colour attacks the square with the given occupancy.
// The leapers are tested first; a slider attack set is looked up only when a
// slider of that kind stands on one of the square's lines.
inline bool isAttackedWith(const Position& pos, int square, int colour, Bitboard occupied) {
    const Bitboard* p = pos.pieces;
    if ((KnightAttacks[square] & p[kBlackKnight | colour]) || (KingAttacks[square] & p[kBlackKing | colour]) ||
        (PawnAttacks[colour ^ 1][square] & p[kBlackPawn | colour]))
        return true;
    const Bitboard straight = (p[kBlackQueen | colour] | p[kBlackRook | colour]) & RookRays[square];
    const Bitboard diagonal = (p[kBlackQueen | colour] | p[kBlackBishop | colour]) & BishopRays[square];
    return (straight && (rookAttacks(square, occupied) & straight)) ||
           (diagonal && (bishopAttacks(square, occupied) & diagonal));
}

// True when a piece of the colour attacks the square with the current occupancy.
inline bool isAttacked(const Position& pos, int square, int colour) {
    return isAttackedWith(pos, square, colour, pos.pieces[kOccupied]);
}
