// Ordering words: capture order, exchange test, promotions, quiet history,
// killers, table and variation flags.

#include <gtest/gtest.h>

#include "search/quiesce.h"
#include "search/think.h"
#include "search_helpers.h"

namespace {

TEST(CaptureOrder, MostValuableVictimThenLeastValuableAttacker) {
    EXPECT_EQ(captureOrder[kWhitePawn][kBlackQueen], kOrderGoodCapture + 245);
    EXPECT_EQ(captureOrder[kWhiteKnight][kBlackQueen], kOrderGoodCapture + 244);
    EXPECT_EQ(captureOrder[kWhiteQueen][kBlackQueen], kOrderGoodCapture + 241);
    EXPECT_EQ(captureOrder[kBlackKing][kWhiteRook], kOrderBadCapture + 224);
    EXPECT_EQ(captureOrder[kWhiteQueen][kBlackPawn], kOrderBadCapture + 177);
    EXPECT_EQ(captureOrder[kWhiteBishop][kBlackKnight], kOrderGoodCapture + 195);
    EXPECT_EQ(captureOrder[kWhiteKnight][kBlackBishop], kOrderGoodCapture + 212);
    EXPECT_EQ(captureOrder[kBlackPawn][kEpTakesWhitePawn], kOrderGoodCapture + 165);
    EXPECT_EQ(captureOrder[kWhiteCastles][kBlackPawn], kOrderGoodCapture + 182);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(captureOrder[kWhitePromotes][i], 0u);
        EXPECT_EQ(captureOrder[kBlackPromotes][i], 0u);
        EXPECT_EQ(captureOrder[i][14], 0u);
        EXPECT_EQ(captureOrder[i][15], 0u);
    }
}

TEST(ScoreMoves, CapturesAreGoodOrBadByTheExchange) {
    EngineContext& ctx = setUpEngine("4k3/8/4pn2/3q1p2/2P1P3/1B6/8/3RK2R w - - 0 1");
    PlyRecord* root = ctx.worker.pos.ply;
    genAllMoves(ctx.worker.pos, root);
    scoreMoves(ctx.worker, root);
    EXPECT_EQ(wordOf(root, "c4d5"), kOrderGoodCapture + 245);
    EXPECT_EQ(wordOf(root, "d1d5"), kOrderGoodCapture + 242) << "rook takes queen: no exchange test";
    EXPECT_EQ(wordOf(root, "e4d5"), kOrderGoodCapture + 245);
    EXPECT_EQ(wordOf(root, "e4f5"), kOrderGoodCapture + 181);
}

TEST(ScoreMoves, LosingCaptureRanksAfterQuietMoves) {
    EngineContext& ctx = setUpEngine("4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1");
    PlyRecord* root = ctx.worker.pos.ply;
    ctx.worker.history.history[historyIndex(packMove(D1, D2, kWhiteQueen, 0))] = 1234;
    genAllMoves(ctx.worker.pos, root);
    scoreMoves(ctx.worker, root);
    EXPECT_EQ(wordOf(root, "d1d5"), kOrderBadCapture + 177);
    EXPECT_EQ(wordOf(root, "d1d2"), kOrderQuiet + 1234);
    EXPECT_EQ(wordOf(root, "d1d3"), kOrderQuiet);
}

TEST(ScoreMoves, BishopTakesKnightIsGoodEvenWhenDefended) {
    EngineContext& ctx = setUpEngine("4k3/8/4p3/3n4/8/1B6/8/4K3 w - - 0 1");
    PlyRecord* root = ctx.worker.pos.ply;
    genAllMoves(ctx.worker.pos, root);
    scoreMoves(ctx.worker, root);
    EXPECT_EQ(wordOf(root, "b3d5"), kOrderGoodCapture + 195);
}

TEST(ScoreMoves, PromotionsInTheMainSearchAndInQuiescence) {
    EngineContext& ctx = setUpEngine("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    PlyRecord* root = ctx.worker.pos.ply;
    genAllMoves(ctx.worker.pos, root);
    scoreMoves(ctx.worker, root);
    EXPECT_EQ(wordOf(root, "b7b8Q"), kOrderQueenPromotion);
    EXPECT_EQ(wordOf(root, "b7b8R"), kOrderUnderPromotion + 99);
    EXPECT_EQ(wordOf(root, "b7b8B"), kOrderUnderPromotion + 98);
    EXPECT_EQ(wordOf(root, "b7b8N"), kOrderUnderPromotion + 97);
    EXPECT_EQ(wordOf(root, "b7a8Q"), 0u);
    EXPECT_EQ(wordOf(root, "b7a8N"), 0u);
    scoreQuiesceMoves(ctx.worker, root);
    EXPECT_EQ(wordOf(root, "b7a8Q"), kOrderQueenPromotion);
    EXPECT_EQ(wordOf(root, "b7a8N"), kOrderUnderPromotion + 97);
    EXPECT_EQ(wordOf(root, "b7b8Q"), kOrderQueenPromotion);
}

// The order quiescence searches its moves in, with every exchange played out first.
std::vector<MoveEntry> orderWithFinalWords(EngineContext& ctx, PlyRecord* root, int* losing) {
    MoveEntry* end = genAllMoves(ctx.worker.pos, root);
    scoreQuiesceMoves(ctx.worker, root);
    for (MoveEntry* e = root->listStart; e < end; e++) {
        bool provisional = (uint32_t(e->score) & kOrderGoodCapture) &&
                           (captureOrder[moveKind(e->move)][moveCaptureField(e->move)] & kOrderBadCapture);
        if (provisional && staticExchange(ctx.worker, root, moveFrom(e->move), moveTo(e->move)) < 0) {
            e->score = int32_t(uint32_t(e->score) ^ (kOrderGoodCapture | kOrderBadCapture));
            ++*losing;
        }
    }
    for (MoveEntry* next = root->listStart; next < end; next++) pickNextMove(next, end);
    return std::vector<MoveEntry>(root->listStart, end);
}

TEST(SettledSelection, PlayingOutExchangesOnSelectionKeepsTheOrderAndTheWords) {
    int losing = 0;
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "4k3/8/4pn2/3q1p2/2P1P3/1B6/8/3RK2R w - - 0 1",
                            "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 1",
                            "2r3k1/1q3ppp/p3p3/1p1nP3/3Q4/P4N2/1P3PPP/2R3K1 b - - 0 1"}) {
        EngineContext& ctx = setUpEngine(fen);
        PlyRecord* root = ctx.worker.pos.ply;
        const std::vector<MoveEntry> expected = orderWithFinalWords(ctx, root, &losing);
        MoveEntry* end = genAllMoves(ctx.worker.pos, root);
        // Every pick of the provisional words against the order given.
        auto expectSettledPicks = [&](const std::vector<MoveEntry>& order, const char* label) {
            for (size_t i = 0; i < order.size(); i++) {
                MoveEntry* next = root->listStart + i;
                pickSettledMove(ctx.worker, root, next, end);
                ASSERT_EQ(next->move, order[i].move) << fen << label << i;
                ASSERT_EQ(next->score, order[i].score) << fen << label << i;
            }
        };
        scoreQuiesceMoves(ctx.worker, root);
        ASSERT_NO_FATAL_FAILURE(expectSettledPicks(expected, " pick "));
        // The main search's provisional words against the final ones of scoreMoves.
        scoreMoves(ctx.worker, root);
        for (MoveEntry* next = root->listStart; next < end; next++) pickNextMove(next, end);
        const std::vector<MoveEntry> final(root->listStart, end);
        genAllMoves(ctx.worker.pos, root);
        scoreNodeMoves(ctx.worker, root);
        ASSERT_NO_FATAL_FAILURE(expectSettledPicks(final, " main search pick "));
    }
    EXPECT_GE(losing, 4);
}

TEST(MarkMoves, KillerAndTableMoveGetTheirBits) {
    EngineContext& ctx = setUpEngine("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    PlyRecord* root = ctx.worker.pos.ply;
    Move a1a5 = findMove(ctx, root, "a1a5"), h1h5 = findMove(ctx, root, "h1h5");
    ctx.worker.killers.killers[3][0] = a1a5;
    ctx.worker.killers.killers[3][1] = h1h5;
    ctx.worker.killers.mateKillers[3][1] = h1h5;
    ctx.worker.pos.ply[0].depth = 2;
    ttStoreBound(ctx.worker, root, a1a5, 0, kBoundExact, 1);
    genAllMoves(ctx.worker.pos, root);
    scoreMoves(ctx.worker, root);
    markHashMove(root, ttProbe(ctx.worker, root));
    markKillers(ctx.worker, root, 3);
    EXPECT_EQ(wordOf(root, "a1a5"), kOrderHashMove | kOrderKiller | kOrderQuiet);
    EXPECT_EQ(wordOf(root, "h1h5"), kOrderMateKiller | kOrderQuiet) << "a mate killer is not marked twice";
    EXPECT_EQ(wordOf(root, "e1g1"), kOrderQuiet);
    EXPECT_GT(wordOf(root, "a1a5"), wordOf(root, "h1h5"));
    EXPECT_EQ(ctx.worker.stats.killerMarks, 2u);
}

TEST(MarkMoves, PreviousVariationMoveOutranksEverything) {
    EngineContext& ctx = setUpEngine("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    PlyRecord* root = ctx.worker.pos.ply;
    ctx.worker.prevPV[4].move = findMove(ctx, root, "e1f2");
    genAllMoves(ctx.worker.pos, root);
    scoreMoves(ctx.worker, root);
    markPvMove(ctx.worker, root, 4);
    EXPECT_EQ(wordOf(root, "e1f2"), kOrderPvMove | kOrderQuiet);
    EXPECT_GT(wordOf(root, "e1f2"), wordOf(root, "e4d5"));
    markHashMove(root, nullptr);  // no entry: nothing happens
    ctx.worker.prevPV[4].move = 0;
}

TEST(MoveSelection, LargestWordUnsignedFirstEarlierOnTies) {
    MoveEntry list[5] = {{1, 5}, {2, int32_t(0x80000000u)}, {3, 7}, {4, 7}, {5, int32_t(0x80000000u)}};
    Move order[5];
    for (int i = 0; i < 5; i++) {
        pickNextMove(list + i, list + 5);
        order[i] = list[i].move;
    }
    EXPECT_EQ(order[0], 2u);
    EXPECT_EQ(order[1], 5u);
    EXPECT_EQ(order[2], 3u);
    EXPECT_EQ(order[3], 4u);
    EXPECT_EQ(order[4], 1u);
}

}  // namespace
