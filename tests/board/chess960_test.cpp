#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/keys.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/perft.h"
#include "board_helpers.h"

namespace {

// The test position in Chess960 for one test, back to standard chess after it.
struct Chess960Scope {
    Chess960Scope() { testRules() = CastlingRules::kChess960; }
    ~Chess960Scope() { testRules() = CastlingRules::kStandard; }
};

// The piece code on every occupied square agrees with the bitboards.
bool boardAgreesWithBitboards(const Position& pos) {
    for (int square = 0; square < 64; ++square) {
        if (!(pos.pieces[kOccupied] & SquareBit[square])) continue;
        if (!(pos.pieces[pos.board[square]] & SquareBit[square])) return false;
    }
    return true;
}

TEST(Chess960, PerftMatchesStockfish) {
    Chess960Scope scope;
    expectFixtureCounts("perft_960.txt", 80);
}

// Every move of every fixture position, castling above all: making it keeps
// the board and bitboards in step, predicts checks as making it finds them,
// and unmaking restores the arrays and the key.
TEST(Chess960, EveryMoveRoundTrips) {
    Chess960Scope scope;
    size_t castles = 0;
    for (const PerftCase& c : readFixture("perft_960.txt")) {
        Position& pos = setUp(c.fen.c_str());
        PlyRecord* root = pos.ply;
        const BoardSnapshot before(pos);
        const uint64_t key = root->key;
        for (Move m : listMoves(pos, root)) {
            const bool quiet = moveCaptureField(m) == 0 && !isPromotion(m);
            const bool predicted = quiet && quietMoveChecks(pos, root, m);
            makeMove(pos, root, m);
            ASSERT_TRUE(boardAgreesWithBitboards(pos)) << c.fen << " move " << m;
            if (quiet) {
                ASSERT_EQ(predicted, pos.ply[1].checkCount != 0) << c.fen << " move " << m;
            }
            unmakeMove(pos, root, m);
            ASSERT_TRUE(BoardSnapshot(pos) == before) << c.fen << " move " << m;
            ASSERT_EQ(root->key, key);
            castles += isCastling(m);
        }
    }
    EXPECT_GT(castles, 20u);
}

struct RightsCase {
    const char* fen;
    bool chess960;
    int rights;
};

// X-FEN and Shredder-FEN letters; rights with no king or rook for them are
// dropped, and standard chess keeps only the king of e1 with its corner rook.
TEST(Chess960, CastlingLettersAreReadAsTheRulesAllow) {
    const RightsCase cases[] = {
        {"bqnb1rkr/pppppppp/8/8/8/8/PPPPPPPP/BQNB1RKR w HFhf - 0 1", true, 15},
        {"bqnb1rkr/pppppppp/8/8/8/8/PPPPPPPP/BQNB1RKR w KQkq - 0 1", true, 15},
        {"bqnb1rkr/pppppppp/8/8/8/8/PPPPPPPP/BQNB1RKR w HFhf - 0 1", false, 0},
        {"bqnb1rkr/pppppppp/8/8/8/8/PPPPPPPP/BQNB1RKR w KQkq - 0 1", false, 0},
        {kStartPositionFen, false, 15},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", false, 15},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", true, 15},
        {"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", false, 0},
        {"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", true, kWhiteKingSide},
        {"4k3/8/8/8/8/8/8/4K1R1 w Q - 0 1", true, 0},
        {"4k3/8/8/8/8/8/8/4K1R1 w A - 0 1", true, 0},
        {"4k3/8/8/8/8/8/4K3/6R1 w K - 0 1", true, 0},
        {"rr2k1rr/8/8/8/8/8/8/RR2K1RR w KBkb - 0 1", true, 15},
        {"rr2k1rr/8/8/8/8/8/8/RR2K1RR w KQkq - 0 1", false, 15},
        {"rr2k1rr/8/8/8/8/8/8/RR2K1RR w GBgb - 0 1", false, 0},
    };
    for (const RightsCase& c : cases) {
        testRules() = c.chess960 ? CastlingRules::kChess960 : CastlingRules::kStandard;
        EXPECT_EQ(setUp(c.fen).ply[0].castleRights, c.rights) << c.fen << (c.chess960 ? " in Chess960" : "");
    }
    testRules() = CastlingRules::kStandard;
}

TEST(Chess960, InnerAndOuterRooksAreDifferentPositions) {
    Chess960Scope scope;
    Position& pos = testPosition();
    const uint64_t outer = setUp("rr2k1rr/8/8/8/8/8/8/RR2K1RR w KQkq - 0 1").ply[0].key;
    EXPECT_EQ(pos.castling[castlingIndex(kWhite, false)].rookFrom, A1);
    const uint64_t inner = setUp("rr2k1rr/8/8/8/8/8/8/RR2K1RR w GBgb - 0 1").ply[0].key;
    EXPECT_EQ(pos.castling[castlingIndex(kWhite, false)].rookFrom, B1);
    EXPECT_EQ(pos.castling[castlingIndex(kWhite, true)].rookFrom, G1);
    EXPECT_NE(outer, inner);
    EXPECT_EQ(setUp("rr2k1rr/8/8/8/8/8/8/RR2K1RR w HAha - 0 1").ply[0].key, outer);
}

// The standard start keeps its key and castling word in Chess960's reading
// too, apart from the castling move, which becomes the king taking its rook.
TEST(Chess960, StandardKeysAreKept) {
    const uint64_t standard = setUp(kStartPositionFen).ply[0].key;
    Chess960Scope scope;
    EXPECT_EQ(setUp(kStartPositionFen).ply[0].key, standard);
    EXPECT_EQ(testPosition().castleKeys[15], castleKey[15]);
}

struct CastlingText {
    const char* fen;
    const char* uci;
    const char* xboard;
    const char* after;
};

// Castling written and read under both protocols, and what it leaves on the board.
TEST(Chess960, CastlingIsWrittenAndReadInBothNotations) {
    const CastlingText cases[] = {
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "g1h1", "O-O", "1r4kr/8/8/8/8/8/8/1R3RK1 b hb - 1 1"},
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "g1b1", "O-O-O", "1r4kr/8/8/8/8/8/8/2KR3R b hb - 1 1"},
        {"4k3/8/8/8/8/8/8/R4KR1 w GA - 0 1", "f1g1", "O-O", "4k3/8/8/8/8/8/8/R4RK1 b - - 1 1"},
        {"1r2k3/8/8/8/8/8/8/2R1K3 w C - 0 1", "e1c1", "O-O-O", "1r2k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RN2K2R w KQkq - 0 1", "e1h1", "O-O",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RN3RK1 b kq - 1 1"},
    };
    Chess960Scope scope;
    for (const CastlingText& c : cases) {
        for (CastlingNotation written : {CastlingNotation::kKingTakesRook, CastlingNotation::kCastlingWords}) {
            const char* text = written == CastlingNotation::kKingTakesRook ? c.uci : c.xboard;
            for (const char* given : {c.uci, c.xboard}) {
                Position& pos = setUp(c.fen);
                ASSERT_EQ(FAdvance(pos, given), 1) << c.fen << " " << given;
                char buffer[8];
                EXPECT_STREQ(moveToText(pos.game.gameMoves[0].move, buffer, written), text) << c.fen;
                std::string after = toFen(pos, pos.ply);
                EXPECT_EQ(after.substr(0, after.find(' ')), std::string(c.after).substr(0, after.find(' '))) << c.fen;
                undoLastMove(pos);
                EXPECT_EQ(toFen(pos, pos.ply).substr(0, after.find(' ')), std::string(c.fen).substr(0, after.find(' ')));
            }
        }
    }
}

// In standard chess castling stays the king's two-square move, and the king
// taking its own rook is no move.
TEST(Chess960, StandardCastlingTextIsUnchanged) {
    Position& pos = setUp("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(FAdvance(pos, "e1h1"), 0);
    ASSERT_EQ(FAdvance(pos, "e1g1"), 1);
    char buffer[8];
    EXPECT_STREQ(moveToText(pos.game.gameMoves[0].move, buffer), "e1g1");
    EXPECT_EQ(FAdvance(pos, "O-O-O"), 1);
    EXPECT_STREQ(moveToText(pos.game.gameMoves[1].move, buffer), "e8c8");
}

}  // namespace
