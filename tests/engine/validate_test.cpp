// The set-up's check of the checks on the side to move: positions no move
// can give refused, every check a move can give kept, with stockfish's
// perft counts for the kept ones.

#include <bit>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "board/position.h"
#include "engine/context.h"
#include "engine/validate.h"

namespace {

class SetupChecks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initAttackTables();
        initHashKeys();
    }
    std::unique_ptr<EngineContext> ctx = std::make_unique<EngineContext>();
};

struct CheckCase {
    const char* what;
    const char* fen;
    uint64_t perft3;  // stockfish's count; 0 for a refused position
};

const CheckCase kCheckCases[] = {
    {"pawn and knight", "3rk2r/p4PNp/4p3/qqqPn3/1pP5/4p2B/PQ2KP1P/2R5 b - - 0 1", 0},
    {"two pawns", "8/8/8/4k3/3P1P2/8/8/4K3 b - - 0 1", 0},
    {"two knights", "8/8/8/4k3/8/3N1N2/8/4K3 b - - 0 1", 0},
    {"three checkers", "4k3/8/5N2/8/B7/8/8/4RK2 b - - 0 1", 0},
    {"two bishops", "1B5B/8/8/4k3/8/8/8/K7 b - - 0 1", 0},
    {"two bishops on one line through the king", "7B/8/8/4k3/8/8/1B6/K7 b - - 0 1", 0},
    {"two sliders beside the king", "4k3/3QR3/8/8/8/8/8/4K3 b - - 0 1", 0},
    {"bishop beside the king and knight", "4k3/3B4/5N2/8/8/8/8/4K3 b - - 0 1", 0},
    {"two rooks no promotion can give", "8/8/8/R3k3/8/8/8/4R1K1 b - - 0 1", 0},
    {"pawn off the queen's line", "4k3/5P2/8/8/Q7/8/8/4K3 b - - 0 1", 0},
    {"knight off the rook's line", "4k3/8/5N2/4R3/8/8/8/4K3 b - - 0 1", 0},
    {"black pawn and knight checking white", "8/8/5n2/3p4/4K3/8/8/4k3 w - - 0 1", 0},
    {"knight uncovers the rook", "4k3/8/3N4/8/8/8/8/4RK2 b - - 0 1", 212},
    {"queen steps off the bishop's diagonal onto another", "8/B7/8/8/3k4/8/1Q6/K7 b - - 0 1", 448},
    {"en passant uncovers rook and bishop", "4R3/1B6/3P4/8/4k3/8/8/7K b - - 0 1", 494},
    {"black's en passant uncovers rook and bishop", "7k/8/8/4K3/8/3p4/1b6/4r3 w - - 0 1", 494},
    {"pawn takes and checks, the rook uncovered", "8/4k3/3P4/8/8/8/8/4R2K b - - 0 1", 431},
    {"knight promotion and the bishop behind it", "6NB/8/5k2/8/8/8/8/K7 b - - 0 1", 309},
    {"rook promotion by a capture and the rook behind it", "3R4/3k3R/8/8/8/8/8/4K3 b - - 0 1", 296},
    {"bishop promotion by a capture and the rook behind it", "3B4/2k4R/8/8/8/8/8/K7 b - - 0 1", 404},
};

TEST_F(SetupChecks, ChecksNoMoveCanGiveAreRefusedTheOthersKept) {
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(c.what);
        setBoard(ctx->worker.pos, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
        bool accepted = setValidatedBoard(*ctx, c.fen);
        EXPECT_EQ(accepted, c.perft3 != 0);
        if (!accepted) {
            EXPECT_EQ(ctx->worker.pos.pieces[kOccupied], SquareBit[E1] | SquareBit[E8]) << "the position stays";
            continue;
        }
        EXPECT_EQ(perftCount(ctx->worker.pos, ctx->worker.pos.ply, 3), c.perft3);
    }
}

// A random set-up: both kings and up to ten more men anywhere (no pawn on
// the first or last rank), either side to move. Every other one starts from
// a pawn of the side to move beside one that has just made its double step,
// with the en-passant square set.
std::string randomSetup(std::mt19937& random) {
    char cells[64] = {};
    bool whiteToMove = random() % 2;
    std::string ep = "-";
    if (random() % 2) {
        int file = int(random() % 8), beside = file == 0 ? 1 : file == 7 ? 6 : file + (random() % 2 ? 1 : -1);
        int fifth = whiteToMove ? 4 : 3, forward = whiteToMove ? 1 : -1;
        cells[squareAt(file, fifth)] = whiteToMove ? 'p' : 'P';
        cells[squareAt(beside, fifth)] = whiteToMove ? 'P' : 'p';
        cells[squareAt(file, fifth + forward)] = cells[squareAt(file, fifth + 2 * forward)] = '.';
        ep = std::string(1, char('a' + file)) + char('1' + fifth + forward);
    }
    auto freeSquare = [&](bool pawn) {
        for (;;) {
            int square = int(random() % 64);
            if (!cells[square] && (!pawn || (square >= 8 && square < 56))) return square;
        }
    };
    cells[freeSquare(false)] = 'K';
    cells[freeSquare(false)] = 'k';
    for (int men = int(random() % 11); men > 0; --men) {
        char letter = "QRBNPP"[random() % 6];
        cells[freeSquare(letter == 'P')] = random() % 2 ? letter : char(letter - 'A' + 'a');
    }
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0, empty = 0; file < 8; ++file) {
            char c = cells[squareAt(file, rank)];
            bool occupied = c && c != '.';
            if (!occupied) ++empty;
            if (empty && (occupied || file == 7)) fen += char('0' + empty);
            if (occupied) fen += c, empty = 0;
        }
        if (rank) fen += '/';
    }
    return fen + (whiteToMove ? " w - " : " b - ") + ep + " 0 1";
}

// Whatever checks a legal move gives, the set-up takes as possible: from
// random set-ups whose side not to move is not in check, every legal move
// leads to a position checksReachable keeps. Double checks are counted by
// the move that gave them: en passant, promotion, any other.
TEST_F(SetupChecks, EveryCheckALegalMoveGivesIsKept) {
    constexpr int kSetups = 200000;
    std::mt19937 random(13);
    int doubleChecks[3] = {};
    Position& pos = ctx->worker.pos;
    for (int n = 0; n < kSetups; ++n) {
        std::string fen = randomSetup(random);
        setBoard(pos, fen.c_str());
        PlyRecord* root = pos.ply;
        int mover = root->side;
        if (isAttacked(pos, pos.kingSquare[mover ^ 1], mover) || !checksReachable(pos, mover)) continue;
        MoveEntry* end = genAllMoves(pos, root);
        for (MoveEntry* entry = root->listStart; entry < end; ++entry) {
            Move move = entry->move;
            bool pawnMove = pieceType(pos.board[moveFrom(move)]) == kPawn;
            int kind = !pawnMove ? 2 : root->epSquare && moveTo(move) == root->epSquare ? 0
                       : rankOf(moveTo(move)) == 0 || rankOf(moveTo(move)) == 7 ? 1 : 2;
            makeMove(pos, root, move);
            int king = pos.kingSquare[mover ^ 1];
            doubleChecks[kind] += std::popcount(attackersOf(pos, king) & pos.pieces[colourSet(mover)]) == 2;
            EXPECT_TRUE(checksReachable(pos, mover ^ 1)) << fen << " after move " << move;
            unmakeMove(pos, root, move);
        }
    }
    EXPECT_GT(doubleChecks[0], 0) << "by en passant";
    EXPECT_GT(doubleChecks[1], 0) << "by a promotion";
    EXPECT_GT(doubleChecks[2], 0) << "by other moves";
}

}  // namespace
