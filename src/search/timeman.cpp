#include "search/timeman.h"

#include <algorithm>
#include <cstdint>

#include "base/clock.h"
#include "base/output.h"
#include "search/pool.h"
#include "search/worker.h"
#include "search/report.h"
#include "search/tuning.h"

namespace {

int32_t notBelowZero(int64_t milliseconds) { return int32_t(std::clamp<int64_t>(milliseconds, 0, INT32_MAX)); }

// A deadline this long after the search's start.
int64_t deadlineAfter(const SearchControl& control, int64_t milliseconds) { return control.searchStart + milliseconds; }

// Hard budget of a fixed time per move.
int64_t fixedMoveBudget(int64_t perMove) {
    int64_t usable = perMove * kFixedMoveShare / 100;
    if (usable > kFixedLongMove) return usable - kFixedLongReserve;
    if (usable > kFixedShortMove) return usable - kFixedShortReserve;
    return usable / 2;
}

// Moves left in the current control; the xboard count follows the game.
int64_t movesToGo(const SearchWorker& worker) {
    int64_t perControl = worker.control->movesPerControl;
    if (worker.control->uciMode) return perControl;
    int64_t done = int64_t(worker.pos.game.fullMoveNumber - 1) + worker.pos.game.historyLength / 2;
    return perControl - done % perControl;
}

int64_t wholeGameBase(const SearchWorker& worker, int64_t remaining) {
    int64_t increment = worker.control->incrementTime;
    if (increment == 0) return remaining / kMovesHorizon;
    return increment + (remaining - increment) / kMovesHorizon;
}

void endAtHardDeadline(SearchWorker& worker) {
    guiDebug("time limit reached ...");
    worker.control->timeUp = true;
}

}  // namespace

void setTimeControl(SearchControl& control, int32_t moves, int32_t base, int32_t increment) {
    control.clockMode = moves == 0 ? kWholeGame : moves == 1 ? kFixedTimePerMove : kMovesPerControl;
    control.movesPerControl = moves;
    control.baseTime = base;
    control.incrementTime = increment < 0 ? 0 : increment;  // a negative increment gives no time
    guiDebug(" setting time control with cmodes=%d tmbase=%d tmincr=%d", moves, base, control.incrementTime);
}

void setMoveTime(SearchControl& control, int32_t milliseconds) {
    control.clockMode = kExactMoveTime;
    control.baseTime = milliseconds;
}

void allocateTime(SearchWorker& worker, bool ponderHit) {
    SearchControl& control = *worker.control;
    int64_t overhead = control.settings.moveOverhead;
    int64_t remaining = notBelowZero(int64_t(control.clockOwn) - kClockReserve - overhead);
    int64_t perMove = notBelowZero(int64_t(control.baseTime) - overhead);
    int64_t base;
    switch (control.clockMode) {
    case kFixedTimePerMove:
        control.hardDeadline = deadlineAfter(control, fixedMoveBudget(perMove));
        control.softDeadline = deadlineAfter(control, perMove / 2);
        return;
    case kExactMoveTime:
        control.hardDeadline = control.softDeadline = deadlineAfter(control, notBelowZero(perMove - kAnswerSlack));
        return;
    case kMovesPerControl:
        // A count below 1 cannot be spread over: the whole clock is left, as in a whole game.
        if (worker.control->movesPerControl < 1) {
            base = wholeGameBase(worker, remaining);
        } else {
            base = remaining / std::min<int64_t>(movesToGo(worker), kMovesHorizon);
        }
        break;
    case kWholeGame:
        base = wholeGameBase(worker, remaining);
        break;
    default:
        return;
    }
    int64_t softCap = remaining / kSoftShareDivisor;
    int32_t limit = int32_t(remaining / kHardShareDivisor);
    int32_t budget = int32_t(std::min(ponderHit ? base + base / kPonderHitDivisor : base, softCap));
    worker.control->softDeadline = worker.control->searchStart + budget;
    worker.control->hardDeadline = worker.control->searchStart + limit;
    guiDebug(" setting time tmBase=%d tmLimit=%d, tmUs=%d from=%s", budget, limit, worker.control->clockOwn,
             ponderHit ? "ponder" : "nowhere");
}

bool checkHardDeadline(SearchWorker& worker) {
    if (worker.iterDepth == 1 || worker.control->engineState != kThinking) return false;
    if (msClock() < worker.control->hardDeadline) return false;
    endAtHardDeadline(worker);
    return true;
}

void checkTime(SearchWorker& worker) {
    if (worker.iterDepth == 1) return;
    int64_t now = msClock();
    if (worker.control->engineState == kPondering || worker.control->engineState == kIdle) return;
    sendInfoLine(worker, false);
    if (worker.control->engineState != kThinking) return;
    if (now >= worker.control->hardDeadline) {
        endAtHardDeadline(worker);
    } else if (now >= worker.control->softDeadline) {
        if (worker.control->canStop) worker.control->timeUp = true;
    } else if (worker.control->nodeLimit != 0 && searchNodes(worker) > worker.control->nodeLimit) {
        worker.control->timeUp = true;
    }
}

void applyScoreDrop(SearchWorker& worker, int depth, int32_t score, Move firstMove) {
    if (depth < 2) {
        worker.scoreDropped = false;
        return;
    }
    if (firstMove != worker.prevBestMove) worker.rootChanged = true;
    int32_t drop = worker.refScore - score;
    int64_t now = msClock();
    if (drop >= kScoreDropLimit) {
        worker.scoreDropped = true;
        worker.control->canStop = false;
    } else {
        worker.scoreDropped = false;
        if (drop >= kScoreDropEarly && now - worker.control->searchStart < worker.control->softDeadline - now) {
            worker.scoreDropped = true;
            worker.control->canStop = false;
        }
    }
    worker.prevBestMove = firstMove;
}
