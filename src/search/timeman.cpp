#include "search/timeman.h"

#include <algorithm>
#include <cstdint>

#include "base/clock.h"
#include "base/output.h"
#include "engine/context.h"
#include "search/report.h"

namespace {

constexpr int32_t kClockReserve = 500;  // ms kept back from the clock
constexpr uint32_t kMovesHorizon = 30;  // moves a remaining clock is spread over at most

// Hard budget of a fixed time per move.
int32_t fixedMoveBudget(uint32_t perMove) {
    uint32_t usable = perMove * 9 / 10;
    if (usable > 800) return int32_t(usable - 200);
    if (usable > 200) return int32_t(usable - 100);
    return int32_t(usable / 2);
}

// Moves left in the current control; the xboard count follows the game.
uint32_t movesToGo(const EngineContext& ctx) {
    uint32_t perControl = uint32_t(ctx.movesPerControl);
    if (ctx.uciMode) return perControl;
    uint32_t done = uint32_t(ctx.pos.game.fullMoveNumber - 1) + uint32_t(ctx.pos.game.historyLength / 2);
    return perControl - done % perControl;
}

uint32_t wholeGameBase(const EngineContext& ctx, uint32_t remaining) {
    uint32_t increment = uint32_t(ctx.incrementTime);
    if (increment == 0) return remaining / kMovesHorizon;
    return increment + (remaining - increment) / kMovesHorizon;
}

}  // namespace

void setTimeControl(EngineContext& ctx, int32_t moves, int32_t base, int32_t increment) {
    ctx.clockMode = moves == 0 ? kWholeGame : moves == 1 ? kFixedTimePerMove : kMovesPerControl;
    ctx.movesPerControl = moves;
    ctx.baseTime = base;
    ctx.incrementTime = increment;
    guiDebug(" setting time control with cmodes=%d tmbase=%d tmincr=%d", moves, base, increment);
}

void allocateTime(EngineContext& ctx, bool ponderHit) {
    uint32_t remaining = uint32_t(std::max<int64_t>(0, int64_t(ctx.clockOwn) - kClockReserve));
    uint64_t base;
    switch (ctx.clockMode) {
    case kFixedTimePerMove:
        ctx.hardDeadline = ctx.searchStart + fixedMoveBudget(uint32_t(ctx.baseTime));
        ctx.softDeadline = ctx.searchStart + ctx.baseTime / 2;
        return;
    case kMovesPerControl:
        // A count below 1 cannot be spread over: the whole clock is left, as in a whole game.
        if (ctx.movesPerControl < 1) {
            base = wholeGameBase(ctx, remaining);
        } else {
            base = remaining / std::min(movesToGo(ctx), kMovesHorizon);
        }
        break;
    case kWholeGame:
        base = wholeGameBase(ctx, remaining);
        break;
    default:
        return;
    }
    uint64_t half = remaining / 2;
    int32_t limit = int32_t(std::min(remaining / 3, remaining / 2));
    int32_t budget = int32_t(std::min(ponderHit ? base + base / 5 : base, half));
    ctx.softDeadline = ctx.searchStart + budget;
    ctx.hardDeadline = ctx.searchStart + limit;
    guiDebug(" setting time tmBase=%d tmLimit=%d, tmUs=%d from=%s", budget, limit, ctx.clockOwn,
             ponderHit ? "ponder" : "nowhere");
}

void checkTime(EngineContext& ctx) {
    if (ctx.iterDepth == 1) return;
    int32_t now = msClock();
    if (ctx.engineState == kPondering || ctx.engineState == kIdle) return;
    sendInfoLine(ctx, false);
    if (ctx.engineState != kThinking) return;
    if (now >= ctx.hardDeadline) {
        guiDebug("time limit reached ...");
        ctx.timeUp = true;
    } else if (now >= ctx.softDeadline) {
        if (ctx.canStop) ctx.timeUp = true;
    } else if (ctx.nodeLimit != 0 && ctx.nodeCount > ctx.nodeLimit) {
        ctx.timeUp = true;
    }
}

void applyScoreDrop(EngineContext& ctx, int depth, int32_t score, Move firstMove) {
    if (depth < 2) {
        ctx.scoreDropped = false;
        return;
    }
    if (firstMove != ctx.prevBestMove) ctx.rootChanged = true;
    int32_t drop = ctx.refScore - score;
    int32_t now = msClock();
    if (drop >= 30) {
        ctx.scoreDropped = true;
        ctx.canStop = false;
    } else {
        ctx.scoreDropped = false;
        if (drop >= 15 && now - ctx.searchStart < ctx.softDeadline - now) {
            ctx.scoreDropped = true;
            ctx.canStop = false;
        }
    }
    ctx.prevBestMove = firstMove;
}
