/*
 * Checks the precomputed attack tables and the lookups built on them against square sets worked
 * out by hand, a slow ray walk and pinned constants. Each test first calls testPosition(), or
 * setUp() which goes through it, because that call builds the tables. The slider lookups are
 * covered twice, over all mask subsets and then over random boards. The last test alone puts
 * pieces on the board; the others read tables or pass an occupancy of their own.
 */
#include <gtest/gtest.h>

#include <bit>

#include <random>

#include "board/attacks.h"
#include "board_helpers.h"

namespace {

// The one is widened to 64 bits before the shift, since an int could not reach squares from 32 up.
// A repeated square changes nothing and an empty list gives 0.
Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int s : list) b |= Bitboard(1) << s;
    return b;
}

TEST(Attacks, RookAndBishopEdgeCases) {
    testPosition();
    EXPECT_EQ(std::popcount(rookAttacks(A1, 0)), 14);
    // a1 is bit 0 and a rank takes eight bits, so the first constant is the a-file and 0xFF the
    // first rank; the rook's own square lies on both and is not attacked.
    EXPECT_EQ(rookAttacks(A1, 0), (0x0101010101010101ULL | 0xFFULL) & ~SquareBit[A1]);
    // A ray includes the first occupied square and stops there: a4 and d1 are in the set, a5 and
    // e1 are not. The lookup is given no colours, so a blocker of either side counts as attacked.
    EXPECT_EQ(rookAttacks(A1, squares({A4, D1})), squares({A2, A3, A4, B1, C1, D1}));
    EXPECT_EQ(std::popcount(bishopAttacks(D4, 0)), 13);
    EXPECT_EQ(bishopAttacks(D4, SquareBit[H8]), bishopAttacks(D4, 0));
    EXPECT_EQ(queenAttacks(D4, 0), rookAttacks(D4, 0) | bishopAttacks(D4, 0));
    EXPECT_EQ(RookRays[E4], rookAttacks(E4, 0));
    EXPECT_EQ(BishopRays[E4], bishopAttacks(E4, 0));
}

// Every occupancy subset of every mask gives the ray-walked attack set: the
// multipliers separate all subsets with the fixed shifts.
TEST(Attacks, MagicLookupMatchesRayWalkForEverySubset) {
    testPosition();
    for (int square = 0; square < 64; ++square) {
        for (bool bishop : {false, true}) {
            const Bitboard mask = bishop ? BishopMask[square] : RookMask[square];
            // A mask of n squares has 2^n subsets, and i numbers them: the rook on a1 has 12 mask
            // squares, hence 4096 rounds.
            for (uint32_t i = 0; i < (1u << std::popcount(mask)); ++i) {
                const Bitboard occupied = maskSubset(mask, i);
                const Bitboard expected = slowSliderAttacks(square, occupied, bishop);
                ASSERT_EQ(bishop ? bishopAttacks(square, occupied) : rookAttacks(square, occupied), expected)
                    << "square " << square << (bishop ? " bishop" : " rook") << " subset " << i;
            }
        }
    }
}

TEST(Attacks, OccupiedEdgeSquaresNeverChangeTheResult) {
    testPosition();
    std::mt19937_64 random(7);
    for (int n = 0; n < 20000; ++n) {
        const int square = int(random() % 64);
        // The AND of two random words fills each square with a chance of one in four, about 16 in
        // all. Unlike the subsets above, these boards also occupy edge squares, the slider's own
        // square and squares off its lines.
        const Bitboard occupied = random() & random();
        EXPECT_EQ(rookAttacks(square, occupied), slowSliderAttacks(square, occupied, false));
        EXPECT_EQ(bishopAttacks(square, occupied), slowSliderAttacks(square, occupied, true));
    }
}

TEST(Attacks, FixedMultiplierRowsAndRegionLayout) {
    testPosition();
    struct Row {
        const uint32_t (*table)[2];
        int square;
        uint32_t low, high;
    };
    const Row rows[] = {
        {RookMagic, A1, 0xC88002C0, 0xD7445CDE},   {RookMagic, B1, 0xF2001722, 0xD0A505C1},
        {RookMagic, D4, 0xD116DA06, 0x1DC012A9},   {RookMagic, H8, 0x35370479, 0x5AC08A47},
        {BishopMagic, A1, 0xC6A22981, 0x54142844}, {BishopMagic, B1, 0xEA25C19E, 0x710358A6},
        {BishopMagic, D4, 0x3064080B, 0x0880A440}, {BishopMagic, H8, 0xA4BEBBDC, 0xDC01F6DC},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.table[row.square][0], row.low) << row.square;
        EXPECT_EQ(row.table[row.square][1], row.high) << row.square;
    }
    // A shift is 32 less the number of mask squares, so it leaves just enough bits to index every
    // subset: a rook on d4 has 10 mask squares and 32 - 10 = 22.
    EXPECT_EQ(RookShift[A1], 20u);
    EXPECT_EQ(RookShift[B1], 21u);
    EXPECT_EQ(RookShift[D4], 22u);
    EXPECT_EQ(BishopShift[A1], 26u);
    EXPECT_EQ(BishopShift[D4], 23u);
    EXPECT_EQ(BishopShift[C3], 25u);
    EXPECT_EQ(BishopShift[B1], 27u);
    EXPECT_EQ(RookOffset[A1], 0u);
    EXPECT_EQ(RookOffset[B1], 4096u);
    // The region of h8 ends exactly at the table's size. A region holds 2^(32 - shift) entries,
    // which is why b1 starts at 4096, right behind the 12 bits of a1.
    EXPECT_EQ(RookOffset[H8] + (1u << (32 - RookShift[H8])), uint32_t(kRookTableSize));
    EXPECT_EQ(BishopOffset[H8] + (1u << (32 - BishopShift[H8])), uint32_t(kBishopTableSize));
}

TEST(Attacks, LeaperAndNeighbourhoodTables) {
    testPosition();
    // Between leaves out both end squares, and is 0 for squares that share no line, are neighbours
    // or are the same.
    EXPECT_EQ(Between[A1][H8], squares({B2, C3, D4, E5, F6, G7}));
    EXPECT_EQ(Between[H8][A1], Between[A1][H8]);
    EXPECT_EQ(Between[A1][B3], 0u);
    EXPECT_EQ(Between[E4][E5], 0u);
    EXPECT_EQ(Between[E4][E4], 0u);
    EXPECT_EQ(Between[E1][E8], squares({E2, E3, E4, E5, E6, E7}));
    EXPECT_EQ(PawnAttacks[kWhite][H2], SquareBit[G3]);
    EXPECT_EQ(PawnAttacks[kBlack][A7], SquareBit[B6]);
    EXPECT_EQ(PawnAttacks[kWhite][H8], 0u);
    EXPECT_EQ(PawnAttacks[kBlack][D1], 0u);
    EXPECT_EQ(std::popcount(KingZone[A1]), 6);
    EXPECT_EQ(std::popcount(KingZone[E4]), 15);
    EXPECT_EQ(KingAttacks[A1], squares({A2, B1, B2}));
    EXPECT_EQ(KingAttacks[H4], squares({G3, G4, G5, H3, H5}));
    EXPECT_EQ(KnightAttacks[A1], squares({B3, C2}));
    EXPECT_EQ(KnightAttacks[H8], squares({F7, G6}));
    EXPECT_EQ(std::popcount(KnightAttacks[D4]), 8);
    // Two knight moves can lead back to the start, so a1 belongs to its own set.
    EXPECT_TRUE(KnightReach2[A1] & SquareBit[A1]);
    EXPECT_EQ(KnightReach2[A1], KnightAttacks[A1] | KnightAttacks[B3] | KnightAttacks[C2]);
}

TEST(Attacks, BitScan) {
    testPosition();
    EXPECT_EQ(lsbIndex(squares({C1, F5})), C1);
    EXPECT_EQ(lsbIndex(SquareBit[H8]), H8);
    EXPECT_EQ(lsbIndex(Bitboard(1) << 32), 32);
}

TEST(Attacks, AttackersAndAttackTest) {
    Position& pos = setUp("4k3/8/8/3p4/2N1P3/8/1B6/R3K3 w - - 0 1");
    // The pawn on e4 is missing here because it attacks d5 and f5, not the square ahead of it.
    EXPECT_EQ(attackersOf(pos, E5), squares({C4, B2}));
    EXPECT_EQ(attackersOf(pos, E4), squares({D5}));
    EXPECT_EQ(attackersOf(pos, D2), squares({C4, E1}));
    EXPECT_EQ(attackersOf(pos, D5), squares({E4}));
    EXPECT_TRUE(isAttacked(pos, A8, kWhite));  // rook along the a-file
    EXPECT_TRUE(isAttacked(pos, H8, kWhite));  // bishop along the long diagonal
    EXPECT_TRUE(isAttacked(pos, C4, kBlack));  // pawn
    EXPECT_TRUE(isAttacked(pos, D7, kBlack));  // king
    EXPECT_FALSE(isAttacked(pos, H1, kBlack));
    // A piece does not attack the square it stands on, and no other black piece covers the pawn on
    // d5.
    EXPECT_FALSE(isAttacked(pos, D5, kBlack));
}

}  // namespace
