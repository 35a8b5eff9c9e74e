// The engine command table and the handlers that only set flags, limits or print.

#include "engine/commands.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/clock.h"
#include "base/output.h"
#include "board/movegen.h"
#include "engine/apply_options.h"
#include "engine/context.h"
#include "search/timeman.h"

namespace {

long number(const char* text) { return std::strtol(text, nullptr, 10); }

// Releases the slot when idle; asks for the command to be repeated after a running search.
int deferOrRelease(bool fthinking) {
    if (fthinking) return 1;
    releaseSlot();
    return 0;
}

int released() {
    releaseSlot();
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdAbort) {
    ctx.analysisEnded = false;
    return deferOrRelease(fthinking);
}

QUILLON_ENGINE_HANDLER(cmdHint) {
    if (fthinking && ctx.settings.mode == kPondering && ctx.ponderMoveText[0]) guiSend("Hint: %s", ctx.ponderMoveText);
    return released();
}

QUILLON_ENGINE_HANDLER(cmdBk) {
    guiSend("%s", "");
    return released();
}

QUILLON_ENGINE_HANDLER(cmdPost) {
    ctx.settings.showThinking = true;
    return released();
}

QUILLON_ENGINE_HANDLER(cmdNopost) {
    ctx.settings.showThinking = false;
    return released();
}

QUILLON_ENGINE_HANDLER(cmdMovenow) {
    if (fthinking) moveNow(ctx.main);
    return released();
}

QUILLON_ENGINE_HANDLER(cmdDraw) {
    ctx.drawOffered = true;
    return released();
}

// Taken at once, a search going on: pondering starts, or not, after the move.
QUILLON_ENGINE_HANDLER(cmdPonder) {
    ctx.ponderEnabled = true;
    return released();
}

// Ends a ponder search (the repeated command then turns pondering off); a
// search for the engine's own move goes on and plays it.
QUILLON_ENGINE_HANDLER(cmdNoponder) {
    if (fthinking && ctx.settings.mode == kPondering) return 1;
    ctx.ponderEnabled = false;
    return released();
}

QUILLON_ENGINE_HANDLER(cmdResult) { return deferOrRelease(fthinking); }

// Taken at once, a search going on: a playing search ends once it has
// completed the new depth, at once (with its move) when it has already.
QUILLON_ENGINE_HANDLER(cmdSd) {
    ctx.limits.depthLimit = static_cast<int32_t>(number(tokens[1]));
    bool depthDone = ctx.limits.depthLimit > 0 && ctx.worker.iterDepth > ctx.limits.depthLimit;
    if (fthinking && ctx.settings.mode == kThinking && depthDone) moveNow(ctx.main);
    return released();
}

// xboard's stat01 line: time in centiseconds, nodes, depth, root moves left and in all, the move searched.
void sendStatus(const SearchWorker& worker, int64_t elapsed) {
    guiSend("stat01: %lu %llu %d %d %d %s", static_cast<unsigned long>(elapsed / 10),
            static_cast<unsigned long long>(worker.nodeCount), worker.iterDepth,
            worker.rootMoves.count - worker.main->current.number, worker.rootMoves.count, worker.main->current.san);
}

// During a search its progress; after an analysis that ended by itself, its last iteration.
QUILLON_ENGINE_HANDLER(cmdStatus) {
    if (fthinking)
        sendStatus(ctx.worker, msClock() - ctx.main.deadlines.searchStart);
    else if (ctx.analysisEnded)
        sendStatus(ctx.worker, ctx.analysisTime);
    return released();
}

QUILLON_ENGINE_HANDLER(cmdComputer) {
    if (!fthinking) guiDebug("Opponent is a computer.");
    return released();
}

QUILLON_ENGINE_HANDLER(cmdName) {
    if (!fthinking) {
        const char* rest = text + std::strspn(text, " ");
        rest += std::strcspn(rest, " ");
        rest += std::strspn(rest, " ");
        guiDebug("Opponent is: %s", rest);
    }
    return released();
}

QUILLON_ENGINE_HANDLER(cmdRating) {
    if (!fthinking) guiDebug("My rating is %ld; opponent's rating is %ld.", number(tokens[1]), number(tokens[2]));
    return released();
}

QUILLON_ENGINE_HANDLER(cmdIcs) {
    if (!fthinking && std::strcmp(tokens[1], "-") != 0) guiDebug("I am playing on: %s", tokens[1]);
    return released();
}

QUILLON_ENGINE_HANDLER(cmdUci) {
    if (fthinking) return 1;
    return released();
}

// Answered at once, even during a search, which goes on; when idle the
// engine first takes on a new hash size, so that no search pays for it.
QUILLON_ENGINE_HANDLER(cmdIsready) {
    releaseSlot();
    if (!fthinking) {
        applyChangeNow(ctx, Option::kHash);
        applyChangeNow(ctx, Option::kSyzygyPath);
    }
    guiSend("readyok");
    return 0;
}

// A new hash size is taken on when it arrives; a running search keeps its
// table, and the new one comes once the search has answered.
QUILLON_ENGINE_HANDLER(cmdHash) {
    releaseSlot();
    if (!fthinking) applyChangeNow(ctx, Option::kHash);
    return 0;
}

// New Syzygy folders are loaded when they arrive, so that the GUI hears at
// once what they hold; a running search keeps its tables until it has answered.
QUILLON_ENGINE_HANDLER(cmdSyzygy) {
    releaseSlot();
    if (!fthinking) applyChangeNow(ctx, Option::kSyzygyPath);
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdMate) {
    if (fthinking) return 1;
    long moves = number(tokens[1]);
    ctx.limits.mateLimit = moves < 0 ? 0 : static_cast<int32_t>(moves);
    return released();
}

// The legal move of the game's position that a coordinate text names
// (case aside), 0 for none.
Move legalMoveNamed(Position& pos, const char* text) {
    PlyRecord* root = pos.ply;
    const MoveEntry* end = genAllMoves(pos, root);
    char written[kMoveTextSize];
    for (const MoveEntry* entry = root->listStart; entry < end; ++entry)
        if (strcasecmp(moveToText(entry->move, written), text) == 0) return entry->move;
    return 0;
}

void addSearchMove(SearchLimits& limits, Move move) {
    for (int i = 0; i < limits.searchMoveCount; ++i)
        if (limits.searchMoves[i] == move) return;
    limits.searchMoves[limits.searchMoveCount++] = move;
}

// With moves, adds the legal ones of the game's position, which the next
// search starts from, to its root moves; bare, clears the list.
QUILLON_ENGINE_HANDLER(cmdSearchmoves) {
    if (fthinking) return 1;
    SearchLimits& limits = ctx.limits;
    if (count == 1) limits.searchMoveCount = 0;
    for (int i = 1; i < count; ++i)
        if (Move move = legalMoveNamed(ctx.worker.pos, tokens[i])) addSearchMove(limits, move);
    return released();
}

// The GUI's input has ended: a playing search moves now, any other stops;
// its answer goes out, no ponder search follows, and once the engine is idle
// the front end may end the process.
QUILLON_ENGINE_HANDLER(cmdEndOfInput) {
    ctx.inputEnded = true;
    ctx.ponderEnabled = false;
    if (fthinking && ctx.settings.mode != kThinking) return 1;
    if (fthinking) moveNow(ctx.main);
    return released();
}

QUILLON_ENGINE_HANDLER(cmdNodeLimit) {
    if (fthinking) return 1;
    ctx.limits.nodeLimit = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(number(tokens[1]))));
    return released();
}

}  // namespace

const CommandEntry engineCommands[] = {
    {"setboard", 7, 7, cmdSetboard},
    {"editboard", 3, 3, cmdEditboard},
    {"think", 1, 2, FEcmdThink},
    {"chess960", 1, 1, cmdChess960},
    {"ponderhit", 1, 1, cmdPonderhit},
    {"clocks", 6, 6, cmdClocks},
    {"time", 2, 2, cmdTime},
    {"otim", 2, 2, cmdOtim},
    {"untimed", 1, 1, cmdUntimed},
    {"newclocks", 1, 1, cmdNewClocks},
    {"move", 2, 2, cmdMove},
    {"moves", 1, 1, cmdMoves},
    {"remove", 1, 1, cmdRemove},
    {"abort", 1, 1, cmdAbort},
    {"hint", 1, 1, cmdHint},
    {"bk", 1, 1, cmdBk},
    {"analyze", 1, 2, cmdAnalyze},
    {"post", 1, 1, cmdPost},
    {"nopost", 1, 1, cmdNopost},
    {"level", 4, 4, cmdLevel},
    {"movenow", 1, 1, cmdMovenow},
    {"draw", 1, 1, cmdDraw},
    {"undo", 1, 1, cmdUndo},
    {"ponder", 1, 1, cmdPonder},
    {"noponder", 1, 1, cmdNoponder},
    {"result", 1, 256, cmdResult},
    {"st", 2, 2, cmdSt},
    {"sd", 2, 2, cmdSd},
    {"status", 1, 1, cmdStatus},
    {"computer", 1, 1, cmdComputer},
    {"name", 2, 256, cmdName},
    {"rating", 3, 3, cmdRating},
    {"ics", 2, 2, cmdIcs},
    {"perft", 1, 2, cmdPerft},
    {"showbook", 1, 1, cmdShowbook},
    {"uci", 1, 1, cmdUci},
    {"isready", 1, 1, cmdIsready},
    {"sn", 2, 2, cmdNodeLimit},
    {"nps", 2, 2, cmdNodeLimit},
    {"eval", 1, 1, cmdEval},
    {"hash", 1, 1, cmdHash},
    {"syzygy", 1, 1, cmdSyzygy},
    {"mate", 2, 2, cmdMate},
    {"movetime", 2, 2, cmdMovetime},
    {"searchmoves", 1, kCommandTokens, cmdSearchmoves},
    {"eof", 1, 1, cmdEndOfInput},
    {nullptr, 0, 0, nullptr},
};
