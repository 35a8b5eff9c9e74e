// Engine handlers that start or steer a search: think (with the ponder-hit
// test), analyze, level, st and eval.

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
#include "search/timeman.h"

namespace {

int32_t readClock(const char* text) { return static_cast<int32_t>(readNumber(text)); }

// Turns the running search into a timed one under the clocks given.
void startTimedSearch(EngineContext& ctx, int32_t own, int32_t opp, bool ponderHit) {
    ctx.limits.clockOwn = own;
    ctx.limits.clockOpp = opp;
    ctx.status.engineState = kThinking;
    allocateTime(ctx.worker, ponderHit);
}

// Whether a think with a move that arrives during a search is the move the
// engine ponders on; turns the search into a timed one.
bool checkPonderHit(EngineContext& ctx, const char* move, int32_t own, int32_t opp) {
    if (ctx.status.engineState == kPondering && strcasecmp(ctx.ponderMoveText, move) == 0) {
        startTimedSearch(ctx, own, opp, true);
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

// A search, then the new hash size the GUI may have set during it.
void searchThenResize(EngineContext& ctx, int32_t own, int32_t opp) {
    thinkDriver(ctx, own, opp);
    applyHashChange();
}

// Whether a think or analyze may search. After a refused set-up xboard waits
// for a position it can accept; under UCI, where every go is answered, the
// search takes the position kept from before.
bool maySearch(const EngineContext& ctx) { return ctx.positionValid || guiLink.protocol == kUci; }

}  // namespace

// "think OWN OPP [MOVE]" (xboard: its clocks, and the opponent's move to
// play first), or a bare "think" under the clocks of the last "clocks".
QUILLON_ENGINE_HANDLER(FEcmdThink) {
    guiDebug("in FEcmdThink fthinking=%d csz=%d", fthinking ? 1 : 0, count);
    bool withClocks = count >= 3;
    int32_t own = withClocks ? readClock(tokens[1]) : ctx.goClocks.own;
    int32_t opp = withClocks ? readClock(tokens[2]) : ctx.goClocks.opp;
    if (fthinking) {
        if (count != 4 || !checkPonderHit(ctx, tokens[3], own, opp)) return 1;
        releaseSlot();
        return 0;
    }
    if (count == 4 && !playOpponentMove(ctx, tokens[3])) {
        releaseSlot();
        return 0;
    }
    releaseSlot();
    if (maySearch(ctx))
        searchThenResize(ctx, own, opp);
    else
        guiSend("Error (%s): %s", "Illegal position", "go");
    return 0;
}

// UCI: the pondering search goes on as a timed one under the clocks of its go.
QUILLON_ENGINE_HANDLER(cmdPonderhit) {
    if (fthinking)
        startTimedSearch(ctx, ctx.goClocks.own, ctx.goClocks.opp, false);
    else
        guiSend("Error (%s): %s", "no search to go on with", "ponderhit");
    releaseSlot();
    return 0;
}

// "clocks MOVES OWN OPP INC WTIME BTIME WINC BINC": the time control of a
// go. The GUI's clocks come by colour ("-": not given, and the engine's own
// OWN, OPP and INC stand); the side to move of the engine's position says
// which of them is the engine's.
QUILLON_ENGINE_HANDLER(cmdClocks) {
    if (fthinking) return 1;
    bool white = ctx.worker.pos.ply[0].side == kWhite;
    auto byColour = [&](int whiteAt, bool ofWhite, const char* fallback) {
        const char* given = tokens[ofWhite ? whiteAt : whiteAt + 1];
        return readClock(std::strcmp(given, "-") == 0 ? fallback : given);
    };
    ctx.goClocks.own = byColour(5, white, tokens[2]);
    ctx.goClocks.opp = byColour(5, !white, tokens[3]);
    setTimeControl(ctx.timeControl, readClock(tokens[1]), ctx.goClocks.own, byColour(7, white, tokens[4]));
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
        searchThenResize(ctx, -1, -1);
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
    setTimeControl(ctx.timeControl, 1, readClock(tokens[1]), 0);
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
