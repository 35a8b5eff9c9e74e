// The constant evaluation tables after start-up.

#include <gtest/gtest.h>

#include "eval/endgame.h"
#include "eval/tables.h"
#include "helpers.h"

namespace {

TEST(EvalTables, PieceSquareValuesMirrorForWhite) {
    struct Case {
        int code, square, value;
    } cases[] = {
        {kWhitePawn, D2, -10},  {kBlackPawn, D7, -10},   {kWhiteKing, G1, 10},  {kBlackKing, G8, 10},
        {kWhiteKnight, A1, -30}, {kWhiteKnight, D5, 12}, {kBlackKnight, D4, 12}, {kBlackKnight, H1, -18},
        {kWhiteBishop, B2, 7},  {kWhiteBishop, E1, -12}, {kWhiteQueen, A4, -9}, {kBlackRook, H8, -4},
        {kWhitePawn, E4, 10},   {kBlackPawn, E5, 10},    {kWhiteKing, D1, -15}, {kWhiteKing, A8, -20},
    };
    for (const Case& c : cases) EXPECT_EQ(pieceSquare[c.code][c.square], c.value) << c.code << " on " << c.square;
}

TEST(EvalTables, KnightAndKingCentralisation) {
    const int32_t knightRelativeRank0[8] = {-18, -12, -6, 0, 0, -6, -12, -18};
    const int32_t knightRelativeRank7[8] = {-30, -24, -18, -12, -12, -18, -24, -30};
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(pieceSquare[kBlackKnight][f], knightRelativeRank0[f]);
        EXPECT_EQ(pieceSquare[kBlackKnight][56 + f], knightRelativeRank7[f]);
    }
    EXPECT_EQ(kingEndgame[A1], -24);
    EXPECT_EQ(kingEndgame[H8], -24);
    EXPECT_EQ(kingEndgame[E4], 12);
    EXPECT_EQ(kingEndgame[D5], 12);
    EXPECT_EQ(kingEndgame[B2], -12);
}

TEST(EvalTables, MobilityPassersDistances) {
    const int32_t queen[29] = {-224, -207, -190, -172, -155, -138, -120, -103, -86, -69, -51, -34, -17, 0, 17,
                               34,   51,   69,   86,   103,  120,  138,  155,  172, 190, 207, 224, 241, 259};
    for (int i = 0; i < 29; ++i) EXPECT_EQ(queenMobility[i], queen[i]) << i;
    EXPECT_EQ(knightMobility[8], 197);
    EXPECT_EQ(bishopMobility[0], -400);
    EXPECT_EQ(rookMobility[14], 151);
    const int32_t passedBlack[8] = {0, 45, 34, 19, 12, 9, 6, 0};
    const int32_t kingWeightBlack[8] = {32, 26, 20, 14, 8, 4, 0, 0};
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(passedRank[kBlack][r], passedBlack[r]);
        EXPECT_EQ(passedRank[kWhite][r], passedBlack[7 - r]);
        EXPECT_EQ(passerKingWeight[kBlack][r], kingWeightBlack[r]);
        EXPECT_EQ(passerKingWeight[kWhite][r], kingWeightBlack[7 - r]);
    }
    EXPECT_EQ(distance[A1][H8], 7);
    EXPECT_EQ(distance[E4][F6], 2);
    EXPECT_EQ(kingAttackScale[4], 560);
    EXPECT_EQ(kingAttackScale[15], 640);
}

TEST(EvalTables, OutpostsAndBishopMasks) {
    EXPECT_EQ(outpostTable[kWhite][E5], 7);
    EXPECT_EQ(outpostTable[kWhite][C7], 3);
    EXPECT_EQ(outpostTable[kBlack][D4], 7);
    EXPECT_EQ(outpostTable[kWhite][E3], 0);
    EXPECT_EQ(outpostRegion[kWhite], 0x003C3C3C3C000000ull);
    EXPECT_EQ(outpostRegion[kBlack], 0x0000003C3C3C3C00ull);
    EXPECT_EQ(trappedBishopMask[kWhite][A7], squareBit(B6) | squareBit(C7));
    EXPECT_EQ(trappedBishopMask[kBlack][H2], squareBit(G3) | squareBit(F2));
    EXPECT_EQ(blockedBishopMask[kBlack][C8], squareBit(B7) | squareBit(D7));
    EXPECT_EQ(blockedBishopMask[kBlack][H8], squareBit(G7));
    EXPECT_EQ(blockedBishopMask[kWhite][E1], 0u);
    EXPECT_TRUE(isDarkSquare(A1));
    EXPECT_FALSE(isDarkSquare(A8));
}

}  // namespace
