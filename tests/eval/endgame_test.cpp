// Recognizers, special endings, the KPK rule and the quiet test.

#include <gtest/gtest.h>

#include "eval/endgame.h"
#include "eval/evalcache.h"
#include "eval/kpk.h"
#include "eval/recognizers.h"
#include "helpers.h"

namespace {

struct ScoreCase {
    const char* fen;
    int32_t score;
    int32_t kind;
};

void expectScores(const ScoreCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        int32_t kind = -1;
        EXPECT_EQ(evalFen(cases[i].fen, &kind), cases[i].score) << cases[i].fen;
        EXPECT_EQ(kind, cases[i].kind) << cases[i].fen;
    }
}

TEST(Recognizers, TableHasTwentyEightEntries) {
    int entries = 0;
    for (int b = 0; b < 32; ++b)
        for (int w = 0; w < 32; ++w) {
            bool listed = recognizerMask[b] >> w & 1;
            EXPECT_EQ(listed, recognizerTable[b][w] != nullptr) << b << " " << w;
            entries += listed;
        }
    EXPECT_EQ(entries, 28);
}

TEST(Recognizers, SettledEndings) {
    ASSERT_TRUE(kpkLoaded) << "kpk.bit was not found next to the tests";
    const ScoreCase cases[] = {
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", 0, kEvalExact},
        {"8/8/8/4k3/8/8/8/4KN2 w - - 0 1", 0, kEvalExact},
        {"8/8/8/4k3/8/8/8/4KB2 b - - 0 1", 0, kEvalExact},
        // Two knights: a draw when quiet, only an evaluation while the knight checks.
        {"8/8/8/4k3/8/8/8/3NKN2 w - - 0 1", 0, kEvalExact},
        {"8/8/8/4k3/8/5N2/8/3NK3 b - - 0 1", 0, kEvalRecognised},
        // KPK: 700 + 8 * 4 + 1 - 6, from either side's view, and for black as the strong side.
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 727, kEvalLowerBound},
        {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", -727, kEvalUpperBound},
        {"8/8/8/8/4p3/4k3/8/4K3 b - - 0 1", 727, kEvalLowerBound},
        {"8/8/8/8/4p3/4k3/8/4K3 w - - 0 1", -727, kEvalUpperBound},
        {"k7/8/8/8/8/8/P7/K7 w - - 0 1", 0, kEvalExact},
        {"8/8/8/8/8/3k4/3p4/3K4 w - - 0 1", 0, kEvalExact},
        // Several rook pawns with the defending king in front.
        {"k7/8/P7/P7/8/8/8/4K3 w - - 0 1", 0, kEvalExact},
        // Wrong bishop with rook pawns: the bishop recognizer calls it a certain draw.
        {"k7/8/8/8/8/8/P7/2B1K3 w - - 0 1", 0, kEvalExact},
        // Level endings are only evaluations.
        {"4k2r/8/8/8/8/8/8/R3K3 w - - 0 1", 0, kEvalRecognised},
        {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", 0, kEvalRecognised},
        // Opposite bishops: draw; same-coloured pair against one: evaluation 0.
        {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", 0, kEvalExact},
        {"4k3/8/8/8/8/8/8/2BBK1b1 w - - 0 1", 0, kEvalRecognised},
        // Queen against rook: 500 - centre(e8) + 2 * distance(e8, a8) - 8 * distance(e8, e6).
        {"r3k3/8/4K3/8/8/8/8/7Q w - - 0 1", 500 - 0 + 2 * 4 - 8 * 2, kEvalRecognised},
        // Rook against knight: (40 - centre(e8) - distance(e6, e8) + 4 * distance(b8, e8)) / 8.
        {"1n2k3/8/4K3/8/8/8/8/7R w - - 0 1", (40 - 0 - 2 + 4 * 3) / 8, kEvalRecognised},
    };
    expectScores(cases, std::size(cases));
}

TEST(Recognizers, PawnAgainstMinor) {
    const ScoreCase cases[] = {
        // The bishop covers the pawn's path: a draw, not certain (quiet here, so exact).
        {"4k3/8/2b5/8/8/8/4P3/4K3 w - - 0 1", 0, kEvalExact},
        // Knight far away, king not in front: 75 - 3 * d(e1, e4) + 8 * d(a8, e4) - 6 * 4.
        {"k7/8/8/8/4P3/8/8/4K1n1 w - - 0 1", 75 - 3 * 3 + 8 * 4 - 6 * 4, kEvalRecognised},
        // The defending king on the pawn's file ahead of it: certain draw.
        {"4k3/8/8/8/4P3/8/8/4K1n1 w - - 0 1", 0, kEvalExact},
    };
    expectScores(cases, std::size(cases));
}

TEST(SpecialEndings, MajorAgainstBareKingLeavesRecordAndCache) {
    const char* fen = "8/8/8/3k4/8/8/8/Q3K3 w - - 0 1";
    PlyRecord& root = setUp(fen);
    EXPECT_EQ(evaluateAnew(testEval(), testPosition(), root, evalRecord()), 975 + 150 - 30 - 4);
    EXPECT_EQ(evalRecord().valid, 0);
    EXPECT_EQ(evalRecord().partial, 1);
    EXPECT_EQ(evalCacheProbe(testEval().cache, root), nullptr);
    EXPECT_EQ(evalFen("8/8/8/3k4/8/8/8/Q3K3 b - - 0 1"), -(975 + 150 - 30 - 4));
    EXPECT_EQ(evalFen("8/8/8/3k4/8/8/8/R3K3 w - - 0 1"), 500 + 150 - 30 - 4);
}

TEST(SpecialEndings, BishopAndKnightCorners) {
    // Light-squared bishop on e2: the defender is safest in a1 and h8.
    const ScoreCase cases[] = {
        {"8/8/8/4N3/3K4/8/4B3/k7 w - - 0 1", 800 - 2 * 3 - 4 - 60, kEvalPlain},
        {"k7/8/8/4N3/3K4/8/4B3/8 w - - 0 1", 800 - 2 * 4 - 4 - 0, kEvalPlain},
        {"8/8/8/4N3/3K4/8/4B3/7k w - - 0 1", 800 - 2 * 4 - 4 - 0, kEvalPlain},
        {"7k/8/8/4N3/3K4/8/4B3/8 w - - 0 1", 800 - 2 * 4 - 3 - 60, kEvalPlain},
        // Dark-squared bishop on d2: a1 is now the mating corner.
        {"8/8/8/4N3/3K4/8/3B4/k7 b - - 0 1", -(800 - 2 * 3 - 4 - 0), kEvalPlain},
        // Bishop and knight against a lone minor: 0.
        {"4kn2/8/8/4N3/3K4/8/3B4/8 w - - 0 1", 0, kEvalPlain},
    };
    expectScores(cases, std::size(cases));
}

TEST(SpecialEndings, WrongBishopRule) {
    struct Case {
        const char* fen;
        bool applies;
        int32_t score;
    } cases[] = {
        {"k7/8/8/8/8/8/P7/2B1K3 w - - 0 1", true, 50},    // dark bishop, a8 is light
        {"8/1k6/8/8/8/8/P7/2B1K3 b - - 0 1", true, -50},  // black to move
        {"k7/8/8/8/8/8/P7/3BK3 w - - 0 1", false, 0},     // light bishop covers a8
        {"k7/8/8/8/8/8/P7/4K3 w - - 0 1", true, 50},      // pawn alone
        {"8/8/8/k7/8/8/P7/2B1K3 w - - 0 1", false, 0},    // king too far
        {"8/8/8/8/8/p7/8/K6k b - - 0 1", true, 50},       // black a-pawn, white king on a1
        {"7k/8/8/8/8/8/7P/3BK3 w - - 0 1", true, 50},     // h-pawn, light bishop, h8 dark
    };
    for (const Case& c : cases) {
        PlyRecord& root = setUp(c.fen);
        EvalWork work{};
        work.material[root.side] = root.ownMaterial;
        work.material[root.otherSide] = root.oppMaterial;
        int32_t score = 0;
        EXPECT_EQ(wrongBishopRule(testPosition(), root, work, score), c.applies) << c.fen;
        if (c.applies) {
            EXPECT_EQ(score, c.score) << c.fen;
        }
    }
    // With the light bishop the ordinary evaluation runs.
    int32_t kind = -1;
    EXPECT_GT(evalFen("k7/8/8/8/8/8/P7/3BK3 w - - 0 1", &kind), 300);
    EXPECT_EQ(kind, kEvalPlain);
}

TEST(QuietTest, ChecksAndCaptures) {
    struct Case {
        const char* fen;
        bool quiet;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
        {"4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1", false},    // knight attacks d5
        {"4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1", false},    // pawns attack each other
        {"4k3/8/8/8/8/8/3n4/4K3 w - - 0 1", false},      // king takes an unguarded knight
        {"4k3/8/8/8/8/4p3/3n4/4K3 w - - 0 1", true},     // ... but not a guarded one
        {"4k3/P7/8/8/8/8/8/4K3 b - - 0 1", false},       // a7-a8 promotes
        {"4k3/4r3/8/8/8/8/8/4K3 w - - 0 1", false},      // in check
    };
    for (const Case& c : cases) EXPECT_EQ(isQuiet(testPosition(), setUp(c.fen)), c.quiet) << c.fen;
}

}  // namespace
