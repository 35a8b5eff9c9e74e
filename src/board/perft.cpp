/*
 * Checks the move generators by counting leaf positions and comparing them with known totals.
 * perftSuite sets up each table row in turn and lets perftCount walk the tree with genAllMoves,
 * makeMove and unmakeMove, so an error in any of these can show up as a wrong count.
 */
#include "board/perft.h"

#include <ctime>

#include "base/output.h"
#include "board/makemove.h"
#include "board/movegen.h"

namespace {

struct PerftRow {
    const char* fen;
    int depth;
    uint64_t expected;
};

// From the start position one ply gives 20 leaves: 16 pawn moves and 4 knight moves.
constexpr PerftRow kSelfTest[] = {
    {"8/1n4N1/2k5/8/8/5K2/1N4n1/8 b - - 0 1", 3, 2816},
    {"K7/b7/1b6/1b6/8/8/8/k6B w - - 0 1", 3, 1416},
    {"K7/8/8/3Q4/4q3/8/8/7k w - - 0 1", 4, 8349},
    {"8/8/8/8/8/K7/P7/k7 b - - 0 1 ", 6, 2343},
    {"8/3k4/3p4/8/3P4/3K4/8/8 w - - 0 1", 5, 23599},
    {"n1n5/1Pk5/8/8/8/8/5Kp1/5N1N w - - 0 1", 3, 7421},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3, 9483},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 20},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 8902},
    {"8/3K4/2p5/p2b2r1/5k2/8/8/1q6 b - - 1 67", 2, 279},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039},
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 4, 7059},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 3, 13744},
    {"3rk2r/p4pRp/4p3/q1pPn3/1pP5/4p2B/PQ2KP1P/2R5 b - - 0 1", 3, 47351},
    {"8/7p/2k1Pp2/pp1p2p1/3P2P1/4P3/P3K2P/8 w - - 0 1 ", 4, 15233},
    {"1n1k1br1/1pqbnQ2/r2N3p/p1p1B1p1/8/P6P/BPP2PP1/3R1RK1 w - - 0 1", 3, 95937},
};

}  // namespace

// Each child's list starts where its parent's ends, so the parent's loop can go on after the
// recursion. The index of rec plus depth must stay below kMaxPly, as the last generator call
// stores its end in the record after its own. Mate or stalemate above the last ply adds 0 leaves.
uint64_t perftCount(Position& pos, PlyRecord* rec, int depth) {
    if (depth <= 0) return 1;
    uint64_t leaves = 0;
    MoveEntry* end = genAllMoves(pos, rec);
    for (MoveEntry* entry = rec->listStart; entry < end; ++entry) {
        makeMove(pos, rec, entry->move);
        leaves += perftCount(pos, rec + 1, depth - 1);
        unmakeMove(pos, rec, entry->move);
    }
    return leaves;
}

// The root must be pos.ply, the record setBoard fills. A mismatch is reported but does not stop
// the remaining rows.
bool perftSuite(Position& pos, PlyRecord* root) {
    const std::clock_t start = std::clock();
    bool allMatched = true;
    for (const PerftRow& row : kSelfTest) {
        setBoard(pos, row.fen);
        guiPrint("# %d %7llu %s", row.depth, static_cast<unsigned long long>(row.expected), row.fen);
        const uint64_t leaves = perftCount(pos, root, row.depth);
        guiPrint("%7llu\n", static_cast<unsigned long long>(leaves));
        if (leaves != row.expected) {
            guiPrint("# perft error %s depth(%d) expected num_moves(%llu) got(%llu)\n", row.fen, row.depth,
                     static_cast<unsigned long long>(row.expected), static_cast<unsigned long long>(leaves));
            allMatched = false;
        }
    }
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    guiPrint("# perft time %7.2f %s\n", seconds, allMatched ? "perft OK" : "***** error in movegen *****");
    return allMatched;
}

