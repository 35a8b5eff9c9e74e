// Ordering words: capture order, exchange test, promotions, quiet history,
// killers, table and variation flags.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/quiesce.h"
#include "search/think.h"
#include "search_helpers.h"

namespace {

// The order the words give: the moves of the list, best first.
std::vector<std::string> orderedMoves(PlyRecord* root) {
    // The list ends where the next ply's list starts, so the moves must have been generated for
    // this ply before the call.
    MoveEntry* end = root[1].listStart;
    std::vector<std::string> order;
    char buffer[8];
    // Each pick brings the best remaining entry to the front of the unsorted part. The list itself
    // is therefore reordered, but every move keeps its word, and a second call gives the same
    // order.
    for (MoveEntry* next = root->listStart; next < end; next++) {
        pickNextMove(next, end);
        order.push_back(moveToText(next->move, buffer));
    }
    return order;
}

// Each row: the first move is searched before the second.
struct Before {
    const char* first;
    const char* second;
};

// The rows are separate pairs and not a full order, so moves without a row may stand anywhere. A
// missing move gets the place after the last one; as the second of a pair it would pass the
// comparison, which is why the lambda reports it itself.
void expectOrder(const std::vector<std::string>& order, std::initializer_list<Before> rows, const char* fen) {
    auto place = [&](const char* move) {
        auto at = std::find(order.begin(), order.end(), move);
        EXPECT_NE(at, order.end()) << fen << ": no move " << move;
        return at - order.begin();
    };
    for (const Before& row : rows) EXPECT_LT(place(row.first), place(row.second)) << fen << ": " << row.first << " before " << row.second;
}

TEST(CaptureOrder, MostValuableVictimThenLeastValuableAttacker) {
    struct Row {
        int mover, victim;
    };
    // Best first: among good captures the larger victim, then the smaller attacker.
    const Row good[] = {{kWhitePawn, kBlackQueen},    {kWhiteKnight, kBlackQueen},  {kWhiteQueen, kBlackQueen},
                        {kWhiteKnight, kBlackBishop}, {kWhiteBishop, kBlackKnight}, {kBlackPawn, kEpTakesWhitePawn}};
    // Neighbours are compared strictly, so equal words would fail too. A bishop ranks above a
    // knight as victim: knight takes bishop comes before bishop takes knight. En passant has a
    // victim code of its own and still counts as a good capture.
    for (size_t i = 0; i + 1 < std::size(good); i++)
        EXPECT_GT(captureOrder[good[i].mover][good[i].victim], captureOrder[good[i + 1].mover][good[i + 1].victim]) << i;
    for (const Row& row : good) EXPECT_TRUE(captureOrder[row.mover][row.victim] & kOrderGoodCapture);
    // A piece taking a cheaper one waits for the exchange test; so does the king.
    for (Row row : {Row{kWhiteQueen, kBlackPawn}, Row{kBlackKing, kWhiteRook}})
        EXPECT_TRUE(captureOrder[row.mover][row.victim] & kOrderBadCapture) << row.mover;
    // The promotion rows stay zero for all 16 victims, and columns 14 and 15 stay zero for all 16
    // movers. Adding a value there would change the place of capturing promotions, which the main
    // search's order below expects after a quiet king move.
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(captureOrder[kWhitePromotes][i], 0u);
        EXPECT_EQ(captureOrder[kBlackPromotes][i], 0u);
        EXPECT_EQ(captureOrder[i][14], 0u);
        EXPECT_EQ(captureOrder[i][15], 0u);
    }
}

TEST(ScoreMoves, OrderOfCapturesQuietMovesAndPromotions) {
    struct Case {
        const char* fen;
        std::initializer_list<Before> rows;
    };
    const Case cases[] = {
        // Pawn takes queen, then rook takes queen (no exchange test), then pawn takes pawn, then quiet moves.
        {"4k3/8/4pn2/3q1p2/2P1P3/1B6/8/3RK2R w - - 0 1",
         {{"c4d5", "d1d5"}, {"e4d5", "d1d5"}, {"d1d5", "e4f5"}, {"e4f5", "e1f1"}, {"e4f5", "h1h2"}}},
        // A queen taking a defended pawn loses it: after every quiet move.
        {"4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", {{"d1d3", "d1d5"}, {"e1f1", "d1d5"}, {"d1h5", "d1d5"}}},
        // Bishop takes a defended knight: still a good capture.
        {"4k3/8/4p3/3n4/8/1B6/8/4K3 w - - 0 1", {{"b3d5", "b3c4"}, {"b3d5", "e1f1"}}},
        // Queen, then rook, bishop and knight promotions, then quiet moves; capturing
        // promotions are left to the capture table, which gives them nothing here.
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
         {{"b7b8Q", "b7b8R"}, {"b7b8R", "b7b8B"}, {"b7b8B", "b7b8N"}, {"b7b8N", "e1f1"}, {"e1f1", "b7a8Q"},
          {"e1f1", "b7a8N"}}},
    };
    for (const Case& c : cases) {
        EngineContext& ctx = setUpEngine(c.fen);
        PlyRecord* root = ctx.worker.pos.ply;
        // Scoring writes a word into each generated entry, so generation has to come first and
        // selection last.
        genAllMoves(ctx.worker.pos, root);
        scoreMoves(ctx.worker, root);
        expectOrder(orderedMoves(root), c.rows, c.fen);
    }
}

TEST(ScoreMoves, HistoryOrdersTheQuietMoves) {
    const char* fen = "4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1";
    EngineContext& ctx = setUpEngine(fen);
    PlyRecord* root = ctx.worker.pos.ply;
    // The index is built from the packed move with no captured piece, the same form as the
    // generated quiet move. The only capture here loses the queen for a pawn, so no good capture
    // can stand before d1d2.
    ctx.worker.history.history[historyIndex(packMove(D1, D2, kWhiteQueen, 0))] = 1234;
    genAllMoves(ctx.worker.pos, root);
    scoreMoves(ctx.worker, root);
    std::vector<std::string> order = orderedMoves(root);
    EXPECT_EQ(order.front(), "d1d2") << "the quiet move with history comes first here";
    expectOrder(order, {{"d1d2", "d1d3"}, {"d1d3", "d1d5"}}, fen);
    // Put back to zero so that the value cannot reorder quiet moves in a later test.
    ctx.worker.history.history[historyIndex(packMove(D1, D2, kWhiteQueen, 0))] = 0;
}

// Unlike scoreMoves on the same position, which puts b7a8Q after a quiet king move, the quiescence
// words rank capturing and plain promotions alike by the new piece.
TEST(ScoreMoves, QuiescenceRanksEveryPromotionByItsPiece) {
    const char* fen = "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1";
    EngineContext& ctx = setUpEngine(fen);
    PlyRecord* root = ctx.worker.pos.ply;
    genAllMoves(ctx.worker.pos, root);
    scoreQuiesceMoves(ctx.worker, root);
    EXPECT_EQ(wordOf(root, "b7a8Q"), wordOf(root, "b7b8Q")) << "a capturing queen promotion is a queen promotion";
    expectOrder(orderedMoves(root), {{"b7a8Q", "b7a8N"}, {"b7b8Q", "b7b8N"}, {"b7a8N", "e1f1"}}, fen);
}

// The order quiescence searches its moves in, with every exchange played out first.
std::vector<MoveEntry> orderWithFinalWords(EngineContext& ctx, PlyRecord* root, int* losing) {
    // This builds the reference order: all doubtful captures are settled before the first pick,
    // where pickSettledMove has to settle them while picking.
    MoveEntry* end = genAllMoves(ctx.worker.pos, root);
    scoreQuiesceMoves(ctx.worker, root);
    for (MoveEntry* e = root->listStart; e < end; e++) {
        // A word is provisional when it says good capture but the table marks the same mover and
        // victim as bad, meaning the exchange has not been played out yet.
        bool provisional = (uint32_t(e->score) & kOrderGoodCapture) &&
                           (captureOrder[moveKind(e->move)][moveCaptureField(e->move)] & kOrderBadCapture);
        // Only a real loss demotes the move; an even exchange of 0 stays among the good captures.
        if (provisional && staticExchange(ctx.worker, root, moveFrom(e->move), moveTo(e->move)) < 0) {
            // Flipping both bits moves the capture from the good class to the bad one and leaves
            // the rest of the word alone, so the order inside the class is kept.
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
        scoreNodeMoves(ctx.worker, root, nullptr, 0);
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
    ttStoreBound(ctx.worker, root, 2, a1a5, 0, kBoundExact, 1);
    genAllMoves(ctx.worker.pos, root);
    scoreNodeMoves(ctx.worker, root, ttProbe(ctx.worker, root), 3);
    std::vector<std::string> order = orderedMoves(root);
    EXPECT_EQ(order[0], "a1a5") << "the table move and killer first";
    EXPECT_EQ(order[1], "h1h5") << "the mate killer next";
    expectOrder(order, {{"h1h5", "e1g1"}, {"h1h5", "a1a2"}}, "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    EXPECT_EQ(ctx.worker.stats.killerMarks, 2u);
}

TEST(MarkMoves, PreviousVariationMoveOutranksEverything) {
    EngineContext& ctx = setUpEngine("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    PlyRecord* root = ctx.worker.pos.ply;
    ctx.worker.prevPV[4].move = findMove(ctx, root, "e1f2");
    genAllMoves(ctx.worker.pos, root);
    scoreMoves(ctx.worker, root);
    markPvMove(ctx.worker, root, 4);
    std::vector<std::string> order = orderedMoves(root);
    EXPECT_EQ(order[0], "e1f2") << "before the pawn takes the queen";
    EXPECT_EQ(order[1], "e4d5");
    // No table entry: no move is flagged as the table's. The first pick
    // stops at the largest word the scoring and the flag left.
    scoreNodeMoves(ctx.worker, root, nullptr, 4);
    for (const MoveEntry* e = root->listStart; e < root[1].listStart; e++) {
        char text[kMoveTextSize];
        EXPECT_EQ(uint32_t(e->score) & kOrderHashMove, 0u) << moveToText(e->move, text);
    }
    markPvMove(ctx.worker, root, 4);
    pickSettledMove(ctx.worker, root, root->listStart, root[1].listStart);
    EXPECT_EQ(root->listStart->move, ctx.worker.prevPV[4].move);
    ctx.worker.prevPV[4].move = 0;
}

// The words are compared as unsigned numbers: 0x80000000 is negative as int32_t and would come
// last in a signed comparison. Moves 2 and 5 share that word and 3 and 4 share 7; in each pair the
// earlier entry wins, giving 2, 5, 3, 4, 1.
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
