// Pawn-structure entries and the pawn hash.

#include <gtest/gtest.h>

#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "helpers.h"

namespace {

const PawnHashEntry& pawnsOf(const char* fen) { return evaluatePawns(testEval(), testPosition(), setUp(fen)); }

TEST(PawnHash, SizesAndMessages) {
    struct Case {
        int64_t bytes;
        uint32_t entries;
        const char* message;
    } cases[] = {
        {1000000, 4096, "# 512 Kbytes pawn hash memory (4096 entries of 128 bytes)\n"},
        {200, 1, "# 0 Kbytes pawn hash memory (1 entries of 128 bytes)\n"},
        {0, 8192, "# 1024 Kbytes pawn hash memory (8192 entries of 128 bytes)\n"},
        {300000000, 8192, "# 1024 Kbytes pawn hash memory (8192 entries of 128 bytes)\n"},
        {256, 2, "# 0 Kbytes pawn hash memory (2 entries of 128 bytes)\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        int ok = allocatePawnHash(testEval().pawnHash, c.bytes);
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(output, c.message);
        EXPECT_EQ(testEval().pawnHash.mask + 1, c.entries);
        // A one-entry table still works: every key shares the slot.
        EXPECT_EQ(pawnsOf("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1").side[kWhite].midPawns, -14);
    }
    testing::internal::CaptureStdout();
    allocatePawnHash(testEval().pawnHash, 1000000);
    testing::internal::GetCapturedStdout();
}

TEST(PawnHash, StartPositionEntry) {
    const PawnHashEntry& entry = pawnsOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(entry.centralPawns, 0);
    for (int c = 0; c < 2; ++c) {
        const PawnSide& side = entry.side[c];
        EXPECT_EQ(side.midPawns, -14);
        EXPECT_EQ(side.endPawns, 38);
        EXPECT_EQ(side.rearSpace, 0);
        EXPECT_EQ(side.centreAttacks, 0);
        EXPECT_EQ(side.candidates, 0u);
        EXPECT_EQ(side.passed, 0u);
        EXPECT_EQ(side.pawnFiles, 0xFF);
        EXPECT_EQ(side.passedFiles, 0);
        for (int f = 0; f < 8; ++f) EXPECT_EQ(side.shelter[f], 0);
    }
    EXPECT_EQ(entry.side[kWhite].pawnAttacks, 0x0000000000FF0000ull);
    EXPECT_EQ(entry.side[kBlack].pawnAttacks, 0x0000FF0000000000ull);
}

TEST(PawnHash, RearSpace) {
    EXPECT_EQ(pawnsOf("4k3/8/8/8/8/4p3/PPPPPPPP/4K3 w - - 0 1").side[kWhite].rearSpace, -1);
    // No pawns of white at all: six free squares on each file.
    EXPECT_EQ(pawnsOf("4k3/pppppppp/8/8/8/8/8/4K3 w - - 0 1").side[kWhite].rearSpace, 8 * 5);
    EXPECT_EQ(pawnsOf("4k3/8/8/8/8/8/8/4K3 w - - 0 1").side[kBlack].rearSpace, 48);
}

TEST(PawnHash, StructureTerms) {
    struct Case {
        const char* fen;
        int colour;
        int mid, end;
    } cases[] = {
        // Doubled isolated e-pawns, the front one open: e2 (-25/-30) and e4 (-35/-35), plus
        // piece-square e2 -10 e4 +10 and file 5 twice; passed half ranks 3 + 6; the front pawn
        // is passed: +6 twice more.
        {"4k3/8/8/8/4P3/8/4P3/4K3 w - - 0 1", kWhite, -25 - 35 - 10 + 10 + 10 + 6, -30 - 35 + 3 + 6 + 6},
        // A duo on d4/e4 gets the phalanx bonus of each file; both are passed.
        {"4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", kWhite, 10 + 10 + 5 + 5 + 3 + 3 + 6 + 6, 3 + 3 + 6 + 6 + 6 + 6},
        // d3 is backward and open (-20/-10) behind the black e5 pawn's reach; c4 is passed.
        {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", kWhite, (5 + 6) + (5 - 20), (6 + 6) + (4 - 10)},
        {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", kBlack, 10 + 5 - 20, 6 - 15},
    };
    for (const Case& c : cases) {
        const PawnSide& side = pawnsOf(c.fen).side[c.colour];
        EXPECT_EQ(side.midPawns, c.mid) << c.fen;
        EXPECT_EQ(side.endPawns, c.end) << c.fen;
    }
}

TEST(PawnHash, PassedCandidatesAndBackwardPawns) {
    // Two white pawns on the e-file: only the front one is passed.
    EXPECT_EQ(pawnsOf("4k3/8/8/4P3/8/4P3/8/4K3 w - - 0 1").side[kWhite].passed, squareBit(E5));
    // b4 with a4 beside it and one black pawn on the passage span: a candidate.
    const PawnHashEntry& entry = pawnsOf("4k3/2p5/8/8/PP6/8/8/4K3 w - - 0 1");
    EXPECT_EQ(entry.side[kWhite].candidates, squareBit(B4));
    EXPECT_EQ(entry.side[kWhite].passed, squareBit(A4));
    // The file sets the rook terms read: bit f for file f.
    EXPECT_EQ(entry.side[kWhite].pawnFiles, 0b11);
    EXPECT_EQ(entry.side[kWhite].passedFiles, 0b1);
    EXPECT_EQ(entry.side[kBlack].pawnFiles, 0b100);
    EXPECT_EQ(entry.side[kBlack].passedFiles, 0);
}

// The d-pawn, with a neighbour two ranks ahead on the c-file and none beside
// or behind, is backward (-20/-10, its file open) when an enemy e-pawn reaches a
// square of its path first; where both reach the same first square the own pawn's
// control stands. Only the e-pawn's rank differs between the two positions.
TEST(PawnHash, BackwardWhenTheEnemyControlsThePathFirst) {
    struct Case {
        const char* freePath;
        const char* held;
        int colour;
    } cases[] = {
        {"4k3/4p3/8/2P5/8/3P4/8/4K3 w - - 0 1", "4k3/8/4p3/2P5/8/3P4/8/4K3 w - - 0 1", kWhite},
        {"4k3/8/3p4/8/2p5/8/4P3/4K3 b - - 0 1", "4k3/8/3p4/8/2p5/4P3/8/4K3 b - - 0 1", kBlack},
    };
    for (const Case& c : cases) {
        const PawnSide freePath = pawnsOf(c.freePath).side[c.colour];
        const PawnSide held = pawnsOf(c.held).side[c.colour];
        EXPECT_EQ(freePath.midPawns - held.midPawns, 20) << c.held;
        EXPECT_EQ(freePath.endPawns - held.endPawns, 10) << c.held;
    }
}

TEST(PawnHash, MasksDoNotWrap) {
    EXPECT_EQ(adjacentFilesMask[0], fileMask[1]);
    EXPECT_EQ(adjacentFilesMask[7], fileMask[6]);
    EXPECT_EQ(passageSpan[kWhite][A6], squareBit(B7) | squareBit(B8));
    EXPECT_EQ(frontFileSpan[kBlack][E3], squareBit(E2) | squareBit(E1));
}

TEST(PawnHash, ShelterAndStorm) {
    // White king-side pawns f2 g2 h2, black pawns on the seventh: the g-file shelter is 0,
    // the e-file misses d and e pawns (2w + 14 = 26 each, e counted twice).
    const PawnSide& side = pawnsOf("4k3/pppppppp/8/8/8/8/5PPP/4K3 w - - 0 1").side[kWhite];
    EXPECT_EQ(side.shelter[6], 0);
    EXPECT_EQ(side.shelter[4], -78);
    // A black pawn on white's third rank of the g-file storms with 25.
    EXPECT_EQ(pawnsOf("4k3/8/8/8/8/6p1/5PPP/4K3 w - - 0 1").side[kWhite].shelter[7], -(9 + 25 + 0));
    // f2 g3 h4 against a black g5: own costs 0, 12 and 9 + 14, storms of f and h
    // by their open files (2 and 9), of g by the fifth rank (5).
    const PawnSide& stepped = pawnsOf("4k3/8/8/6p1/7P/6P1/5P2/4K3 w - - 0 1").side[kWhite];
    EXPECT_EQ(stepped.shelter[6], -((0 + 2) + (2 * 12 + 5) + (23 + 9)));
    EXPECT_EQ(stepped.shelter[7], -((12 + 5) + (2 * 23 + 9)));
}

TEST(PawnHash, HitsCountAndKeepTheEntry) {
    const char* fen = "4k3/pp6/8/8/8/8/5PP1/4K3 w - - 0 1";
    const PawnHashEntry* first = &pawnsOf(fen);
    int64_t probes = testEval().stats.pawnProbes;
    const PawnHashEntry* second = &pawnsOf(fen);
    EXPECT_EQ(first, second);
    EXPECT_EQ(testEval().stats.pawnProbes, probes + 1);
    // Positions without pawns have the pawn key 0, which a cleared entry must not match.
    clearPawnHash(testEval().pawnHash);
    EXPECT_EQ(pawnsOf("4k3/8/8/8/8/8/8/4K3 w - - 0 1").side[kWhite].rearSpace, 48);
}

}  // namespace
