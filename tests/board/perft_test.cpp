/*
 * Checks move generation by counting the leaf positions of fixed-depth move trees and comparing
 * them with known numbers. The counts are taken through perftSuite, perftCount and the engine's
 * own perftSearch and perftCommand. The engine tests share one EngineContext, so searchCount
 * resets the board, stop flags and counters before it counts, and the test that raises the stop
 * flag lowers it again.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/perft.h"
#include "board_helpers.h"
#include "engine/context.h"
#include "engine/perft_command.h"
#include "engine/startup.h"

namespace {

// Built on the first call and kept until the process ends, so state left by one test is seen by
// the next.
EngineContext& testContext() {
    static EngineContext* ctx = [] {
        testPosition();
        auto* ctx = new EngineContext{};
        connectEngine(*ctx);
        return ctx;
    }();
    return *ctx;
}

// Leaves through the perft command's counter, which never polls here.
uint64_t searchCount(const std::string& fen, int depth) {
    EngineContext& ctx = testContext();
    setBoard(ctx.worker.pos, fen.c_str());
    ctx.stop.stopRequest = ctx.stop.timeUp = false;
    ctx.worker.nodeCount = 0;
    // No node count gets as high as 2^64 - 1, so no poll falls due that could cut the count short.
    ctx.worker.nextPoll = ~uint64_t(0);
    return perftSearch(ctx, ctx.worker.pos.ply, depth);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

TEST(Perft, SelfTestPassesAndPrintsItsTable) {
    Position& pos = testPosition();
    testing::internal::CaptureStdout();
    const bool ok = perftSuite(pos, pos.ply);
    const std::vector<std::string> out = lines(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(ok);
    // Sixteen table rows, then the timing line.
    ASSERT_EQ(out.size(), 17u);
    EXPECT_EQ(out[0], "# 3    2816 8/1n4N1/2k5/8/8/5K2/1N4n1/8 b - - 0 1   2816");
    EXPECT_EQ(out[3], "# 6    2343 8/8/8/8/8/K7/P7/k7 b - - 0 1    2343");
    EXPECT_EQ(out[7], "# 1      20 rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1     20");
    EXPECT_EQ(out[14], "# 4   15233 8/7p/2k1Pp2/pp1p2p1/3P2P1/4P3/P3K2P/8 w - - 0 1   15233");
    EXPECT_EQ(out[15], "# 3   95937 1n1k1br1/1pqbnQ2/r2N3p/p1p1B1p1/8/P6P/BPP2PP1/3R1RK1 w - - 0 1  95937");
    // The time in the middle varies from run to run, so only the first 13 characters and the last
    // 9 are compared.
    EXPECT_EQ(out[16].substr(0, 13), "# perft time ");
    EXPECT_EQ(out[16].substr(out[16].size() - 9), " perft OK");
    EXPECT_STREQ(pos.game.setupFen, "1n1k1br1/1pqbnQ2/r2N3p/p1p1B1p1/8/P6P/BPP2PP1/3R1RK1 w - - 0 1");
}

TEST(Perft, PublicPositionsMatchStockfish) {
    for (const PerftCase& c : readFixture("perft_public.txt"))
        EXPECT_EQ(searchCount(c.fen, c.depth), c.leaves) << c.fen << " depth " << c.depth;
}

TEST(Perft, RandomPlayPositionsMatchStockfish) {
    expectFixtureCounts("perft_random.txt", 300);
}

// Set-ups that are no chess positions (no kings, many kings, pawns on the
// last rank, sides in check) are counted without leaving the board's arrays.
TEST(Perft, ArbitrarySetUpsAreCountedSafely) {
    std::mt19937 random(5);
    const std::string pieces = "pnbrqkPNBRQK";
    for (int n = 0; n < 3000; ++n) {
        std::string fen;
        for (int rank = 0; rank < 8; ++rank) {
            // Two squares in three get a '1', one empty square each, so every rank still describes
            // exactly eight files.
            for (int file = 0; file < 8; ++file) fen += random() % 3 ? '1' : pieces[random() % pieces.size()];
            if (rank < 7) fen += '/';
        }
        fen += random() % 2 ? " w " : " b ";
        fen += random() % 2 ? "KQkq" : "-";
        fen += " - 0 1";
        Position& pos = setUp(fen.c_str());
        perftCount(pos, pos.ply, 2);
        ASSERT_EQ(pos.game.historyLength, 0) << fen;
    }
}

TEST(Perft, CounterStopsWhenAStopIsRequested) {
    EngineContext& ctx = testContext();
    EXPECT_EQ(searchCount(kStartPositionFen, 3), 8902u);
    EXPECT_EQ(ctx.worker.nodeCount, 1u + 20u + 400u);  // nodes above the leaves
    ctx.worker.nodeCount = 0;
    // With the mark at 0 a poll is due at once; it must notice the stop request, and the search
    // then gives 0 instead of a partial count.
    ctx.worker.nextPoll = 0;
    ctx.stop.stopRequest = true;
    ctx.settings.mode = kIdle;
    EXPECT_EQ(perftSearch(ctx, ctx.worker.pos.ply, 3), 0u);
    // testContext hands these same flags to later tests.
    ctx.stop.stopRequest = false;
}

TEST(Perft, CommandPrintsOneLinePerDepth) {
    EngineContext& ctx = testContext();
    setBoard(ctx.worker.pos, kStartPositionFen);
    testing::internal::CaptureStdout();
    perftCommand(ctx, 2);
    const std::vector<std::string> out = lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "1\t0.0 \t         20          1k");
    EXPECT_EQ(out[1], "2\t0.0 \t        400          1k");
    EXPECT_EQ(ctx.settings.mode, kIdle);
    EXPECT_EQ(ctx.worker.pos.game.historyLength, 0);
}

}  // namespace
