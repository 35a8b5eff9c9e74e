/*
 * Searches a fixed list of positions to a fixed depth and reports the nodes and time used.
 * benchCommand checks the depth, has benchEngine build one context, and passes it to benchRun,
 * which calls benchSearch for each position and gives each result to a line writer. All searches
 * share that context, so benchSearch first resets the tables and limits in it. It also points
 * standard output away during the search and puts it back before returning, so a line writer may
 * print only between searches.
 */
#include "engine/bench.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/clock.h"
#include "base/gui_link.h"
#include "base/options.h"
#include "base/text.h"
#include "engine/answer.h"
#include "engine/commands.h"
#include "engine/context.h"
#include "engine/mailbox.h"
#include "engine/startup.h"
#include "engine/think.h"
#include "engine/time_control.h"
#include "eval/pawns.h"
#include "search/tt.h"

namespace {

// A clock no bench search can use up.
constexpr int32_t kBenchClock = 100000000;
// Pawn hash of the bench context, in bytes.
constexpr int64_t kBenchPawnHashBytes = 2 << 20;
// Table size of the bench searches, in megabytes.
constexpr int32_t kBenchHashMegabytes = 64;
// Deepest depth the bench command accepts.
constexpr int kBenchMaxDepth = 64;

void writeBenchLine(int number, const char* fen, const BenchResult& r) {
    std::printf("position %2d  depth %2d  nodes %10llu  time %7d ms  move %-5s  %s\n", number, r.depth,
                (unsigned long long)r.nodes, int(r.ms), r.move, fen);
}

}  // namespace

// A longer list than kBenchPositionCount would not compile, and a shorter one would leave null
// pointers at its end for benchRun to pass on, so the count and the list change together. Node
// totals can be compared only between runs over the same list at the same depth.
const char* const kBenchPositions[kBenchPositionCount] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bq1rk1/ppp1bppp/2np1n2/4p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/3P1B2/2PBPN2/PP1N1PPP/R2QK2R w KQ - 3 9",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP2P/1BN1BP2/PPPQ2P1/2KR3R b - - 0 13",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 1 13",
    "3r1rk1/pp3ppp/2n1bq2/2bp4/8/2PB1N2/PP1Q1PPP/R3R1K1 w - - 4 16",
    "r4rk1/pp2ppbp/2n3p1/q1pP4/2P1P3/2N1BP2/P2Q2PP/R3KB1R w KQ - 1 13",
    "8/8/1p2k1p1/3p3p/1p1P1P1P/1P2PK2/8/8 w - - 0 40",
    "8/5pk1/6p1/7p/7P/6P1/5PK1/3r4 w - - 0 45",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/8/8/4k3/8/8/2R5/4K3 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 30",
    "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1",
    "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1",
    "rnbqkb1r/pppp1ppp/8/4P3/6n1/7P/PPPNPPP1/R1BQKBNR b KQkq - 0 1",
    "2br2k1/2q3rn/p2NppQ1/2p1P3/Pp5R/4P3/1P3PPP/3R2K1 w - - 0 1",
    "r1b1kb1r/3q1ppp/pBp1pn2/8/Np3P2/5B2/PPP3PP/R2Q1RK1 w kq - 0 1",
    "r4rk1/ppp2ppp/2n5/2bqp3/8/P2PB3/1PP1NPPP/R2Q1RK1 w - - 0 1",
    "6k1/1b1nqpbp/pp4p1/5P2/1PN5/4Q3/P5PP/1B2B1K1 b - - 0 1",
    "3r2k1/1p1b1pp1/pq5p/8/3NR3/2PQ3P/PP3PP1/6K1 b - - 0 1",
    "r2q2k1/pp1rbppp/4pn2/2P5/1P3B2/6P1/P3QPBP/1R3RK1 w - - 0 1",
    "3r4/2p1rk2/1pQq1pp1/7p/1P1P4/P4P2/6PP/R1R3K1 b - - 0 1",
    "r1br2k1/pp2bppp/2nppn2/8/2P1PB2/2N2P2/PqN1B1PP/R2Q1R1K w - - 0 1",
};

// The options are built before one of them is set here. When no engine can be built the process
// ends with status 1, so callers get a reference without having to test it.
EngineContext& benchEngine() {
    buildOptions();
    EngineContext* ctx = buildEngine(kBenchPawnHashBytes);
    if (!ctx) std::exit(1);
    startClock();
    mailboxInit(engineCommands);
    setOptionCheck(Option::kOwnBook, false);
    guiLink.protocol = kXboard2;
    ttAllocateMegabytes(kBenchHashMegabytes);
    return *ctx;
}

BenchResult benchSearch(EngineContext& ctx, const char* fen, int depth) {
    setBoard(ctx.worker.pos, fen);
    // The context still holds what the last position left behind. The hash table, the pawn hash
    // and the previous principal variation are emptied so that none of them feeds this search and
    // changes its node count.
    ttClear();
    clearPawnHash(ctx.worker.eval.pawnHash);
    for (MoveEntry& e : ctx.worker.prevPV) e = MoveEntry{};
    ctx.limits.depthLimit = depth;
    ctx.limits.nodeLimit = 0;
    ctx.settings.showThinking = ctx.ponderEnabled = ctx.drawOffered = false;
    ctx.resign = false;
    // Text still waiting in the stdio buffer is written out first; flushed after the switch below,
    // it would end up in /dev/null.
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    setFixedMoveTime(ctx.timeControl, kBenchClock);
    int64_t start = msClock();
    thinkDriver(ctx, SearchKind::kPlay);
    // The last field starts as an empty string and stays so when the search plays no move.
    BenchResult r{searchNodes(ctx.worker), msClock() - start, ctx.worker.iterDepth, ctx.main.lastScore, ""};
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
    // The search leaves its move in the game's history, so the answer is the last entry there:
    // with a length of 1 it is gameMoves[0].
    int played = ctx.worker.pos.game.historyLength;
    if (played > 0) moveToText(ctx.worker.pos.game.gameMoves[played - 1].move, r.move, guiCastlingNotation());
    return r;
}

// The time summed is that of the searches alone, since set-up and line writing fall outside each
// result's clock. With a count of 0 both sums are 0.
BenchTotals benchRun(EngineContext& ctx, const char* const* fens, int count, int depth, BenchLineWriter writeLine) {
    BenchTotals totals{0, 0};
    for (int i = 0; i < count; i++) {
        BenchResult r = benchSearch(ctx, fens[i], depth);
        totals.nodes += r.nodes;
        totals.ms += r.ms;
        writeLine(i + 1, fens[i], r);
    }
    return totals;
}

int benchCommand(const char* depthText) {
    int depth = kBenchDefaultDepth;
    if (depthText) {
        char* end = nullptr;
        // Text without digits leaves end at its start, and "8x" leaves it at the x, so both are
        // refused. A number too big for long comes back as the largest or smallest long and fails
        // the range test, which is made before the value is narrowed to int.
        long value = std::strtol(depthText, &end, 10);
        if (end == depthText || *end || value < 1 || value > kBenchMaxDepth) {
            std::fprintf(stderr, "bench: depth must be a number from 1 to %d, not '%s'\n", kBenchMaxDepth, depthText);
            return 2;
        }
        depth = int(value);
    }
    static EngineContext& ctx = benchEngine();  // static: its tables stay reachable until the end
    BenchTotals totals = benchRun(ctx, kBenchPositions, kBenchPositionCount, depth, writeBenchLine);
    // Multiplying before dividing keeps the precision: 1500000 nodes in 750 ms give 2000000 per
    // second. A run too short to measure reports 0 rather than dividing by zero.
    unsigned long long nps = totals.ms > 0 ? (unsigned long long)(totals.nodes * 1000 / uint64_t(totals.ms)) : 0;
    std::printf("%llu nodes %llu nps\n", (unsigned long long)totals.nodes, nps);
    return 0;
}
