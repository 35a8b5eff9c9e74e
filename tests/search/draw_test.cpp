// Repetitions inside the search and the game-level draw announcements.

#include <gtest/gtest.h>

#include "engine/answer.h"
#include "search/draw.h"
#include "search_helpers.h"

namespace {

// Tests two separate draw checks: isRepetition on the search's worker, and checkGameDraw, which
// prints a line when the game is over. Tests set a position up from a FEN, most then advance it
// with play, and drawLine turns the printed line into a string to compare. One earlier occurrence
// satisfies the first check, while the announcement needs two.
const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A fatal assertion leaves only this helper, so after a refused move the calling test carries on
// from the position reached so far.
void play(EngineContext& ctx, std::initializer_list<const char*> moves) {
    for (const char* m : moves) ASSERT_EQ(FAdvance(ctx.worker.pos, m), 1) << m;
}

std::string drawLine(EngineContext& ctx) {
    testing::internal::CaptureStdout();
    checkGameDraw(ctx.worker.pos);
    return testing::internal::GetCapturedStdout();
}

TEST(Repetition, OnePositionFourPliesBackIsEnough) {
    EngineContext& ctx = setUpEngine(kStart);
    play(ctx, {"g1f3", "g8f6", "f3g1"});
    EXPECT_FALSE(isRepetition(ctx.worker, ctx.worker.pos.ply)) << "three plies: the clock is 3";
    play(ctx, {"f6g8"});
    EXPECT_TRUE(isRepetition(ctx.worker, ctx.worker.pos.ply));
}

TEST(Repetition, OnlyWithinTheHalfmoveClock) {
    EngineContext& ctx = setUpEngine(kStart);
    play(ctx, {"g1f3", "g8f6", "f3g1", "f6g8", "e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_TRUE(isRepetition(ctx.worker, ctx.worker.pos.ply));
    play(ctx, {"d2d4"});
    EXPECT_FALSE(isRepetition(ctx.worker, ctx.worker.pos.ply));
}

TEST(Repetition, ClockFromTheSetUpDoesNotReachBeforeTheGame) {
    // The clock of 60 covers plies that were never played here, so the look-back has to stop at
    // the set-up position. The four moves then return to it, and it does count.
    EngineContext& ctx = setUpEngine("4k3/8/8/8/8/8/8/R3K3 w - - 60 40");
    EXPECT_FALSE(isRepetition(ctx.worker, ctx.worker.pos.ply));
    play(ctx, {"a1a2", "e8d8", "a2a1", "d8e8"});
    EXPECT_TRUE(isRepetition(ctx.worker, ctx.worker.pos.ply));
}

TEST(Repetition, ScoredAsADrawFromPlyThreeOn) {
    EngineContext& ctx = setUpEngine(kStart);
    play(ctx, {"g1f3", "g8f6", "f3g1", "f6g8"});
    PlyRecord* root = ctx.worker.pos.ply;
    playMove(ctx.worker, root, findMove(ctx, root, "g1f3"));  // ply 2 repeats the game's ply 1
    playMove(ctx.worker, root + 1, findMove(ctx, root + 1, "g8f6"));  // ply 3 repeats ply 2
    ctx.worker.iterDepth = 4;
    ctx.worker.plies[2].depth = 2;
    ctx.worker.nodeCount = 0;
    // With root as ply 1 this node is ply 3, so the repetition scores 0 at once and only the node
    // itself is counted.
    EXPECT_EQ(zwSearch(ctx.worker, root + 2, -1, 0), 0);
    EXPECT_EQ(ctx.worker.nodeCount, 1u) << "answered before any move";
    EXPECT_EQ(ctx.worker.stats.repetitions, 1u);
    unmakeMove(ctx.worker.pos, root + 1, ctx.worker.plies[1].currentMove);

    ctx.worker.plies[1].depth = 2;
    ctx.worker.nodeCount = 0;
    pvSearch(ctx.worker, root + 1, -kInfinity, kInfinity);
    EXPECT_GT(ctx.worker.nodeCount, 1u) << "at ply 2 the repeated position is searched";
    unmakeMove(ctx.worker.pos, root, ctx.worker.plies[0].currentMove);
}

TEST(GameDraw, InsufficientMaterial) {
    // A single minor piece is a draw whichever side owns it. Two are not, even with one bishop
    // each, both on dark squares.
    struct Row {
        const char* fen;
        bool drawn;
    } rows[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},   {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/2B1K3 b - - 0 1", true}, {"4k1n1/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", false}, {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
        {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", false},
    };
    for (const Row& row : rows) {
        EngineContext& ctx = setUpEngine(row.fen);
        EXPECT_EQ(drawLine(ctx), row.drawn ? "1/2-1/2 {Insufficient material}\n" : "") << row.fen;
    }
}

TEST(GameDraw, FiftyMovesAfterInsufficientMaterialBeforeRepetition) {
    EngineContext& ctx = setUpEngine("4k3/8/8/8/8/8/8/R3K3 w - - 100 80");
    EXPECT_EQ(drawLine(ctx), "1/2-1/2 {Draw by 50-move rule}\n");
    // ctx still comes from the first call, so this relies on setUpEngine reusing one context.
    setUpEngine("4k3/8/8/8/8/8/8/4K3 w - - 100 80");
    EXPECT_EQ(drawLine(ctx), "1/2-1/2 {Insufficient material}\n");
    setUpEngine("4k3/8/8/8/8/8/8/R3K3 w - - 99 80");
    EXPECT_EQ(drawLine(ctx), "");
}

TEST(GameDraw, RepetitionNeedsTwoEarlierOccurrences) {
    EngineContext& ctx = setUpEngine(kStart);
    play(ctx, {"g1f3", "g8f6", "f3g1", "f6g8"});
    EXPECT_EQ(drawLine(ctx), "");
    // The position after ply 7 stood once before, after ply 3. Ply 8 brings the starting position
    // back for its third occurrence, after plies 0 and 4.
    play(ctx, {"g1f3", "g8f6", "f3g1"});
    EXPECT_EQ(drawLine(ctx), "");
    play(ctx, {"f6g8"});
    EXPECT_EQ(drawLine(ctx), "1/2-1/2 {Draw by repetition}\n");
}

}  // namespace
