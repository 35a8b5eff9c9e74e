/*
 * Checks the move generators against exact lists, against order rules and against making the moves
 * on the board. A generator writes entries from a start pointer and returns the end, so a list is
 * the range between the two. genQuiets starts where genCaptures stopped, which joins both lists
 * into one run, and the next ply's listStart marks the end of that run. When the side to move is
 * in check, genEvasions takes the place of both. For the fixture positions, helper functions turn
 * each move into a class number that must not fall along the list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board_helpers.h"

namespace {

using Texts = std::vector<std::string>;

// setUp returns the shared board, so the moves are turned into texts at once and stay valid after
// the next set-up.
Texts allMoveTexts(const char* fen) {
    Position& pos = setUp(fen);
    PlyRecord* root = pos.ply;
    return moveTexts(root->listStart, genAllMoves(pos, root));
}

// Keeps the list order, so comparing the result with expected texts checks the order as well as
// the moves.
Texts movesFrom(const Texts& moves, const std::string& square) {
    Texts result;
    for (const std::string& m : moves)
        if (m.substr(0, 2) == square) result.push_back(m);
    return result;
}

// The order is part of what is tested: knights by rising origin square, then single pawn pushes,
// then double pushes.
TEST(MoveGen, StartPositionOrder) {
    const Texts expected = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3",
                            "g2g3", "h2h3", "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4"};
    EXPECT_EQ(allMoveTexts(kStartPositionFen), expected);
}

// A pinned piece may still move along the line of its pin, which is why the rook on e4 can take on
// e8 and the knight there has no move. Pinned pawns list the double push before the single one,
// the reverse of the order in the start position.
TEST(MoveGen, PinnedPieces) {
    EXPECT_EQ(movesFrom(allMoveTexts("4r2k/8/8/8/4R3/8/8/4K3 w - - 0 1"), "e4"),
              (Texts{"e4e8", "e4e2", "e4e3", "e4e5", "e4e6", "e4e7"}));
    EXPECT_TRUE(movesFrom(allMoveTexts("4r2k/8/8/8/4N3/8/8/4K3 w - - 0 1"), "e4").empty());
    EXPECT_EQ(movesFrom(allMoveTexts("7k/8/8/8/8/2b5/3P4/4K3 w - - 0 1"), "d2"), (Texts{"d2c3"}));
    // A pawn pinned on its file pushes one and two squares, but cannot capture.
    EXPECT_EQ(movesFrom(allMoveTexts("4r2k/8/8/8/8/3b4/4P3/4K3 w - - 0 1"), "e2"), (Texts{"e2e4", "e2e3"}));
}

// Taking en passant empties b5 and c5 together, which opens the fifth rank between the rook on h5
// and the king on a5. Two pieces stand between them, so the pawn is not pinned in the usual sense
// and the case needs a test of its own. With the king on a4 the same capture is legal.
TEST(MoveGen, EnPassantThatExposesTheKingOnTheRankIsNotListed) {
    const Texts moves = allMoveTexts("8/8/8/KPp4r/8/8/8/7k w - c6 0 1");
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "b5c6"), 0);
    const Texts free = allMoveTexts("8/8/8/1Pp4r/K7/8/8/7k w - c6 0 1");
    EXPECT_EQ(std::count(free.begin(), free.end(), "b5c6"), 1);
}

TEST(MoveGen, DoubleCheckLeavesKingMovesOnly) {
    const char* fen = "4r2k/8/8/8/Rb6/8/8/4K3 w - - 0 1";
    // The rook on e8 and the bishop on b4 both give check and count 2 each. Rook a4 could take the
    // bishop, but the other check would remain.
    EXPECT_EQ(setUp(fen).ply[0].checkCount, 4);
    const Texts moves = allMoveTexts(fen);
    EXPECT_FALSE(moves.empty());
    for (const std::string& m : moves) EXPECT_EQ(m.substr(0, 2), "e1") << m;
}

// A knight's check cannot be blocked, so a move by another piece has to end on d3. Castling starts
// on e1 and would pass the loop, so it is excluded separately.
TEST(MoveGen, KnightCheckIsAnsweredByKingMovesAndCaptures) {
    const Texts moves = allMoveTexts("4k3/8/8/8/8/3n4/8/R3KB1R w KQ - 0 1");
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "f1d3"), 1);
    for (const std::string& m : moves) EXPECT_TRUE(m.substr(0, 2) == "e1" || m.substr(2, 2) == "d3") << m;
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "e1g1"), 0);
}

TEST(MoveGen, PromotionLists) {
    // Capturing the checker on the last rank: four promotions, queen first.
    EXPECT_EQ(movesFrom(allMoveTexts("3r3k/4P3/8/8/8/8/8/3K4 w - - 0 1"), "e7"),
              (Texts{"e7d8Q", "e7d8N", "e7d8R", "e7d8B"}));
    // Outside check the queen promotions are captures, the others quiet moves.
    Position& pos = setUp("3r3k/4P3/8/8/8/8/8/K7 w - - 0 1");
    // Both generators are called in sequence on one stretch of the stack: the quiet list begins at
    // capturesEnd, and underpromotions belong there even when they capture, as e7d8N does.
    PlyRecord* root = pos.ply;
    MoveEntry* capturesEnd = genCaptures(pos, root, root->listStart);
    EXPECT_EQ(movesFrom(moveTexts(root->listStart, capturesEnd), "e7"), (Texts{"e7e8Q", "e7d8Q"}));
    MoveEntry* quietsEnd = genQuiets(pos, root, capturesEnd);
    EXPECT_EQ(movesFrom(moveTexts(capturesEnd, quietsEnd), "e7"),
              (Texts{"e7e8N", "e7e8R", "e7e8B", "e7d8N", "e7d8R", "e7d8B"}));
}

// The king may not cross an attacked square: the bishop on a6 covers f1 and the knight on f2
// covers d1. An attack on b1 does no harm since just the rook passes it, yet a piece standing on
// b1 blocks the castling.
TEST(MoveGen, Castling) {
    auto has = [](const Texts& moves, const char* move) { return std::count(moves.begin(), moves.end(), move) == 1; };
    const Texts both = allMoveTexts("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_TRUE(has(both, "e1g1"));
    EXPECT_TRUE(has(both, "e1c1"));
    const Texts f1Attacked = allMoveTexts("r3k2r/8/b7/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_FALSE(has(f1Attacked, "e1g1"));
    EXPECT_TRUE(has(f1Attacked, "e1c1"));
    const Texts b1Attacked = allMoveTexts("r3k2r/8/8/8/8/n7/8/R3K2R w KQkq - 0 1");
    EXPECT_TRUE(has(b1Attacked, "e1c1"));
    const Texts d1Attacked = allMoveTexts("r3k2r/8/8/8/8/8/5n2/R3K2R w KQkq - 0 1");
    EXPECT_FALSE(has(d1Attacked, "e1c1"));
    const Texts blocked = allMoveTexts("r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1");
    EXPECT_FALSE(has(blocked, "e1g1"));
    EXPECT_FALSE(has(blocked, "e1c1"));
    const Texts black = allMoveTexts("r3k2r/8/8/8/8/8/8/R3K2R b kq - 0 1");
    EXPECT_TRUE(has(black, "e8g8"));
    EXPECT_TRUE(has(black, "e8c8"));
}

// Order class of a move in the capture list.
int captureClass(const Position& pos, const PlyRecord* rec, Move m) {
    // The order of the tests matters, as a pinned piece is class 0 whatever it does. Among
    // unpinned pieces a higher type number comes earlier: type 4 gives 1 + 4 - 4 = 1, type 1 gives
    // 4, and the king is set to 5.
    const int from = moveFrom(m), to = moveTo(m), kind = moveKind(m);
    if (rec->pinned & SquareBit[from]) return 0;
    if (moveCaptureField(m) >= kEpTakesWhitePawn) return 11;
    if (pieceType(pos.board[from]) != kPawn) return 1 + (kind >> 1 == kKing ? 4 : 4 - (kind >> 1));
    // A pawn move that stays on its file can be in the capture list just as a queen promotion.
    if (fileOf(to) == fileOf(from)) return 6;
    // Counted from the mover's side, so both colours get 7 or 9: White's e4d5 is +7, and Black's
    // d5e4 gives 7 as well once the subtraction is turned round. A promotion takes the next
    // number, 8 or 10.
    const int direction = rec->side == kWhite ? to - from : from - to;
    return (direction == 7 ? 7 : 9) + (isPromotion(m) ? 1 : 0);
}

// Order class of a move in the quiet list.
int quietClass(const Position& pos, const PlyRecord* rec, Move m) {
    const int from = moveFrom(m), to = moveTo(m), kind = moveKind(m);
    if (rec->pinned & SquareBit[from]) return 0;
    // Tested before the piece classes, because the moving piece is a king and would otherwise be
    // ranked with the ordinary king moves.
    if (isCastling(m)) return 6;
    if (pieceType(pos.board[from]) != kPawn) return 1 + (kind >> 1 == kKing ? 4 : 4 - (kind >> 1));
    // A pawn that changes file in this list is an underpromotion with capture; these come last,
    // after the double pushes.
    if (fileOf(to) != fileOf(from)) {
        const int direction = rec->side == kWhite ? to - from : from - to;
        return direction == 7 ? 10 : 11;
    }
    if (to - from == 16 || from - to == 16) return 9;
    return isPromotion(m) ? 8 : 7;
}

// Order class of a move in the evasion list.
int evasionClass(const Position& pos, Move m) {
    // Pins have no class here, unlike in the other two lists. King captures lead, then other king
    // moves, then pieces from class 2 on and pawns from 6 on.
    const int from = moveFrom(m), kind = moveKind(m);
    if (kind >> 1 == kKing) return moveCaptureField(m) ? 0 : 1;
    if (pieceType(pos.board[from]) != kPawn) return 2 + (4 - (kind >> 1));
    // En passant codes are nonzero too, so this test must come before the one for ordinary
    // captures.
    if (moveCaptureField(m) >= kEpTakesWhitePawn) return 7;
    if (moveCaptureField(m)) return 6;
    const int to = moveTo(m);
    if (to - from == 16 || from - to == 16) return 10;
    return isPromotion(m) ? 9 : 8;
}

std::vector<std::string> fixturePositions() {
    std::vector<std::string> fens;
    for (const char* name : {"perft_public.txt", "perft_random.txt"})
        for (const PerftCase& c : readFixture(name)) fens.push_back(c.fen);
    return fens;
}

bool quietMove(Move m) { return moveCaptureField(m) == 0 && !isPromotion(m); }

// The moves of a list come in rising class, and within the piece classes
// 1 to 5 by rising origin square.
template <typename ClassOf>
void expectClassOrder(const MoveEntry* first, const MoveEntry* end, const std::string& fen, ClassOf classOf) {
    // Starting at -1 lets a first entry of class 0 pass. Origin squares are compared just within
    // one class, so the square may fall again when the class rises.
    int last = -1, lastFrom = -1;
    for (const MoveEntry* e = first; e < end; ++e) {
        const int c = classOf(e->move);
        ASSERT_GE(c, last) << fen;
        if (c == last && c >= 1 && c <= 5) {
            ASSERT_GE(moveFrom(e->move), lastFrom) << fen;
        }
        last = c;
        lastFrom = moveFrom(e->move);
    }
}

// Captures and quiet moves split the legal moves as stated, in the stated order.
TEST(MoveGen, ListsPartitionTheMovesInOrder) {
    const std::vector<std::string> fens = fixturePositions();
    ASSERT_GT(fens.size(), 300u);
    for (const std::string& fen : fens) {
        Position& pos = setUp(fen.c_str());
        PlyRecord* root = pos.ply;
        if (root->checkCount) {
            MoveEntry* end = genEvasions(pos, root, nullptr);
            // Evasions are checked by class alone, with no demand on the origin squares within a
            // class.
            int last = -1;
            for (MoveEntry* e = root->listStart; e < end; ++e) {
                const int c = evasionClass(pos, e->move);
                ASSERT_GE(c, last) << fen;
                last = c;
            }
            continue;
        }
        MoveEntry* capturesEnd = genCaptures(pos, root, root->listStart);
        MoveEntry* quietsEnd = genQuiets(pos, root, capturesEnd);
        // The callback returns a class, so it must use EXPECT; it checks that the move belongs in
        // this list while the order is being checked.
        expectClassOrder(root->listStart, capturesEnd, fen, [&](Move m) {
            EXPECT_TRUE(moveCaptureField(m) || (isPromotion(m) && movePromotion(m) == kPromoteQueen)) << fen;
            return captureClass(pos, root, m);
        });
        expectClassOrder(capturesEnd, quietsEnd, fen, [&](Move m) {
            EXPECT_TRUE(isPromotion(m) ? movePromotion(m) != kPromoteQueen : !moveCaptureField(m)) << fen;
            return quietClass(pos, root, m);
        });
        // Captures and quiets lie in one run, so a set smaller than the run would reveal a move
        // listed twice, also when the copies are in different lists.
        std::set<Move> unique;
        for (MoveEntry* e = root->listStart; e < quietsEnd; ++e) unique.insert(e->move);
        ASSERT_EQ(unique.size(), size_t(quietsEnd - root->listStart)) << fen;
        ASSERT_EQ(pos.ply[1].listStart, quietsEnd);
    }
}

// Reads the check count from the record after the move and takes the move back, leaving the board
// as the caller had it.
bool givesCheck(Position& pos, PlyRecord* rec, Move m) {
    makeMove(pos, rec, m);
    const bool check = (rec + 1)->checkCount != 0;
    unmakeMove(pos, rec, m);
    return check;
}

// Quiet checks: only legal quiet moves; every direct or discovered check by
// unpinned knights, bishops, rooks and pawns and every direct queen check is
// listed; pawn, knight and queen moves listed give check, except pushes of
// pinned pawns.
TEST(MoveGen, QuietChecksAgainstMakingTheMoves) {
    size_t checks = 0;
    for (const std::string& fen : fixturePositions()) {
        Position& pos = setUp(fen.c_str());
        PlyRecord* root = pos.ply;
        if (root->checkCount) continue;
        // The legal moves sit in a vector of their own, so genQuietChecks can write from
        // root->listStart without disturbing them.
        const std::vector<Move> legal = listMoves(pos, root);
        MoveEntry* end = genQuietChecks(pos, root, root->listStart);
        const std::set<Move> listed = [&] {
            std::set<Move> s;
            for (MoveEntry* e = root->listStart; e < end; ++e) s.insert(e->move);
            return s;
        }();
        ASSERT_EQ(listed.size(), size_t(end - root->listStart)) << fen;
        for (Move m : listed) {
            ASSERT_TRUE(std::count(legal.begin(), legal.end(), m) == 1 && quietMove(m)) << fen;
            const int type = pieceType(pos.board[moveFrom(m)]);
            const bool pinnedPawn = type == kPawn && (root->pinned & SquareBit[moveFrom(m)]);
            // Bishop and rook moves are left out of this demand, so the generator may list some
            // that give no check.
            if ((type == kPawn && !pinnedPawn) || type == kKnight || type == kQueen) {
                ASSERT_TRUE(givesCheck(pos, root, m)) << fen;
            }
        }
        for (Move m : legal) {
            if (!quietMove(m) || isCastling(m) || !givesCheck(pos, root, m)) continue;
            const int type = pieceType(pos.board[moveFrom(m)]);
            if (type == kKing) continue;
            if (type != kPawn && (root->pinned & SquareBit[moveFrom(m)])) continue;
            if (type == kQueen) {
                makeMove(pos, root, m);
                // A queen move can also uncover a check by another piece, which the generator need
                // not list. The attack is computed after the move, on the new occupancy, so that
                // the square the queen left counts as empty.
                const Bitboard enemyKing = SquareBit[pos.kingSquare[root->otherSide]];
                const bool direct = queenAttacks(moveTo(m), pos.pieces[kOccupied]) & enemyKing;
                unmakeMove(pos, root, m);
                if (!direct) continue;
            }
            ++checks;
            ASSERT_EQ(listed.count(m), 1u) << fen << " " << moveFrom(m) << "-" << moveTo(m);
        }
    }
    EXPECT_GT(checks, 200u);
}

TEST(MoveGen, PawnPushesToTheSeventhRank) {
    size_t pushes = 0;
    for (const std::string& fen : fixturePositions()) {
        Position& pos = setUp(fen.c_str());
        PlyRecord* root = pos.ply;
        if (root->checkCount) continue;
        std::multiset<Move> expected;
        // Ranks count from 0, so White's seventh is 6 and Black's is 1.
        const int seventh = root->side == kWhite ? 6 : 1;
        for (Move m : listMoves(pos, root))
            if (pieceType(pos.board[moveFrom(m)]) == kPawn && !moveCaptureField(m) && rankOf(moveTo(m)) == seventh)
                expected.insert(m);
        MoveEntry* end = genPawnPushesTo7th(pos, root, root->listStart);
        // A multiset keeps repeated entries, so a push listed twice makes the comparison fail.
        std::multiset<Move> listed;
        for (MoveEntry* e = root->listStart; e < end; ++e) listed.insert(e->move);
        ASSERT_EQ(listed, expected) << fen;
        pushes += listed.size();
    }
    EXPECT_GT(pushes, 20u);
}

TEST(MoveGen, NoListIsWrittenPastTheMoveStack) {
    Position& pos = setUp(kKiwipeteFen);
    PlyRecord* root = pos.ply;
    // Starting right behind kMoveStackSize still yields the full list of 48, because the margin
    // takes it up.
    root->listStart = pos.moveStack + kMoveStackSize;
    EXPECT_EQ(genAllMoves(pos, root) - root->listStart, 48);
    // The last start that leaves room for a longest list: kMaxListLength entries from here end
    // exactly at kMoveStackSize + kMoveStackMargin. One entry further on, the generators return
    // their start pointer, which is an empty list.
    MoveEntry* last = pos.moveStack + kMoveStackSize + kMoveStackMargin - kMaxListLength;
    root->listStart = last;
    EXPECT_EQ(genCaptures(pos, root, last) - last, 8);
    root->listStart = last + 1;
    EXPECT_EQ(genAllMoves(pos, root), last + 1);
    EXPECT_EQ(pos.ply[1].listStart, last + 1);
    EXPECT_EQ(genQuietChecks(pos, root, last + 1), last + 1);
    EXPECT_EQ(genPawnPushesTo7th(pos, root, last + 1), last + 1);
    // listStart was moved by hand, so the stack is reset before another test gets the shared
    // position.
    resetPlyStack(pos);
}

}  // namespace
