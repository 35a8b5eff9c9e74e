// Static exchange and checker safety on small positions.

#include <gtest/gtest.h>

#include "board/movegen.h"
#include "search/quiesce.h"
#include "search_helpers.h"

namespace {

// Checks the material result of captures on one square against worked numbers, with a pawn at 100,
// a minor piece at 325, a rook at 500 and a queen at 975. Table rows feed staticExchange, which
// gives the capturer's net gain, and checkerSafety, which gives the checking side's loss as zero
// or less; the latter rows leave from at 0 because only to is used. staticExchange then serves as
// the reference for the yes-or-no answer of exchangeHolds.
struct ExchangeCase {
    const char* name;
    const char* fen;
    int from, to;
    int32_t expected;
};

// In the least valuable attacker row the queen wins 500, the c7 pawn takes her for 975 and the d1
// rook takes that pawn for 100, giving -375.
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
    for (const ExchangeCase& c : cases) {
        EngineContext& ctx = setUpEngine(c.fen);
        EXPECT_EQ(staticExchange(ctx.worker, ctx.worker.pos.ply, c.from, c.to), c.expected) << c.name;
    }
}

// A second rook stands behind the capturing one, so the exchange has to look through d2, yet all
// 17 bitboards must match afterwards.
TEST(StaticExchange, LeavesThePositionUnchanged) {
    EngineContext& ctx = setUpEngine("8/8/4k3/3p4/8/8/3R4/3RK3 w - - 0 1");
    Bitboard before[17];
    std::copy(ctx.worker.pos.pieces, ctx.worker.pos.pieces + 17, before);
    staticExchange(ctx.worker, ctx.worker.pos.ply, D2, D5);
    EXPECT_TRUE(std::equal(before, before + 17, ctx.worker.pos.pieces));
}

// The -225 is the knight's 325 less the 100 won back when the e5 pawn retakes on d6.
TEST(CheckerSafety, Examples) {
    const ExchangeCase cases[] = {
        {"pawn wins the checking knight", "4k3/2p5/3N4/8/8/8/8/4K3 b - - 0 1", 0, D6, -325},
        {"defended knight still loses the exchange", "4k3/2p5/3N4/4P3/8/8/8/4K3 b - - 0 1", 0, D6, -225},
        {"nobody can take the checker", "4k3/8/3N4/8/8/8/8/4K3 b - - 0 1", 0, D6, 0},
        {"the king may not take a defended queen", "4k3/3Q4/5N2/8/8/8/8/4K3 b - - 0 1", 0, D7, 0},
        {"the king takes an undefended queen", "4k3/3Q4/8/8/8/8/8/4K3 b - - 0 1", 0, D7, -975},
    };
    for (const ExchangeCase& c : cases) {
        EngineContext& ctx = setUpEngine(c.fen);
        EXPECT_EQ(checkerSafety(ctx.worker, ctx.worker.pos.ply, c.to), c.expected) << c.name;
    }
}

// The quick answers for captures defended by a pawn or a knight agree with
// the whole exchange on every capture of positions full of both.
TEST(ExchangeHolds, AgreesWithTheWholeExchange) {
    int captures = 0, losing = 0;
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "4k3/8/4pn2/3q1p2/2P1P3/1B6/8/3RK2R w - - 0 1",
                            "r1bq1rk1/pp2nppp/2n1p3/2ppP3/3P1P2/P1PB1N2/2P3PP/R1BQK2R b KQ - 1 9",
                            "2r3k1/1q3ppp/p2npb2/1p1N4/4PQ2/1P3N1P/P4PP1/2R3K1 w - - 0 1",
                            "4k3/8/2n5/3p4/4R3/2N5/8/3QK3 w - - 0 1",
                            "4k3/5n2/3p4/2Q1B3/8/8/8/4K3 w - - 0 1",
                            "3qk3/3r4/3n4/3R4/8/8/8/3QK3 w - - 0 1",
                            "4k3/8/8/3pK3/8/8/8/8 w - - 0 1"}) {
        EngineContext& ctx = setUpEngine(fen);
        PlyRecord* root = ctx.worker.pos.ply;
        MoveEntry* end = genAllMoves(ctx.worker.pos, root);
        for (MoveEntry* e = root->listStart; e < end; e++) {
            if (moveCaptureField(e->move) == 0) continue;
            int from = moveFrom(e->move), to = moveTo(e->move);
            // An even trade holds. With rooks and queens lined up on the d-file, d5 takes the d6
            // knight for 325 and loses 500 to the d7 rook; retaking would cost the queen, so -175
            // stands and the capture does not hold.
            bool holds = staticExchange(ctx.worker, root, from, to) >= 0;
            EXPECT_EQ(exchangeHolds(ctx.worker, root, from, to), holds) << fen << " " << from << "-" << to;
            captures++;
            losing += !holds;
        }
    }
    // Both outcomes have to occur, or an exchangeHolds with a constant answer could pass.
    EXPECT_GT(losing, 0);
    EXPECT_GT(captures, losing);
}

}  // namespace
