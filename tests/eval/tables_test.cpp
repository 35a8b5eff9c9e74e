// The constant evaluation tables after start-up: their shapes (colour
// mirrors, file symmetry, growth) here, their values through the golden
// evaluation of a position set, so that a changed table entry shows as a
// changed score instead of being copied into the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "eval/endgame.h"
#include "eval/tables.h"
#include "helpers.h"

namespace {

int mirrorRank(int square) { return square ^ 56; }
int mirrorFile(int square) { return square ^ 7; }

// Regenerate after an intended change of the evaluation:
//   build/quillon-eval < tests/data/eval-positions.fen  (scores in the first column)
// and write each position followed by " ; " and its score.
TEST(EvalTables, GoldenEvaluationOfThePositionSet) {
    std::ifstream in(QUILLON_TEST_DATA "/eval-golden.txt");
    ASSERT_TRUE(in) << "tests/data/eval-golden.txt is missing";
    int positions = 0, differences = 0;
    for (std::string line; std::getline(in, line);) {
        size_t split = line.find(" ; ");
        if (split == std::string::npos) continue;
        std::string fen = line.substr(0, split);
        int32_t expected = std::atoi(line.c_str() + split + 3);
        int32_t score = evalFen(fen.c_str());
        positions++;
        if (score != expected && ++differences <= 5)
            ADD_FAILURE() << fen << " scores " << score << ", golden " << expected;
    }
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(positions, 3000) << "the golden file holds the whole position set";
}

TEST(EvalTables, PieceSquareValuesMirrorBetweenTheColours) {
    for (int type = 0; type < 6; ++type)
        for (int s = 0; s < 64; ++s)
            EXPECT_EQ(pieceSquare[pieceCode(type, kWhite)][mirrorRank(s)], pieceSquare[pieceCode(type, kBlack)][s])
                << "type " << type << " square " << s;
}

TEST(EvalTables, KnightsAndEndgameKingsWantTheCentre) {
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(pieceSquare[kWhiteKnight][s], pieceSquare[kWhiteKnight][mirrorFile(s)]) << s;
        EXPECT_EQ(kingEndgame[s], kingEndgame[mirrorFile(s)]) << s;
        EXPECT_EQ(kingEndgame[s], kingEndgame[mirrorRank(s)]) << s;
    }
    EXPECT_GT(pieceSquare[kWhiteKnight][D5], pieceSquare[kWhiteKnight][B5]);
    EXPECT_GT(pieceSquare[kWhiteKnight][B5], pieceSquare[kWhiteKnight][A5]);
    EXPECT_GT(kingEndgame[E4], kingEndgame[B2]);
    EXPECT_GT(kingEndgame[B2], kingEndgame[A1]);
}

template <size_t N>
void expectNonDecreasing(const int32_t (&table)[N], const char* name) {
    for (size_t i = 1; i < N; ++i) EXPECT_LE(table[i - 1], table[i]) << name << " at " << i;
    EXPECT_LT(table[0], table[N - 1]) << name;
}

TEST(EvalTables, MobilityGrowsWithTheSquaresReached) {
    expectNonDecreasing(knightMobility, "knight");
    expectNonDecreasing(bishopMobility, "bishop");
    expectNonDecreasing(rookMobility, "rook");
    expectNonDecreasing(queenMobility, "queen");
    expectNonDecreasing(kingAttackScale, "king attack scale");
}

TEST(EvalTables, PassersGainNearerPromotionAndMirrorBetweenTheColours) {
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(passedRank[kWhite][r], passedRank[kBlack][7 - r]) << r;
        EXPECT_EQ(passerKingWeight[kWhite][r], passerKingWeight[kBlack][7 - r]) << r;
    }
    // White's pawns stand on rank indexes 1 to 6 and promote beyond 6.
    for (int r = 2; r <= 6; ++r) EXPECT_GT(passedRank[kWhite][r], passedRank[kWhite][r - 1]) << r;
    for (int r = 2; r <= 6; ++r) EXPECT_GE(passerKingWeight[kWhite][r], passerKingWeight[kWhite][r - 1]) << r;
}

TEST(EvalTables, DistanceIsTheKingsMoveCount) {
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
            EXPECT_EQ(distance[a][b], std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rankOf(a) - rankOf(b))));
}

TEST(EvalTables, OutpostsAndBishopMasksMirrorBetweenTheColours) {
    int outposts = 0;
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(outpostTable[kWhite][mirrorRank(s)], outpostTable[kBlack][s]) << s;
        EXPECT_EQ(outpostTable[kWhite][s], outpostTable[kWhite][mirrorFile(s)]) << s;
        EXPECT_GE(outpostTable[kWhite][s], 0) << s;
        if (outpostTable[kWhite][s]) {
            outposts++;
            EXPECT_TRUE(outpostRegion[kWhite] & squareBit(s)) << "an outpost outside the region: " << s;
        }
        auto mirrored = [](Bitboard set) {
            Bitboard out = 0;
            for (; set; set &= set - 1) out |= squareBit(mirrorRank(__builtin_ctzll(set)));
            return out;
        };
        EXPECT_EQ(trappedBishopMask[kBlack][mirrorRank(s)], mirrored(trappedBishopMask[kWhite][s])) << s;
        EXPECT_EQ(blockedBishopMask[kBlack][mirrorRank(s)], mirrored(blockedBishopMask[kWhite][s])) << s;
    }
    EXPECT_GT(outposts, 0);
    // A bishop is trapped by pawns beside it, never by pawns far away.
    for (int s = 0; s < 64; ++s)
        for (Bitboard set = trappedBishopMask[kWhite][s]; set; set &= set - 1)
            EXPECT_LE(distance[s][__builtin_ctzll(set)], 2) << s;
    EXPECT_TRUE(isDarkSquare(A1));
    EXPECT_FALSE(isDarkSquare(A8));
}

}  // namespace
