// The perft command: a stoppable count of the current position's leaves,
// depth after depth, that answers GUI commands meanwhile.

#include "engine/perft_command.h"

#include "base/clock.h"
#include "base/output.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "engine/context.h"
#include "engine/mailbox.h"
#include "search/timeman.h"

namespace {

// Interior nodes between two polls of the mailbox.
constexpr uint64_t kPerftPollInterval = 20000;

// The deepest count whose lists still fit the ply stack.
constexpr int kMaxPerftDepth = kMaxPly - 2;

}  // namespace

uint64_t perftSearch(EngineContext& ctx, PlyRecord* rec, int depth) {
    if (depth <= 0) return 1;
    if (++ctx.worker.nodeCount >= ctx.worker.nextPoll) {
        ctx.worker.nextPoll = ctx.worker.nodeCount + kPerftPollInterval;
        pollCommand(ctx);
        checkTime(ctx.worker);
        if (ctx.stop.stopRequest || ctx.stop.timeUp) return 0;
    }
    Position& pos = ctx.worker.pos;
    MoveEntry* end = genAllMoves(pos, rec);
    // Every child of a last-ply node is a leaf: count the list instead of visiting it.
    if (depth == 1) return uint64_t(end - rec->listStart);
    uint64_t leaves = 0;
    for (MoveEntry* entry = rec->listStart; entry < end; ++entry) {
        makeMove(pos, rec, entry->move);
        leaves += perftSearch(ctx, rec + 1, depth - 1);
        unmakeMove(pos, rec, entry->move);
        if (ctx.stop.stopRequest || ctx.stop.timeUp) return 0;
    }
    return leaves;
}

void perftCommand(EngineContext& ctx, int maxDepth) {
    PlyRecord* root = ctx.worker.pos.ply;
    if (maxDepth > kMaxPerftDepth) maxDepth = kMaxPerftDepth;
    for (int depth = 1; depth <= maxDepth; ++depth) {
        ctx.settings.mode = kAnalysing;
        ctx.stop.stopRequest = false;
        ctx.stop.timeUp = false;
        const int64_t start = msClock();
        ctx.worker.nodeCount = 0;
        ctx.worker.nextPoll = kPerftPollInterval;
        ctx.main.deadlines.searchStart = start;
        const uint64_t leaves = perftSearch(ctx, root, depth);
        const int64_t elapsed = msClock() - start;
        const long long speed = elapsed > 0 && leaves > 100000 ? static_cast<long long>(double(leaves) / elapsed) : 1;
        // The whole line goes out at once, so that replies of the front end
        // (a pong, say) never land inside it.
        guiPrint("%d\t%3.1f \t %10llu %10lldk\n", depth, elapsed / 1000.0, static_cast<unsigned long long>(leaves),
                 speed);
        // A command that stopped this depth ends the count: its line says 0,
        // and no deeper count follows.
        if (ctx.stop.stopRequest || ctx.stop.timeUp) break;
    }
    ctx.settings.mode = kIdle;
}
