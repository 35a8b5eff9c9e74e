// Engine handlers that start or steer a search: think (with the ponder-hit
// test), analyze, the time control and the clocks, and eval.

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/gui_link.h"
#include "base/output.h"
#include "base/text.h"
#include "board/notation.h"
#include "engine/apply_options.h"
#include "engine/commands.h"
#include "engine/context.h"
#include "eval/evaluate.h"
#include "engine/think.h"
#include "engine/time_control.h"

namespace {

int32_t readClock(const char* text) { return static_cast<int32_t>(readNumber(text)); }

// Turns the running search into a timed one under the clocks in force.
void startTimedSearch(EngineContext& ctx, bool ponderHit) {
    ctx.settings.mode = kThinking;
    allocateTime(ctx, ponderHit);
}

// Whether a think with a move that arrives during a search is the move the
// engine ponders on; turns the search into a timed one.
bool checkPonderHit(EngineContext& ctx, const char* move) {
    if (ctx.settings.mode == kPondering && strcasecmp(ctx.ponderMoveText, move) == 0) {
        startTimedSearch(ctx, true);
        return true;
    }
    return false;
}

// Plays the move that comes with a think or analyze; false (after the
// "Illegal move" line) when it is not legal here.
bool playOpponentMove(EngineContext& ctx, const char* move) {
    if (ctx.positionValid && FAdvance(ctx.worker.pos, move)) return true;
    guiSend("Illegal move: %s", move);
    return false;
}

// A search, then what the GUI changed during it that waited for its answer:
// the hash size and the castling rules.
void searchThenCatchUp(EngineContext& ctx, SearchKind kind) {
    thinkDriver(ctx, kind);
    applyChangeNow(ctx, Option::kHash);
    takeNewCastlingRules(ctx);
}

// Whether a think or analyze may search. After a refused set-up xboard waits
// for a position it can accept; under UCI, where every go is answered, the
// search takes the position kept from before.
bool maySearch(const EngineContext& ctx) { return ctx.positionValid || guiLink.protocol == kUci; }

// A clock of the clocks command: "-" when the GUI gave none.
bool clockGiven(const char* token) { return std::strcmp(token, "-") != 0; }

}  // namespace

// "think [MOVE]": the engine's move under the time control and the clocks in
// force, after the opponent's move when one comes with it.
QUILLON_ENGINE_HANDLER(FEcmdThink) {
    guiDebug("in FEcmdThink fthinking=%d csz=%d", fthinking ? 1 : 0, count);
    bool withMove = count == 2;
    if (fthinking) {
        if (!withMove || !checkPonderHit(ctx, tokens[1])) return 1;
        releaseSlot();
        return 0;
    }
    if (withMove && !playOpponentMove(ctx, tokens[1])) {
        releaseSlot();
        return 0;
    }
    releaseSlot();
    if (maySearch(ctx))
        searchThenCatchUp(ctx, SearchKind::kPlay);
    else
        guiSend("Error (%s): %s", "Illegal position", "go");
    return 0;
}

// UCI: the pondering search goes on as a timed one under the clocks of its go.
QUILLON_ENGINE_HANDLER(cmdPonderhit) {
    if (fthinking)
        startTimedSearch(ctx, false);
    else
        guiSend("Error (%s): %s", "no search to go on with", "ponderhit");
    releaseSlot();
    return 0;
}

// "clocks MOVES WTIME BTIME WINC BINC": the time control of a UCI go, the
// clocks by colour ("-": not given); the side to move of the engine's
// position says which of them is the engine's.
QUILLON_ENGINE_HANDLER(cmdClocks) {
    if (fthinking) return 1;
    bool white = ctx.worker.pos.ply[0].side == kWhite;
    const char* own = tokens[white ? 2 : 3];
    const char* opp = tokens[white ? 3 : 2];
    const char* increment = tokens[white ? 4 : 5];
    auto clock = [](const char* token) { return clockGiven(token) ? readClock(token) : kStartClock; };
    setGoClocks(ctx.timeControl, {readClock(tokens[1]), clockGiven(own), clock(own), clock(opp),
                                  clockGiven(increment) ? readClock(increment) : 0});
    releaseSlot();
    return 0;
}

// "time MS" and "otim MS": xboard's clocks, the engine's and its
// opponent's. Taken at once, a search going on: a ponder hit that follows
// plays on them.
QUILLON_ENGINE_HANDLER(cmdTime) {
    ctx.timeControl.ownClock = readClock(tokens[1]);
    ctx.timeControl.ownClockGiven = true;
    releaseSlot();
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdOtim) {
    ctx.timeControl.oppClock = readClock(tokens[1]);
    releaseSlot();
    return 0;
}

// xboard's new: the clocks of the last game are forgotten.
QUILLON_ENGINE_HANDLER(cmdNewClocks) {
    if (fthinking) return 1;
    resetClocks(ctx.timeControl);
    releaseSlot();
    return 0;
}

// A UCI go bounded by depth, nodes or mate: the clock does not end it.
QUILLON_ENGINE_HANDLER(cmdUntimed) {
    if (fthinking) return 1;
    setUntimed(ctx.timeControl);
    releaseSlot();
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdAnalyze) {
    if (fthinking) return 1;
    if (count == 2 && !playOpponentMove(ctx, tokens[1])) {
        releaseSlot();
        return 0;
    }
    releaseSlot();
    if (maySearch(ctx))
        searchThenCatchUp(ctx, SearchKind::kAnalyse);
    else
        guiSend("Error (%s): %s", "Illegal position", "analyze");
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdLevel) {
    if (fthinking) return 1;
    setTimeControl(ctx.timeControl, readClock(tokens[1]), readClock(tokens[2]), readClock(tokens[3]));
    releaseSlot();
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdSt) {
    if (fthinking) return 1;
    setFixedMoveTime(ctx.timeControl, readClock(tokens[1]));
    releaseSlot();
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdMovetime) {
    if (fthinking) return 1;
    setMoveTime(ctx.timeControl, readClock(tokens[1]));
    releaseSlot();
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdEval) {
    releaseSlot();
    evaluateAnew(ctx.worker.eval, ctx.worker.pos, ctx.worker.pos.ply[0], ctx.worker.eval.plies[0]);
    return 0;
}
