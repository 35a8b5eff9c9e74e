/*
 * Checks how moves become algebraic text and how typed moves are played into a game. A generated
 * list entry goes through prepareSan into a record and from there through sanToText into text.
 * FAdvance takes the other way, from text to a played move, and leaves the new position in
 * pos.ply[0]; undoLastMove takes the last move back. A refused text returns 0 and prints a line,
 * so tests that expect refusals capture the output.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/notation.h"
#include "board_helpers.h"

namespace {

// Walks the generated list in place, because prepareSan wants the entry and not just the move. A
// move missing from the list gives a text that equals no expected one, so a mistyped row fails.
std::string san(const char* fen, const std::string& move) {
    Position& pos = setUp(fen);
    PlyRecord* root = pos.ply;
    MoveEntry* end = genAllMoves(pos, root);
    char buffer[6], text[kSanTextSize];
    for (MoveEntry* e = root->listStart; e < end; ++e) {
        if (move != moveToText(e->move, buffer)) continue;
        SanRecord record;
        prepareSan(pos, root, e, record);
        return sanToText(record, text);
    }
    return "(no such move)";
}

TEST(Notation, StandardAlgebraic) {
    struct Case {
        const char* fen;
        const char* move;
        const char* expected;
    };
    // A second piece that can reach the square calls for the file, or for the rank if both stand
    // on the same file. With queens on a1, a3 and c1 all reaching b2, a1 shares its file with one
    // and its rank with the other, so both are written: Qa1b2. A promotion gets its check sign
    // from the new piece: on e8 the queen attacks h8, the knight does not.
    const Case cases[] = {
        {kStartPositionFen, "e2e4", "e4"},
        {kStartPositionFen, "g1f3", "Nf3"},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "e4d5", "exd5"},
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "b1d2", "Nbd2"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
        {"4k3/8/8/8/4N3/8/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
        {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
        {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8Q", "e8=Q+"},
        {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8N", "e8=N"},
        {"k7/8/8/8/8/8/1p6/R3K3 b - - 0 1", "b2a1N", "bxa1=N"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8+"},
        {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8#"},
        {kKiwipeteFen, "e1g1", "O-O"},
        {kKiwipeteFen, "e1c1", "O-O-O"},
        {kKiwipeteFen, "e2a6", "Bxa6"},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8c8", "O-O-O"},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+"},
    };
    for (const Case& c : cases) EXPECT_EQ(san(c.fen, c.move), c.expected) << c.fen << " " << c.move;

    // A record with all fields zero, not filled by prepareSan, is written as the null move.
    SanRecord null{};
    char text[kSanTextSize];
    EXPECT_STREQ(sanToText(null, text), "0000");
}

TEST(Notation, PreparingLeavesTheListAndBoardIntact) {
    Position& pos = setUp(kKiwipeteFen);
    PlyRecord* root = pos.ply;
    MoveEntry* end = genAllMoves(pos, root);
    const std::vector<std::string> before = moveTexts(root->listStart, end);
    const BoardSnapshot board(pos);
    for (MoveEntry* e = root->listStart; e < end; ++e) {
        SanRecord record;
        prepareSan(pos, root, e, record);
    }
    EXPECT_EQ(moveTexts(root->listStart, end), before);
    // The next record's list must still start where the root's ends, or moves generated one ply
    // deeper would overwrite the root's.
    EXPECT_EQ(pos.ply[1].listStart, end);
    EXPECT_TRUE(BoardSnapshot(pos) == board);
}

TEST(Notation, AdvanceAcceptsCoordinateTextInAnyCase) {
    Position& pos = setUp(kStartPositionFen);
    EXPECT_EQ(FAdvance(pos, "E2E4"), 1);
    // The game's current position stays in ply[0] instead of moving up the array, so after White's
    // move it is Black's turn there.
    EXPECT_EQ(pos.ply[0].side, kBlack);
    EXPECT_EQ(FAdvance(pos, "e7e5"), 1);
    EXPECT_EQ(pos.game.historyLength, 2);
    EXPECT_EQ(pos.ply[0].listStart, pos.moveStack);
    // With White to move in ply[0], the records after it already hold alternating sides.
    EXPECT_EQ(pos.ply[1].side, kBlack);
    EXPECT_EQ(pos.ply[2].side, kWhite);
    char buffer[6];
    EXPECT_STREQ(moveToText(pos.game.gameMoves[0].move, buffer), "e2e4");
    EXPECT_STREQ(moveToText(pos.game.gameMoves[1].move, buffer), "e7e5");
    EXPECT_EQ(pos.game.keyHistory[2], pos.ply[0].key);
    // Deleted by hand below, which works because the EXPECT in between does not return early on
    // failure.
    Position& ref = *new Position{};
    setBoard(ref, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    EXPECT_EQ(pos.ply[0].key, ref.ply[0].key);
    delete &ref;
}

TEST(Notation, AdvanceCastlingWords) {
    Position& pos = setUp(kKiwipeteFen);
    EXPECT_EQ(FAdvance(pos, "O-O"), 1);
    EXPECT_EQ(pos.kingSquare[kWhite], G1);
    EXPECT_EQ(FAdvance(pos, "o-o-o"), 1);
    EXPECT_EQ(pos.kingSquare[kBlack], C8);
    EXPECT_EQ(pos.board[D8], kBlackRook);

    setUp(kStartPositionFen);
    // Bishop and knight still stand between king and rook, so castling is not legal here and both
    // texts are refused, with one printed line for each.
    testing::internal::CaptureStdout();
    EXPECT_EQ(FAdvance(pos, "O-O"), 0);
    EXPECT_EQ(FAdvance(pos, "0-0"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "# we have a problem FAdvance failed for O-O\n# we have a problem FAdvance failed for 0-0\n");
}

TEST(Notation, AdvanceNeedsThePromotionPiece) {
    Position& pos = setUp("7k/4P3/8/8/8/8/8/K7 w - - 0 1");
    const BoardSnapshot before(pos);
    const uint64_t key = pos.ply[0].key;
    testing::internal::CaptureStdout();
    // A promotion without its piece is refused and does not become a queen by default.
    EXPECT_EQ(FAdvance(pos, "e7e8"), 0);
    EXPECT_EQ(FAdvance(pos, "e2e4"), 0);
    EXPECT_EQ(FAdvance(pos, ""), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "# we have a problem FAdvance failed for e7e8\n# we have a problem FAdvance failed for e2e4\n"
              "# we have a problem FAdvance failed for \n");
    // None of the refused texts, the empty one included, may leave a trace on the board or in the
    // key.
    EXPECT_TRUE(BoardSnapshot(pos) == before);
    EXPECT_EQ(pos.ply[0].key, key);
    EXPECT_EQ(FAdvance(pos, "e7e8n"), 1);
    EXPECT_EQ(pos.board[E8], kWhiteKnight);
    setUp("7k/4P3/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(FAdvance(pos, "e7e8Q"), 1);
    EXPECT_EQ(pos.board[E8], kWhiteQueen);
}

TEST(Notation, AdvanceGrowsTheGameRecordPastItsFirstRoom) {
    Position& pos = setUp(kStartPositionFen);
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    // Goes well past the reserved room so that the game record has to grow. The checks below
    // expect the last move to be g1f3, so 3 * kReservedGameMoves must be a multiple of four.
    const int plies = 3 * kReservedGameMoves + 1;
    testing::internal::CaptureStdout();
    for (int k = 0; k < plies; ++k) {
        // The last move is played, taken back and then played again by the common line below,
        // which tests undo on a record that has already grown.
        if (k == plies - 1) {
            const BoardSnapshot beforeLast(pos);
            ASSERT_EQ(FAdvance(pos, shuffle[k % 4]), 1) << k;
            undoLastMove(pos);
            EXPECT_TRUE(BoardSnapshot(pos) == beforeLast) << "undo after a long game";
        }
        ASSERT_EQ(FAdvance(pos, shuffle[k % 4]), 1) << k;
        const size_t played = static_cast<size_t>(pos.game.historyLength);
        ASSERT_GE(pos.game.gameMoves.size(), played) << k;
        ASSERT_GE(pos.game.keyHistory.size(), played + kKeyHistoryMargin) << "no room for a search line at " << k;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(pos.game.historyLength, plies);
    EXPECT_EQ(pos.game.keyHistory[plies], pos.ply[0].key);
    // Four plies of the shuffle bring all knights home, so the same position and key come round
    // again.
    EXPECT_EQ(pos.game.keyHistory[plies - 4], pos.ply[0].key);
    char buffer[6];
    EXPECT_STREQ(moveToText(pos.game.gameMoves[plies - 1].move, buffer), "g1f3");
    EXPECT_EQ(pos.ply[0].side, kBlack);
    // Knight moves without captures do not reset the clock, so it equals the number of plies.
    EXPECT_EQ(pos.ply[0].halfmoveClock, plies);
}

TEST(Notation, UndoReplaysTheGameFromItsSetUp) {
    Position& pos = setUp(kStartPositionFen);
    const BoardSnapshot start(pos);
    // No move has been played yet, so the call must leave board and history length as they are.
    undoLastMove(pos);
    EXPECT_TRUE(BoardSnapshot(pos) == start);
    EXPECT_EQ(pos.game.historyLength, 0);

    FAdvance(pos, "e2e4");
    FAdvance(pos, "e7e5");
    const BoardSnapshot afterTwo(pos);
    const uint64_t key = pos.ply[0].key;
    FAdvance(pos, "g1f3");
    undoLastMove(pos);
    EXPECT_EQ(pos.game.historyLength, 2);
    EXPECT_TRUE(BoardSnapshot(pos) == afterTwo);
    EXPECT_EQ(pos.ply[0].key, key);
    EXPECT_EQ(pos.ply[0].side, kWhite);
    // The stored set-up remains the start of the game and is not replaced by the position reached
    // after undoing.
    EXPECT_STREQ(pos.game.setupFen, kStartPositionFen);
}

}  // namespace
