// Piece, king, passer and centre terms, read from traced evaluations.

#include <gtest/gtest.h>

#include <algorithm>

#include "eval/terms.h"
#include "helpers.h"

namespace {

struct RowCase {
    const char* fen;
    const char* row;
    int colour;
    int32_t mid, end;
};

TEST(EvalTerms, RowsByHand) {
    const RowCase cases[] = {
        // Knight e5 defended by d4, no black pawn: 3 - 15 + 12, outpost 4 twice in the
        // middlegame and 4 in the endgame, outpost reach 4.
        {"4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", "knights", kWhite, -12 + 12 + 4 + 4 + 4, -12 + 4},
        // Knight c3 with a pawn on e4: no outpost on c3 itself, but d5 is within reach.
        {"4k3/8/8/8/4P3/2N5/8/4K3 w - - 0 1", "knights", kWhite, -12 - 6 + 4, -12},
        // Two rooks on open files with queens on both sides: the pair costs 25 in both phases.
        {"3qk3/8/8/8/8/8/3Q4/R3K2R w - - 0 1", "rooks", kWhite, 2 * (15 - 4 + 20) - 25, 2 * (15 + 20) - 25},
        {"3qk3/8/8/8/8/8/8/R3K2R w - - 0 1", "rooks", kWhite, 2 * (15 - 4 + 20), 2 * (15 + 20)},
        // Rook on the seventh against the king on the eighth, open a-file.
        {"7k/R7/2p5/8/8/8/2P5/K7 w - - 0 1", "rooks", kWhite, 15 - 3 - 4 + 10 + 20, 15 - 3 + 30 + 20},
        // d2 blocked by its own bishop.
        {"4k3/pppppppp/8/8/8/3B4/3P4/4K3 w - - 0 1", "blocked centre", kWhite, -25, 0},
        {"4k3/pppppppp/8/8/8/3P4/8/4K3 w - - 0 1", "blocked centre", kWhite, 0, 0},
        // Any man in front counts: a pawn on e3, and the king on d2's square ahead.
        {"4k3/pppppppp/8/8/8/3KP3/3PP3/8 w - - 0 1", "blocked centre", kWhite, -50, 0},
    };
    for (const RowCase& c : cases) {
        EvalTrace trace = traceFen(c.fen);
        ASSERT_TRUE(trace.complete) << c.fen;
        EvalTraceRow row = traceRow(trace, c.row);
        EXPECT_EQ(row.mid[c.colour], c.mid) << c.fen << " " << c.row;
        EXPECT_EQ(row.end[c.colour], c.end) << c.fen << " " << c.row;
    }
}

TEST(EvalTerms, TrappedBishop) {
    EXPECT_EQ(traceFen("4k3/B1p5/1p6/8/8/8/7P/4K3 w - - 0 1").work.trappedPenalty[kWhite], -125);
    EXPECT_EQ(traceFen("4k3/B7/1p6/8/8/8/7P/4K3 w - - 0 1").work.trappedPenalty[kWhite], 0);
    // The mirrored trap for black, and a bishop blocked by its own pawns.
    EXPECT_EQ(traceFen("4k3/p7/8/8/8/1P6/b1P5/4K3 b - - 0 1").work.trappedPenalty[kBlack], -125);
    EXPECT_EQ(traceFen("4k3/7p/8/8/8/8/PPPPPPPP/2B1K3 w - - 0 1").work.trappedPenalty[kWhite], -15);
}

TEST(EvalTerms, KingShelterAveragesWithTheCastlingShelter) {
    const char* fen = "r2qk3/pppppppp/8/8/8/8/5PPP/4K2R w K - 0 1";
    EvalTrace trace = traceFen(fen);
    ASSERT_TRUE(trace.complete);
    ASSERT_EQ(trace.work.pawns->side[kWhite].shelter[4], -78);
    ASSERT_EQ(trace.work.pawns->side[kWhite].shelter[6], 0);
    EXPECT_EQ(kingShelter(testPosition(), testPosition().ply[0], kWhite, trace.work), (-78 + 0) / 2);
    EXPECT_TRUE(trace.work.kingSafetyActive[kWhite]);
    EXPECT_EQ(trace.work.kingSafety[kWhite], -39);
    // Without the right the e-file shelter stands.
    trace = traceFen("r2qk3/pppppppp/8/8/8/8/5PPP/4K2R w - - 0 1");
    EXPECT_EQ(kingShelter(testPosition(), testPosition().ply[0], kWhite, trace.work), -78);
}

// A king in the centre with castling rights is judged with the better of the
// shelters it could castle to, less 7 for each man standing between it and
// the corner: twice on the king's side (two squares), once on the queen's
// side (three squares); the rook in the corner itself does not count.
TEST(EvalTerms, CastlingShelterPaysForTheMenInTheWay) {
    struct Case {
        const char* fen;
        int colour;
        int kingSideMen, queenSideMen;
    };
    const Case cases[] = {
        {"r1b1k2r/pppppppp/8/8/8/8/PPP2PPP/RN1QKB1R w KQkq - 0 1", kWhite, 1, 2},
        {"r1b1k2r/pppppppp/8/8/8/8/PPP2PPP/RN1QKB1R w KQkq - 0 1", kBlack, 0, 1},
        {"rn1qk1nr/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", kBlack, 1, 2},
        {"rn1qk1nr/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", kWhite, 0, 0},
    };
    for (const Case& c : cases) {
        EvalTrace trace = traceFen(c.fen);
        ASSERT_TRUE(trace.complete) << c.fen;
        const int16_t* shelter = trace.work.pawns->side[c.colour].shelter;
        const int32_t centre = shelter[4];
        const int32_t castled = std::max(shelter[6] - 2 * 7 * c.kingSideMen, shelter[1] - 7 * c.queenSideMen);
        const int32_t expected = centre < castled ? (centre + castled) / 2 : centre;
        EXPECT_EQ(kingShelter(testPosition(), testPosition().ply[0], c.colour, trace.work), expected)
            << c.fen << " colour " << c.colour;
    }
}

TEST(EvalTerms, KingAwayFromHomeRanks) {
    EvalTrace trace = traceFen("3qk3/pppp4/8/8/3K4/8/PP6/8 w - - 0 1");
    int32_t dFile = trace.work.pawns->side[kWhite].shelter[3];
    EXPECT_EQ(kingShelter(testPosition(), testPosition().ply[0], kWhite, trace.work), dFile - 50);
}

TEST(EvalTerms, KingAttackExample) {
    // Black knight, rook and queen reach the white king zone; black controls f1, h1, f2,
    // g2 and h2, which white does not attack.
    EvalTrace trace = traceFen("k4r2/8/8/8/8/6nq/5PPP/6K1 w - - 0 1");
    ASSERT_TRUE(trace.complete);
    EXPECT_EQ(trace.work.attackerCount[kWhite], 3 + 5 / 2);
    EXPECT_EQ(trace.work.attackWeight[kWhite], 2 + 2 + 3);
    int32_t shelter = trace.work.pawns->side[kWhite].shelter[6];
    EXPECT_EQ(trace.work.kingSafety[kWhite], shelter - 70);
    EXPECT_EQ(traceRow(trace, "king safety").mid[kWhite], shelter - 70);
}

TEST(EvalTerms, ZoneControlWithoutAttackers) {
    // Black pawns g3 and h3 occupy two zone squares and control f2, g2 and h2: n = 5,
    // two attackers by control and no weight, so only the shelter remains.
    EvalTrace trace = traceFen("r2qk3/8/8/8/8/6pp/8/6K1 w - - 0 1");
    ASSERT_TRUE(trace.complete);
    EXPECT_TRUE(trace.work.kingSafetyActive[kWhite]);
    EXPECT_EQ(trace.work.attackerCount[kWhite], 2);
    EXPECT_EQ(trace.work.attackWeight[kWhite], 0);
    EXPECT_EQ(trace.work.kingSafety[kWhite], trace.work.pawns->side[kWhite].shelter[6]);
}

TEST(EvalTerms, UnstoppablePasser) {
    // a5 runs; the black king on h8 is outside its square.
    EvalTrace trace = traceFen("7k/7p/8/P7/8/8/8/4K3 w - - 0 1");
    ASSERT_TRUE(trace.complete);
    EXPECT_GE(traceRow(trace, "passed pawns").end[kWhite], 750);
    // With the black king on b7 it is caught.
    trace = traceFen("8/1k5p/8/P7/8/8/8/4K3 w - - 0 1");
    EXPECT_LT(traceRow(trace, "passed pawns").end[kWhite], 750);
}

TEST(EvalTerms, StartPositionTermsCancel) {
    EvalTrace trace = traceFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (int i = 0; i < trace.rowCount; ++i) {
        EXPECT_EQ(trace.rows[i].mid[kWhite], trace.rows[i].mid[kBlack]) << trace.rows[i].name;
        EXPECT_EQ(trace.rows[i].end[kWhite], trace.rows[i].end[kBlack]) << trace.rows[i].name;
    }
    EXPECT_EQ(trace.difference, 10);
}

}  // namespace
