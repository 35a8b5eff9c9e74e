/*
 * Makes moves on the shared position and checks the result in two ways: the new ply record against
 * a fresh set-up of the same FEN on a second board, and the board arrays after unmaking against a
 * snapshot. A move made from one record leaves its result in the next, so pos.ply[1] is the
 * position after a move from the root. Broad tests walk the fixture files, small ones pin single
 * rules such as castling rights, check values, keys and the null move.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/keys.h"
#include "board/makemove.h"
#include "board_helpers.h"

namespace {

// A second position for set-ups that must not disturb the one under test.
Position& referencePosition() {
    static Position* pos = new Position{};
    // Called for its side effect: the attack tables and hash keys get built even if this position
    // is asked for first.
    testPosition();
    return *pos;
}

// Castling, promotion and en passant, the moves whose key is not compared with that of a set-up.
// Capture fields from kEpTakesWhitePawn upwards mean en passant; lower ones except 0 are plain
// captures.
bool specialMove(Move m) { return isCastling(m) || isPromotion(m) || moveCaptureField(m) >= kEpTakesWhitePawn; }

// Plays a line of coordinate moves from the root; returns the last record.
PlyRecord* playLine(Position& pos, const std::vector<std::string>& line) {
    // Play starts at the root record, so the board must be at its root too, as it is just after
    // setUp.
    PlyRecord* rec = pos.ply;
    for (const std::string& text : line) {
        const Move m = findMove(pos, rec, text);
        // ASSERT macros need a function that returns void. A missing move is therefore reported
        // with EXPECT, and the line ends early at the last record reached.
        EXPECT_NE(m, 0u) << text;
        if (!m) return rec;
        makeMove(pos, rec, m);
        ++rec;
    }
    return rec;
}

// The record made incrementally agrees with a fresh set-up of the same position.
void expectSameAsSetUp(Position& pos, const PlyRecord* rec, bool sameKeys, const std::string& where) {
    const std::string fen = toFen(pos, rec);
    Position& ref = referencePosition();
    // The FEN goes to the second board because setting up pos would overwrite the very record
    // being checked.
    setBoard(ref, fen.c_str());
    const PlyRecord& fresh = ref.ply[0];
    // A failed ASSERT returns from this helper only, so the caller still goes on to unmake its
    // move.
    ASSERT_EQ(rec->side, fresh.side) << where;
    ASSERT_EQ(rec->otherSide, fresh.otherSide) << where;
    ASSERT_EQ(rec->pinned, fresh.pinned) << where << " " << fen;
    ASSERT_EQ(rec->pinners, fresh.pinners) << where << " " << fen;
    ASSERT_EQ(rec->checkCount, fresh.checkCount) << where << " " << fen;
    ASSERT_EQ(rec->castleRights, fresh.castleRights) << where;
    ASSERT_EQ(rec->epSquare, fresh.epSquare) << where << " " << fen;
    ASSERT_EQ(rec->ownMaterial, fresh.ownMaterial) << where;
    ASSERT_EQ(rec->oppMaterial, fresh.oppMaterial) << where;
    ASSERT_EQ(rec->ownPawnMaterial, fresh.ownPawnMaterial) << where;
    ASSERT_EQ(rec->oppPawnMaterial, fresh.oppPawnMaterial) << where;
    ASSERT_EQ(std::memcmp(pos.pieceCount, ref.pieceCount, sizeof pos.pieceCount), 0) << where;
    ASSERT_EQ(std::memcmp(pos.materialSignature, ref.materialSignature, 2), 0) << where;
    ASSERT_EQ(std::memcmp(pos.pieces, ref.pieces, 16 * sizeof(Bitboard)), 0) << where;
    // After a special move the key made step by step differs from the set-up key, so keys are
    // compared just for the other moves.
    if (sameKeys) {
        ASSERT_EQ(rec->key, fresh.key) << where << " " << fen;
        ASSERT_EQ(rec->pawnKey, fresh.pawnKey) << where;
    }
}

// Every legal move of every fixture position: the new record matches a
// fresh set-up (keys too unless the move castles, promotes or takes en
// passant), and unmaking restores the board arrays exactly.
TEST(MakeMove, EveryMoveOfEveryFixtureRoundTrips) {
    size_t moves = 0, special = 0;
    for (const char* name : {"perft_public.txt", "perft_random.txt"}) {
        for (const PerftCase& c : readFixture(name)) {
            Position& pos = setUp(c.fen.c_str());
            PlyRecord* root = pos.ply;
            const BoardSnapshot before(pos);
            const uint64_t key = root->key;
            for (Move m : listMoves(pos, root)) {
                makeMove(pos, root, m);
                // A fresh set-up has history length 0 and its own key at index 0, so the first
                // move's key belongs at index 1.
                ASSERT_EQ(pos.game.historyLength, 1);
                ASSERT_EQ(pos.game.keyHistory[1], pos.ply[1].key);
                // En passant also counts as a capture here, with the square the pawn moves to and
                // not the one the taken pawn stood on.
                ASSERT_EQ(pos.ply[1].lastCaptureSquare, moveCaptureField(m) ? moveTo(m) : -1);
                expectSameAsSetUp(pos, pos.ply + 1, !specialMove(m), c.fen + " move " + std::to_string(m));
                unmakeMove(pos, root, m);
                ASSERT_TRUE(BoardSnapshot(pos) == before) << c.fen << " move " << m;
                ASSERT_EQ(root->key, key);
                ++moves;
                special += specialMove(m);
            }
        }
    }
    // The lower bounds make the test fail if a fixture is missing or has shrunk; the loops alone
    // would pass with nothing checked.
    EXPECT_GT(moves, 10000u);
    EXPECT_GT(special, 100u);
}

// The check test of quiet moves agrees with making them, on every quiet move
// of the fixtures and of set-ups with castling, discovered and pawn checks.
TEST(MakeMove, QuietMoveChecksAgreesWithMakingTheMove) {
    std::vector<std::string> fens;
    for (const char* name : {"perft_public.txt", "perft_random.txt"})
        for (const PerftCase& c : readFixture(name)) fens.push_back(c.fen);
    // In the first set-up e1g1 brings the rook to f1, facing the king on f8. In the fifth b2b3
    // opens the long diagonal for the bishop on a1. In the sixth e4e5 keeps the pawn on the
    // e-file, so the queen behind it still gives no check.
    for (const char* fen : {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1",
                            "r3k3/8/8/8/8/8/8/3K4 b q - 0 1", "4k3/8/8/8/8/4K3/8/4R3 w - - 0 1",
                            "7k/8/8/8/8/8/1P6/B6K w - - 0 1", "4k3/8/8/8/4P3/8/8/4Q1K1 w - - 0 1",
                            "8/8/3k4/8/8/4P3/8/B5K1 w - - 0 1", "4k3/8/2n5/8/8/8/8/1Q2K3 b - - 0 1"})
        fens.push_back(fen);
    size_t quiet = 0, checking = 0;
    for (const std::string& fen : fens) {
        Position& pos = setUp(fen.c_str());
        PlyRecord* root = pos.ply;
        for (Move m : listMoves(pos, root)) {
            if (moveCaptureField(m) != 0 || isPromotion(m)) continue;
            // Asked before the move is made, because the answer must come from the position in
            // which it is still to be played.
            const bool predicted = quietMoveChecks(pos, root, m);
            makeMove(pos, root, m);
            ASSERT_EQ(predicted, pos.ply[1].checkCount != 0) << fen << " move " << m;
            unmakeMove(pos, root, m);
            ++quiet;
            checking += predicted;
        }
    }
    EXPECT_GT(quiet, 8000u);
    EXPECT_GT(checking, 400u) << quiet;
}

TEST(MakeMove, FirstMoveRecord) {
    Position& pos = setUp(kStartPositionFen);
    const uint64_t startKey = pos.ply[0].key;
    PlyRecord* rec = playLine(pos, {"e2e4"});
    // No black pawn stands beside e4 to take on e3, and the double step leaves the en-passant
    // square at 0.
    EXPECT_EQ(rec->epSquare, 0);
    EXPECT_EQ(rec->halfmoveClock, 0);
    EXPECT_EQ(rec->side, kBlack);
    // Own and opp follow the side to move, so own is Black's here. The sums are equal because
    // nothing has been taken.
    EXPECT_EQ(rec->ownMaterial, 3273);
    EXPECT_EQ(rec->oppMaterial, 3273);
    EXPECT_EQ(rec->ownPawnMaterial, 800);
    EXPECT_EQ(rec->oppPawnMaterial, 800);
    // Three terms change: the side to move, the pawn leaving e2 and the pawn reaching e4. XOR with
    // the same term both adds and removes it.
    EXPECT_EQ(rec->key, startKey ^ sideKey ^ pieceSquareKey[kWhitePawn][E2] ^ pieceSquareKey[kWhitePawn][E4]);
}

// The line ends with a plain capture, which is not among the special moves, so its keys must equal
// those of a set-up.
TEST(MakeMove, QuietLineKeyEqualsTheSetUpKey) {
    Position& pos = setUp(kStartPositionFen);
    PlyRecord* rec = playLine(pos, {"e2e4", "d7d5", "e4d5"});
    Position& ref = referencePosition();
    setBoard(ref, "rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2");
    EXPECT_EQ(rec->key, ref.ply[0].key);
    EXPECT_EQ(rec->pawnKey, ref.ply[0].pawnKey);
    EXPECT_EQ(pos.game.historyLength, 3);
    for (int k = 0; k <= 3; ++k) EXPECT_EQ(pos.game.keyHistory[k], pos.ply[k].key);
}

// Cuts the last two fields. The inner rfind finds the blank before the move number, the outer one
// the blank before the half-move clock, so "w - - 2 1" becomes "w - -".
std::string withoutClocks(const std::string& fen) { return fen.substr(0, fen.rfind(' ', fen.rfind(' ') - 1)); }

// Keys of lines with castling, promotion and en passant differ from the
// set-up key of the same position but agree between transposed lines.
TEST(MakeMove, SpecialMovesKeepKeysConsistentAlongLines) {
    struct Case {
        const char* fen;
        std::vector<std::string> first, second;
    };
    // Both lines of a case play the same moves in a different order. Their clocks may differ: in
    // the last case the first line ends with a pawn capture and clock 0, the second with two quiet
    // moves and clock 2.
    const Case cases[] = {
        {kStartPositionFen,
         {"g1f3", "g8f6", "g2g3", "g7g6", "f1g2", "f8g7", "e1g1", "e8g8"},
         {"g2g3", "g7g6", "g1f3", "g8f6", "f1g2", "f8g7", "e1g1", "e8g8"}},
        {"8/P7/8/7k/8/8/7p/K7 w - - 0 1", {"a7a8Q", "h2h1N", "a1b1", "h5g5"}, {"a1b1", "h5g5", "a7a8Q", "h2h1N"}},
        {"4k3/3p4/8/4P3/8/8/8/R3K3 b - - 0 1", {"e8f8", "a1a2", "d7d5", "e5d6"}, {"d7d5", "e5d6", "e8f8", "a1a2"}},
    };
    Position& ref = referencePosition();
    for (const Case& c : cases) {
        Position& pos = setUp(c.fen);
        const PlyRecord* end = playLine(pos, c.first);
        // Copied now, because the next setUp and line write over the records that end points into.
        const uint64_t first = end->key, firstPawns = end->pawnKey;
        const std::string fen = toFen(pos, end);
        setUp(c.fen);
        end = playLine(pos, c.second);
        EXPECT_EQ(withoutClocks(toFen(pos, end)), withoutClocks(fen));
        EXPECT_EQ(end->key, first) << c.fen;
        EXPECT_EQ(end->pawnKey, firstPawns) << c.fen;
        setBoard(ref, fen.c_str());
        EXPECT_NE(first, ref.ply[0].key) << c.fen;
    }
}

TEST(MakeMove, CastlingRightsFollowHomeSquares) {
    Position& pos = setUp("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(playLine(pos, {"h1h2"})->castleRights, 15 & ~kWhiteKingSide);
    setUp("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(playLine(pos, {"e1f1"})->castleRights, kBlackKingSide | kBlackQueenSide);
    setUp("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // The rook leaves a1 and takes on a8, so one move costs both sides their queen-side right: 15
    // loses two bits.
    EXPECT_EQ(playLine(pos, {"a1a8"})->castleRights, 15 & ~(kWhiteQueenSide | kBlackQueenSide));
    setUp("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    EXPECT_EQ(playLine(pos, {"e8g8"})->castleRights, kWhiteKingSide | kWhiteQueenSide);
    EXPECT_EQ(pos.board[F8], kBlackRook);
    EXPECT_EQ(pos.board[H8], 0);
    EXPECT_EQ(pos.kingSquare[kBlack], G8);
}

TEST(MakeMove, CheckCounts) {
    Position& pos = setUp("4k3/8/8/8/8/8/8/1N2K3 w - - 0 1");
    EXPECT_EQ(playLine(pos, {"b1d2", "e8d8", "d2c4", "d8e8", "c4d6"})->checkCount, 1);
    setUp("4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1");
    EXPECT_EQ(playLine(pos, {"e4c3"})->checkCount, 2);
    setUp("4k3/5N2/8/7B/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(playLine(pos, {"f7d6"})->checkCount, 3);
    setUp("4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1");
    EXPECT_EQ(playLine(pos, {"e4f6"})->checkCount, 3);
}

TEST(MakeMove, NullMove) {
    Position& pos = setUp("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 3 1");
    PlyRecord* root = pos.ply;
    const BoardSnapshot before(pos);
    makeNullMove(pos, root);
    const PlyRecord& next = pos.ply[1];
    // The clock of 3 from the FEN starts again at 0 and does not go on to 4.
    EXPECT_EQ(next.halfmoveClock, 0);
    EXPECT_EQ(next.epSquare, 0);
    // Both records share one list start, so moves generated after the null move are written over
    // those generated at the root.
    EXPECT_EQ(next.listStart, root->listStart);
    EXPECT_EQ(next.side, kWhite);
    EXPECT_EQ(next.castleRights, 15);
    // The chance to take on e3 lapses with the null move, so its key term goes out too; the e-file
    // has index 4.
    EXPECT_EQ(next.key, root->key ^ sideKey ^ epKey[4]);
    EXPECT_EQ(next.ownMaterial, root->oppMaterial);
    EXPECT_EQ(pos.game.historyLength, 1);
    EXPECT_EQ(pos.game.keyHistory[1], next.key);
    unmakeNullMove(pos);
    EXPECT_TRUE(BoardSnapshot(pos) == before);
}

TEST(MakeMove, NullMoveFindsPinsOfTheOtherSide) {
    Position& pos = setUp("4k3/4r3/8/8/8/8/4R3/4K3 b - - 0 1");
    makeNullMove(pos, pos.ply);
    // Pins are kept for the side to move. After Black's null move that is White, whose rook on e2
    // shields the king on e1 from the rook on e7.
    EXPECT_EQ(pos.ply[1].pinned, SquareBit[E2]);
    EXPECT_EQ(pos.ply[1].pinners, SquareBit[E7]);
    unmakeNullMove(pos);
}

}  // namespace
