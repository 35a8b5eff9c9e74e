// Static exchange and checker safety on small positions.

#include <gtest/gtest.h>

#include "search/quiesce.h"
#include "search_helpers.h"

namespace {

// Runs tables of small positions through staticExchange and checkerSafety and compares the
// material result with sums of piece values: pawn 100, knight and bishop 325, rook 500, queen 975.
// An exchange is scored for the side making the capture, while checker safety is zero or the
// negative amount the checking side loses. Both tables share this row type, and the second leaves
// the from square at 0 because only the target square is passed on.
struct ExchangeCase {
    const char* name;
    const char* fen;
    int from, to;
    int32_t expected;
};

TEST(StaticExchange, Examples) {
    const ExchangeCase cases[] = {
        {"pawn takes defended queen", "3rk3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", E4, D5, 975 - 100},
        {"queen takes pawn defended by pawn", "4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", D1, D5, 100 - 975},
        {"undefended piece", "4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", D1, D5, 325},
        {"rook takes pawn, king recaptures", "8/8/4k3/3p4/8/8/3R4/4K3 w - - 0 1", D2, D5, 100 - 500},
        {"the king may not recapture against the rook behind", "8/8/4k3/3p4/8/8/3R4/3RK3 w - - 0 1", D2, D5, 100},
        {"defended pawn costs the bishop", "4k3/4n3/8/3p4/8/8/6B1/4K3 w - - 0 1", G2, D5, 100 - 325},
        {"the queen behind the bishop joins in", "4k3/4n3/8/3p4/8/8/6B1/4K2Q w - - 0 1", G2, D5, 100},
        {"least valuable attacker first", "4k3/2p5/3r4/8/3Q4/8/8/3RK3 w - - 0 1", D4, D6, 500 - 975 + 100},
        {"en passant reads an empty square", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", E5, D6, 0},
    };
    // Either side may stop capturing when going on would cost more. In the queen takes rook row,
    // 500 is won, the c7 pawn takes the queen for 975, and the rook uncovered on d1 takes the
    // pawn: 500 - 975 + 100 = -375.
    for (const ExchangeCase& c : cases) {
        EngineContext& ctx = setUpEngine(c.fen);
        EXPECT_EQ(staticExchange(ctx.worker, ctx.worker.pos.ply, c.from, c.to), c.expected) << c.name;
    }
}

// The call gets the live position, so its boards must read the same afterwards, even with a second
// rook lined up behind the first.
TEST(StaticExchange, LeavesThePositionUnchanged) {
    EngineContext& ctx = setUpEngine("8/8/4k3/3p4/8/8/3R4/3RK3 w - - 0 1");
    Bitboard before[17];
    std::copy(ctx.worker.pos.pieces, ctx.worker.pos.pieces + 17, before);
    staticExchange(ctx.worker, ctx.worker.pos.ply, D2, D5);
    EXPECT_TRUE(std::equal(before, before + 17, ctx.worker.pos.pieces));
}

TEST(CheckerSafety, Examples) {
    const ExchangeCase cases[] = {
        {"pawn wins the checking knight", "4k3/2p5/3N4/8/8/8/8/4K3 b - - 0 1", 0, D6, -325},
        {"defended knight still loses the exchange", "4k3/2p5/3N4/4P3/8/8/8/4K3 b - - 0 1", 0, D6, -225},
        {"nobody can take the checker", "4k3/8/3N4/8/8/8/8/4K3 b - - 0 1", 0, D6, 0},
        {"the king may not take a defended queen", "4k3/3Q4/5N2/8/8/8/8/4K3 b - - 0 1", 0, D7, 0},
        {"the king takes an undefended queen", "4k3/3Q4/8/8/8/8/8/4K3 b - - 0 1", 0, D7, -975},
    };
    // The side in check is to move. A pawn taking the defended knight wins 325 and loses 100,
    // hence -225.
    for (const ExchangeCase& c : cases) {
        EngineContext& ctx = setUpEngine(c.fen);
        EXPECT_EQ(checkerSafety(ctx.worker, ctx.worker.pos.ply, c.to), c.expected) << c.name;
    }
}

}  // namespace
