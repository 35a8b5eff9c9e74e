/*
 * Checks what setting up a position from FEN text leaves in the board, bitboards, ply records,
 * hash keys and game history, and how moves are packed and printed. Known positions are compared
 * field by field, while malformed and random texts go through expectConsistent, which only asks
 * that the redundant views of the board agree. Most tests set up one position after another
 * through setUp and keep using the first reference, because the same Position is filled again. The
 * last test plays moves, copies the game and checks that the copy is independent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "board/keys.h"
#include "board/notation.h"
#include "board_helpers.h"

namespace {

TEST(Position, StartPositionFields) {
    Position& pos = setUp(kStartPositionFen);
    const PlyRecord& root = pos.ply[0];
    EXPECT_EQ(root.side, kWhite);
    EXPECT_EQ(root.otherSide, kBlack);
    EXPECT_EQ(root.castleRights, 15);
    EXPECT_EQ(root.epSquare, 0);
    EXPECT_EQ(root.checkCount, 0);
    EXPECT_EQ(root.ownMaterial, 3273);
    EXPECT_EQ(root.oppMaterial, 3273);
    EXPECT_EQ(root.ownPawnMaterial, 800);
    EXPECT_EQ(root.oppPawnMaterial, 800);
    EXPECT_EQ(pos.materialSignature[kWhite], 31);
    EXPECT_EQ(pos.materialSignature[kBlack], 31);
    EXPECT_EQ(pos.pieceCount[kWhitePawn], 8);
    EXPECT_EQ(pos.pieceCount[kBlackPawn], 8);
    // Kings are left out of pieceCount; kingSquare tells where they stand.
    EXPECT_EQ(pos.pieceCount[kWhiteKing], 0);
    EXPECT_EQ(pos.pieceCount[kWhiteKnight], 2);
    EXPECT_EQ(pos.kingSquare[kWhite], E1);
    EXPECT_EQ(pos.kingSquare[kBlack], E8);
    EXPECT_EQ(pos.board[D8], kBlackQueen);
    // An empty square reads 0, which is also one of the twelve piece codes, so only the occupancy
    // bitboard can tell the two apart.
    EXPECT_EQ(pos.board[E4], 0);
    EXPECT_EQ(pos.pieces[kOccupied], 0xFFFF00000000FFFFULL);
    EXPECT_EQ(pos.pieces[kEmptySquares], ~pos.pieces[kOccupied]);
    EXPECT_EQ(pos.pieces[kWhitePieces], 0xFFFFULL);
    EXPECT_EQ(pos.game.fullMoveNumber, 1);
    EXPECT_EQ(pos.game.setupSide, kWhite);
    EXPECT_EQ(pos.game.historyLength, 0);
    EXPECT_EQ(pos.game.keyHistory[0], root.key);
    EXPECT_STREQ(pos.game.setupFen, kStartPositionFen);
    EXPECT_EQ(root.listStart, pos.moveStack);
    // The side to move is filled in for the whole ply stack at set-up, not only for the root: with
    // White to move, odd plies belong to Black.
    for (int n = 1; n < kMaxPly; ++n) ASSERT_EQ(pos.ply[n].side, n & 1 ? kBlack : kWhite);
}

TEST(Position, KeyIsTheXorOfItsTerms) {
    Position& pos = setUp(kStartPositionFen);
    // All four rights select castleKey[15]. White to move and a missing en passant square add no
    // term.
    uint64_t key = castleKey[15], pawnKey = 0;
    for (int s = 0; s < 64; ++s) {
        // Skipping empty squares matters here: their board value 0 would otherwise bring in the
        // keys of piece code 0.
        if (!(pos.pieces[kOccupied] & SquareBit[s])) continue;
        key ^= pieceSquareKey[pos.board[s]][s];
        if (pieceType(pos.board[s]) == kPawn) pawnKey ^= pieceSquareKey[pos.board[s]][s];
    }
    EXPECT_EQ(pos.ply[0].key, key);
    EXPECT_EQ(pos.ply[0].pawnKey, pawnKey);
    setUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(pos.ply[0].key, key ^ sideKey);
    setUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
    // Having no rights is a term of its own: castleKey[0] takes the place of castleKey[15] rather
    // than the term vanishing.
    EXPECT_EQ(pos.ply[0].key, key ^ castleKey[15] ^ castleKey[0]);
}

// The keys come from the C library's generator in its initial state, in the
// order en passant, castling, piece-square.
TEST(Position, HashKeysFollowTheInitialRandSequence) {
    // The engine's keys are set up before this test restarts the generator and draws the same
    // sequence for itself.
    testPosition();
    std::srand(1);
    auto next = [] {
        // Separate initialisers fix the order of the three draws; inside one expression the calls
        // could run in any order.
        uint64_t r1 = uint64_t(std::rand()), r2 = uint64_t(std::rand()), r3 = uint64_t(std::rand());
        // Shifts bind tighter than ^, so this is r1 ^ (r2 << 15) ^ (r3 << 30).
        return r1 ^ r2 << 15 ^ r3 << 30;
    };
    std::vector<uint64_t> sequence;
    // Eight en passant keys, sixteen castling keys, then just enough piece-square keys to reach
    // the first one of piece 1.
    for (int i = 0; i < 8 + 16 + 129; ++i) sequence.push_back(next());
    EXPECT_EQ(epKey[0], sequence[0]);
    EXPECT_EQ(epKey[7], sequence[7]);
    EXPECT_EQ(castleKey[0], sequence[8]);
    EXPECT_EQ(castleKey[15], sequence[23]);
    EXPECT_EQ(pieceSquareKey[0][0], sequence[24]);
    // Each piece takes up 128 draws in the table although the board has 64 squares, so piece 1
    // starts at index 24 + 128 = 152.
    EXPECT_EQ(pieceSquareKey[1][0], sequence[24 + 128]);
    EXPECT_NE(epKey[0], epKey[1]);
}

TEST(Position, EnPassantSquareKeptOnlyWhenCapturable) {
    Position& pos = setUp("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    const uint64_t withE3 = pos.ply[0].key;
    // No black pawn stands on d4 or f4, so e3 is dropped and the key equals that of the text
    // without it.
    EXPECT_EQ(pos.ply[0].epSquare, 0);
    setUp("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(pos.ply[0].key, withE3);

    setUp("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    const uint64_t without = pos.ply[0].key;
    setUp("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(pos.ply[0].epSquare, E3);
    // The en passant key depends on the file alone, counted from a = 0, so e3 uses epKey[4].
    EXPECT_EQ(pos.ply[0].key, without ^ epKey[4]);
}

// A square that no double step can have produced is not taken.
TEST(Position, ImpossibleEnPassantSquaresAreDropped) {
    const char* cases[] = {
        "4k3/8/8/8/3pP3/8/8/4K3 w - e3 0 1",   // white to move, target on the third rank
        "4k3/8/8/8/3p4/4P3/8/4K3 b - e3 0 1",  // target square occupied
        "4k3/8/8/8/3p4/8/8/4K3 b - e3 0 1",    // no pawn in front of it
        "4k3/8/8/8/3pP3/8/8/4K3 b - e9 0 1",   // no such square
    };
    for (const char* fen : cases) EXPECT_EQ(setUp(fen).ply[0].epSquare, 0) << fen;
}

TEST(Position, ClocksAndDefaults) {
    // The text ends after the en passant field, so both counters take their defaults.
    Position& pos = setUp("4k3/8/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(pos.ply[0].halfmoveClock, 0);
    EXPECT_EQ(pos.game.fullMoveNumber, 1);
    setUp("4k3/8/8/8/8/8/8/4K3 b - - 17 42");
    EXPECT_EQ(pos.ply[0].halfmoveClock, 17);
    EXPECT_EQ(pos.game.fullMoveNumber, 42);
    EXPECT_EQ(pos.game.setupSide, kBlack);
    // Move number 0 is raised to 1.
    setUp("4k3/8/8/8/8/8/8/4K3 w - - 3 0");
    EXPECT_EQ(pos.game.fullMoveNumber, 1);
}

TEST(Position, CastlingRightsNeedKingAndRookAtHome) {
    EXPECT_EQ(setUp("4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1").ply[0].castleRights, 0);
    EXPECT_EQ(setUp("r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1").ply[0].castleRights, kWhiteKingSide | kBlackQueenSide);
    // The unknown letter x is passed over and the letters after it still count; only Black's king
    // side, which the text does not name, is missing.
    EXPECT_EQ(setUp("r3k2r/8/8/8/8/8/8/R3K2R w KxQq - 0 1").ply[0].castleRights,
              kWhiteKingSide | kWhiteQueenSide | kBlackQueenSide);
}

TEST(Position, PinsAndChecksOfTheSetUp) {
    Position& pos = setUp("4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1");
    // The pinned set holds the piece of the side to move that shields its king, and pinners the
    // enemy piece behind the pin.
    EXPECT_EQ(pos.ply[0].pinned, SquareBit[E2]);
    EXPECT_EQ(pos.ply[0].pinners, SquareBit[E7]);
    EXPECT_EQ(pos.ply[0].checkCount, 0);
    // checkCount is not a plain number of checkers. The values here fit 1 for a pawn or knight and
    // 2 for a sliding piece: knight and rook give 3, a rook alone 2, a pawn 1, bishop and rook 4.
    EXPECT_EQ(setUp("4k3/8/3N4/8/8/8/8/4RK2 b - - 0 1").ply[0].checkCount, 3);  // knight and rook
    EXPECT_EQ(setUp("4k3/8/8/8/8/8/8/4RK2 b - - 0 1").ply[0].checkCount, 2);
    EXPECT_EQ(setUp("4k3/3P4/8/8/8/8/8/5K2 b - - 0 1").ply[0].checkCount, 1);
    EXPECT_EQ(setUp("4k3/8/8/8/1b6/8/8/4K2r w - - 0 1").ply[0].checkCount, 4);  // bishop and rook
}

TEST(Position, MoveToText) {
    // Room for four square characters, a promotion letter and the terminator.
    char buffer[6];
    EXPECT_STREQ(moveToText(0, buffer), "0000");
    EXPECT_STREQ(moveToText(packMove(E7, E8, kWhitePromotes, 0, kPromoteKnight), buffer), "e7e8N");
    EXPECT_STREQ(moveToText(packMove(B2, A1, kBlackPromotes, kWhiteRook, kPromoteQueen), buffer), "b2a1Q");
    EXPECT_STREQ(moveToText(packMove(E1, G1, kWhiteCastles, 0), buffer), "e1g1");
    EXPECT_STREQ(moveToText(packMove(E5, D6, kWhitePawn, kEpTakesBlackPawn), buffer), "e5d6");
    EXPECT_STREQ(moveToText(packMove(H8, A1, kBlackQueen, 0), buffer), "h8a1");
}

TEST(Position, MoveWordFields) {
    const Move m = packMove(B7, A8, kWhitePromotes, kBlackRook, kPromoteBishop);
    EXPECT_EQ(moveFrom(m), B7);
    EXPECT_EQ(moveTo(m), A8);
    EXPECT_EQ(moveKind(m), kWhitePromotes);
    EXPECT_EQ(moveCaptureField(m), kBlackRook);
    EXPECT_EQ(movePromotion(m), kPromoteBishop);
    // All fields together fit in the low 22 bits.
    EXPECT_EQ(m >> 22, 0u);
}

TEST(Position, SetupTextIsCutToItsField) {
    std::string fen = std::string(kStartPositionFen) + std::string(400, ' ');
    Position& pos = setUp(fen.c_str());
    // Only the stored copy is cut, leaving room for the terminator; the fields are still parsed as
    // usual.
    EXPECT_EQ(std::strlen(pos.game.setupFen), size_t(kSetupFenSize - 1));
    EXPECT_EQ(pos.ply[0].castleRights, 15);
}

// Board, bitboards, counts and material agree with each other.
void expectConsistent(const Position& pos, const std::string& text) {
    Bitboard colours = 0;
    for (int code = 0; code < 12; ++code) {
        ASSERT_EQ(pos.pieces[code] & ~pos.pieces[colourSet(pieceColour(code))], 0u) << text;
        colours |= pos.pieces[code];
        // b &= b - 1 clears the lowest set bit, so each piece of this code is visited once.
        for (Bitboard b = pos.pieces[code]; b; b &= b - 1) {
            ASSERT_EQ(pos.board[lsbIndex(b)], code) << text;
        }
        if (pieceType(code) != kKing) {
            ASSERT_EQ(pos.pieceCount[code], std::popcount(pos.pieces[code])) << text;
        }
    }
    ASSERT_EQ(colours, pos.pieces[kOccupied]) << text;
    ASSERT_EQ(pos.pieces[kEmptySquares], ~pos.pieces[kOccupied]) << text;
    ASSERT_EQ(pos.pieces[kBlackPieces] & pos.pieces[kWhitePieces], 0u) << text;
    // The king squares must stay valid indexes even when the text places no king at all.
    ASSERT_LT(pos.kingSquare[0], 64) << text;
    ASSERT_LT(pos.kingSquare[1], 64) << text;
    for (int s = 0; s < 64; ++s) {
        if (!(pos.pieces[kOccupied] & SquareBit[s])) {
            ASSERT_EQ(pos.board[s], 0) << text;
        }
    }
}

// Whatever text it gets, the parser stays inside its text and the board.
TEST(Position, ParserIsTotal) {
    const char* cases[] = {
        "",
        " ",
        "w",
        "8/8/8",
        "rnbqkbnr/pppppppp",
        "99999999999999999999999999/8/8/8/8/8/8/8 w - - 0 1",
        "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp",
        "K7/8/8/8/8/8/8/k7 w KQkq z9 -5 -3",
        "K7/8/8/8/8/8/8/k7 w KQkq e",
        "K7/8/8/8/8/8/8/k7 w KQkq e3 99999999999999999999 99999999999999999999",
        "////////////////////////",
        "k7/8/8/8/8/8/8/7K w - - 0 1 trailing words here",
        "1p1p1p1p1p1p1p1p1p1p1p1p1p1p1p1p/xyz/\xff\xfe/8/8/8/8/8 \xff",
    };
    for (const char* fen : cases) {
        Position& pos = setUp(fen);
        expectConsistent(pos, fen);
    }
    std::mt19937 random(11);
    // Mostly characters that mean something in a FEN, so many random texts get past the first
    // checks and reach the later fields.
    const std::string alphabet = "pnbrqkPNBRQK12345678/ wb-KQkqabcdefgh0123456789x";
    for (int n = 0; n < 5000; ++n) {
        std::string fen;
        const int length = int(random() % 120);
        for (int i = 0; i < length; ++i) fen += alphabet[random() % alphabet.size()];
        Position& pos = setUp(fen.c_str());
        expectConsistent(pos, fen);
    }
}

}  // namespace

// A helper's copy of a game in progress stands in the same position with
// the same history, and generates into its own move stack.
TEST(Position, ACopyHasTheBoardAndHistoryAndItsOwnMoveLists) {
    Position& pos = setUp(kKiwipeteFen);
    for (const char* move : {"a1b1", "h8g8", "e2d1", "a6b5"}) ASSERT_EQ(FAdvance(pos, move), 1) << move;
    // The target already holds another game with a move played, so anything copyPosition fails to
    // overwrite shows up below.
    static Position* copy = new Position{};
    setBoard(*copy, kStartPositionFen);
    FAdvance(*copy, "e2e4");
    copyPosition(*copy, pos);

    EXPECT_TRUE(BoardSnapshot(*copy) == BoardSnapshot(pos));
    EXPECT_EQ(toFen(*copy, copy->ply), toFen(pos, pos.ply));
    EXPECT_EQ(copy->ply[0].key, pos.ply[0].key);
    // The list pointer must lead into the copy's own stack; copied as it stands it would still
    // point into pos.
    EXPECT_EQ(copy->ply[0].listStart, copy->moveStack);
    for (int n = 1; n < kMaxPly; ++n) ASSERT_EQ(copy->ply[n].side, pos.ply[0].side ^ (n & 1)) << n;
    EXPECT_STREQ(copy->game.setupFen, kKiwipeteFen);
    EXPECT_EQ(copy->game.fullMoveNumber, pos.game.fullMoveNumber);
    // There is one key more than there are moves, because index 0 holds the set-up position: four
    // moves give five keys.
    for (int k = 0; k <= pos.game.historyLength; ++k) ASSERT_EQ(copy->game.keyHistory[k], pos.game.keyHistory[k]) << k;
    for (int k = 0; k < pos.game.historyLength; ++k) ASSERT_EQ(copy->game.gameMoves[k].move, pos.game.gameMoves[k].move);

    // The castling rights left (white's king side, black's queen side) and
    // every other move count the same from the copy, whose lists stay apart.
    genAllMoves(pos, pos.ply);
    // The root list runs from the start of the stack to where the list of ply 1 begins.
    const std::vector<MoveEntry> lists(pos.moveStack, pos.ply[1].listStart);
    EXPECT_EQ(perftCount(*copy, copy->ply, 3), perftCount(pos, pos.ply, 3));
    EXPECT_TRUE(std::equal(lists.begin(), lists.end(), pos.moveStack,
                           [](const MoveEntry& a, const MoveEntry& b) { return a.move == b.move; }));
    // The copy can take back a move played before it was made, and its source keeps its full
    // history.
    undoLastMove(*copy);
    EXPECT_EQ(copy->game.historyLength, pos.game.historyLength - 1);
}
