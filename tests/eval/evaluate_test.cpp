// The evaluation driver: symmetry, rounding, the cache and the record fields.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "eval/evalcache.h"
#include "eval/recognizers.h"
#include "helpers.h"

namespace {

// Reads one FEN per line and skips blank lines. A file that cannot be opened gives an empty list,
// which the size assertion in MirroredPositionsScoreAlike turns into a failure.
std::vector<std::string> fixturePositions() {
    std::ifstream in(QUILLON_TEST_DATA "/eval-positions.fen");
    std::vector<std::string> fens;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) fens.push_back(line);
    return fens;
}

// Scores are seen from the side to move, so both FENs must give +10. A score seen from white's
// side would turn negative with black to move.
TEST(Evaluate, StartPositionIsTwiceTheTempo) {
    EXPECT_EQ(evalFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 10);
    EXPECT_EQ(evalFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 10);
}

TEST(Evaluate, MirroredPositionsScoreAlike) {
    std::vector<std::string> fens = fixturePositions();
    ASSERT_GE(fens.size(), 300u);
    int differences = 0;
    for (const std::string& fen : fens) {
        std::string mirrored = mirrorFen(fen);
        int32_t kind = -1, mirroredKind = -1;
        int32_t score = evalFen(fen.c_str(), &kind);
        int32_t mirroredScore = evalFen(mirrored.c_str(), &mirroredKind);
        // The count goes up only on a mismatch, because && stops before ++differences when score
        // and kind agree. Twelve mismatches would print five reports and still leave 12 for the
        // final check.
        if ((score != mirroredScore || kind != mirroredKind) && ++differences <= 5)
            ADD_FAILURE() << fen << " scores " << score << ", mirrored " << mirrored << " scores " << mirroredScore;
    }
    EXPECT_EQ(differences, 0);
}

TEST(Evaluate, MirrorSymmetryOfEndings) {
    const char* fens[] = {
        "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1",      "8/8/8/4N3/3K4/8/4B3/k7 w - - 0 1",
        "k7/8/8/8/8/8/P7/3BK3 w - - 0 1",       "4k2r/8/8/8/8/8/8/R1B1K3 w - - 0 1",
        "7k/7p/8/P7/8/8/8/4K3 w - - 0 1",       "k4r2/8/8/8/8/6nq/5PPP/6K1 w - - 0 1",
        "r2qk3/pppppppp/8/8/8/8/5PPP/4K2R w K - 0 1",
    };
    // mirrorFen also swaps the side to move, so the score stays in the mover's view and must match
    // without a change of sign.
    for (const char* fen : fens) EXPECT_EQ(evalFen(fen), evalFen(mirrorFen(fen).c_str())) << fen;
}

TEST(Evaluate, FullPathResultsAreEven) {
    for (const std::string& fen : fixturePositions()) {
        int32_t kind = -1;
        int32_t score = evalFen(fen.c_str(), &kind);
        // Recognized endings may be odd (727 for a won KPK), so they are left out. The bishop and
        // knight ending also reports kEvalPlain and can give 729, so such a position in the
        // fixture file would fail here.
        if (kind == kEvalPlain) {
            ASSERT_EQ(score % 2, 0) << fen;
        }
    }
}

TEST(Evaluate, SecondCallUsesTheRecord) {
    PlyRecord& root = setUp("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    int32_t first = evaluateAnew(testEval(), testPosition(), root, evalRecord());
    EXPECT_EQ(evalRecord().valid, 1);
    EXPECT_EQ(evalRecord().partial, 0);
    EXPECT_EQ(evalRecord().score, first);
    // This is a copy of the counters, not a reference, so the later comparisons see what the
    // second call added.
    EvalStats before = testEval().stats;
    // The first call left the record valid, so this one returns the stored score before it counts
    // a call or probes the pawn hash.
    EXPECT_EQ(evaluate(testEval(), testPosition(), root, evalRecord()), first);
    EXPECT_EQ(testEval().stats.calls, before.calls);
    EXPECT_EQ(testEval().stats.pawnProbes, before.pawnProbes);
}

TEST(Evaluate, CacheHitSkipsThePawnHash) {
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    PlyRecord& root = setUp(fen);
    int32_t first = evaluateAnew(testEval(), testPosition(), root, evalRecord());
    ASSERT_NE(evalCacheProbe(testEval().cache, root), nullptr);
    EXPECT_EQ(evalCacheProbe(testEval().cache, root)->score, first);
    // Another record with the same key.
    PlyRecord& other = testPosition().ply[5];
    other = root;
    // A cache hit has to overwrite this record: the checks below expect the first score,
    // kEvalPlain and a set valid field instead of these values.
    evalRecord(5) = {12345, kEvalExact, 0, 0};
    EvalStats before = testEval().stats;
    EXPECT_EQ(evaluate(testEval(), testPosition(), other, evalRecord(5)), first);
    // A hit still counts as a call and as an evaluation, but it returns before the pawn hash is
    // probed, so pawnProbes must stand still.
    EXPECT_EQ(testEval().stats.calls, before.calls + 1);
    EXPECT_EQ(testEval().stats.cacheHits, before.cacheHits + 1);
    EXPECT_EQ(testEval().stats.evaluations, before.evaluations + 1);
    EXPECT_EQ(testEval().stats.pawnProbes, before.pawnProbes);
    EXPECT_EQ(evalRecord(5).valid, 1);
    EXPECT_EQ(evalRecord(5).kind, kEvalPlain);
}

TEST(Evaluate, CacheStoresSixteenBitsSignExtended) {
    PlyRecord record{};
    record.key = 0x123456789ABCDEF0ull;
    // The negative score tests the sign: -1234 in sixteen bits is 64302 when read as unsigned, so
    // an entry that lost its sign would show that number.
    evalCacheStore(testEval().cache, record, -1234);
    const EvalCacheEntry* entry = evalCacheProbe(testEval().cache, record);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->score, -1234);
    record.key ^= 1ull << 40;  // same slot, other high word
    EXPECT_EQ(evalCacheProbe(testEval().cache, record), nullptr);
}

TEST(Evaluate, RecognizedResultsAreCounted) {
    EvalStats before = testEval().stats;
    int32_t kind = -1;
    EXPECT_EQ(evalFen("8/8/8/4k3/8/8/8/4K3 w - - 0 1", &kind), 0);
    EXPECT_EQ(kind, kEvalExact);
    EXPECT_EQ(testEval().stats.recognized, before.recognized + 1);
    // A recognized position leaves before the evaluations counter, so only the recognized counter
    // moves.
    EXPECT_EQ(testEval().stats.evaluations, before.evaluations);
}

TEST(Evaluate, MaterialScales) {
    struct Case {
        const char* fen;
        int32_t scale[2];  // black, white
    } cases[] = {
        // Rook and bishop against rook without pawns: 25 from the pawnless rule, 12 from the imbalance.
        {"4k2r/8/8/8/8/8/8/R1B1K3 w - - 0 1", {25, 12}},
        // Opposite-coloured bishops, no other pieces: halved (below the 192 of the equal ending).
        {"4k3/pp2b3/8/8/8/8/PP2B3/4K3 w - - 0 1", {128, 128}},
        // Same-coloured bishops: only the drawish equal-material scale.
        {"4k3/pp3b2/8/8/8/8/PP2B3/4K3 w - - 0 1", {192, 192}},
        // Opposite bishops with a rook each and equal pawns.
        {"r3k3/pp2b3/8/8/8/8/PP2B3/R3K3 w - - 0 1", {230, 230}},
    };
    for (const Case& c : cases) {
        EvalTrace trace = traceFen(c.fen);
        // Stops the test before the scales of an incomplete trace are compared. As 128 means
        // halved, 256 is full weight, so 192 keeps three quarters and 230 about nine tenths.
        ASSERT_TRUE(trace.complete) << c.fen;
        EXPECT_EQ(trace.work.materialScale[kBlack], c.scale[0]) << c.fen;
        EXPECT_EQ(trace.work.materialScale[kWhite], c.scale[1]) << c.fen;
    }
    EXPECT_EQ(traceFen("4k3/pp2b3/8/8/8/8/PP2B3/4K3 w - - 0 1").work.tempoBonus, 1);
}

}  // namespace
