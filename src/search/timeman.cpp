/*
 * Turns a time control and the clock left into a soft and a hard deadline, and ends a playing
 * search by them. The mode is set first; allocateTime then counts both deadlines from searchStart,
 * which must already hold the start time. During the search the checks only raise timeUp.
 * applyScoreDrop can withdraw canStop, which holds off the soft deadline but not the hard one.
 */
#include "search/timeman.h"

#include <algorithm>
#include <cstdint>

#include "base/clock.h"
#include "base/gui_link.h"
#include "base/output.h"
#include "search/pool.h"
#include "search/worker.h"
#include "search/report.h"
#include "search/tuning.h"

namespace {

// Clamps in 64 bits before narrowing, so an overdrawn clock gives 0 and the cast cannot overflow.
int32_t notBelowZero(int64_t milliseconds) { return int32_t(std::clamp<int64_t>(milliseconds, 0, INT32_MAX)); }

// A deadline this long after the search's start.
int64_t deadlineAfter(const Deadlines& deadlines, int64_t milliseconds) { return deadlines.searchStart + milliseconds; }

// Hard budget of a fixed time per move.
int64_t fixedMoveBudget(int64_t perMove) {
    // 1000 ms leave 900 usable and a budget of 700; 500 leave 450 and give 350; 200 leave 180,
    // halved to 90.
    int64_t usable = perMove * kFixedMoveShare / 100;
    if (usable > kFixedLongMove) return usable - kFixedLongReserve;
    if (usable > kFixedShortMove) return usable - kFixedShortReserve;
    return usable / 2;
}

// Moves left in the current control; the xboard count follows the game.
int64_t movesToGo(const SearchWorker& worker) {
    int64_t perControl = worker.main->timeControl->movesPerControl;
    if (guiLink.protocol == kUci) return perControl;
    // Needs perControl of at least 1, which allocateTime ensures. The result is then at least 1
    // and can be divided by: 40 per control with 45 done leaves 35.
    int64_t done = int64_t(worker.pos.game.fullMoveNumber - 1) + worker.pos.game.historyLength / 2;
    return perControl - done % perControl;
}

int64_t wholeGameBase(const SearchWorker& worker, int64_t remaining) {
    int64_t increment = worker.main->timeControl->incrementTime;
    if (increment == 0) return remaining / kMovesHorizon;
    // 60000 ms left with a 2000 ms increment give 2000 + 58000 / 30 = 3933. An increment above the
    // clock left can exceed it; allocateTime's soft cap limits that.
    return increment + (remaining - increment) / kMovesHorizon;
}

void endAtHardDeadline(SearchWorker& worker) {
    guiDebug("time limit reached ...");
    worker.stop->timeUp = true;
}

}  // namespace

void setTimeControl(TimeControl& control, int32_t moves, int32_t base, int32_t increment) {
    // A negative count also becomes kMovesPerControl; allocateTime then treats it as a whole game.
    control.clockMode = moves == 0 ? kWholeGame : moves == 1 ? kFixedTimePerMove : kMovesPerControl;
    control.movesPerControl = moves;
    control.baseTime = base;
    control.incrementTime = increment < 0 ? 0 : increment;  // a negative increment gives no time
    guiDebug(" setting time control with cmodes=%d tmbase=%d tmincr=%d", moves, base, control.incrementTime);
}

void setMoveTime(TimeControl& control, int32_t milliseconds) {
    control.clockMode = kExactMoveTime;
    control.baseTime = milliseconds;
}

void moveNow(MainSearch& main) {
    main.stopRule.canStop = true;
    // checkTime tests the hard deadline first, so this holds even if applyScoreDrop clears canStop
    // again.
    main.deadlines.softDeadline = main.deadlines.hardDeadline = main.deadlines.searchStart;
}

void allocateTime(SearchWorker& worker, bool ponderHit) {
    MainSearch& main = *worker.main;
    Deadlines& deadlines = main.deadlines;
    const TimeControl& control = *main.timeControl;
    int64_t overhead = main.settings->moveOverhead;
    int64_t remaining = notBelowZero(int64_t(worker.limits->clockOwn) - kClockReserve - overhead);
    int64_t perMove = notBelowZero(int64_t(control.baseTime) - overhead);
    int64_t base;
    switch (control.clockMode) {
    case kFixedTimePerMove:
        deadlines.hardDeadline = deadlineAfter(deadlines, fixedMoveBudget(perMove));
        deadlines.softDeadline = deadlineAfter(deadlines, perMove / 2);
        return;
    case kExactMoveTime:
        deadlines.hardDeadline = deadlineAfter(deadlines, notBelowZero(perMove - kAnswerSlack));
        deadlines.softDeadline = deadlines.hardDeadline;
        return;
    case kMovesPerControl:
        // A count below 1 cannot be spread over: the whole clock is left, as in a whole game.
        if (control.movesPerControl < 1) {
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
    // With 59400 ms remaining, no increment and a whole game, base is 1980, or 1980 + 396 = 2376
    // after a ponder hit; the cap is 29700 and the hard limit 19800.
    int32_t budget = int32_t(std::min(ponderHit ? base + base / kPonderHitDivisor : base, softCap));
    deadlines.softDeadline = deadlines.searchStart + budget;
    deadlines.hardDeadline = deadlines.searchStart + limit;
    guiDebug(" setting time tmBase=%d tmLimit=%d, tmUs=%d from=%s", budget, limit, worker.limits->clockOwn,
             ponderHit ? "ponder" : "nowhere");
}

bool checkHardDeadline(SearchWorker& worker) {
    const MainSearch& main = *worker.main;
    if (worker.iterDepth == 1 || main.engine->engineState != kThinking) return false;
    if (msClock() < main.deadlines.hardDeadline) return false;
    endAtHardDeadline(worker);
    return true;
}

void checkTime(SearchWorker& worker) {
    if (worker.iterDepth == 1) return;
    const MainSearch& main = *worker.main;
    int64_t now = msClock();
    int32_t state = main.engine->engineState;
    if (state == kPondering || state == kIdle) return;
    sendInfoLine(worker, false);
    // Any other state that gets this far has its info line sent but no time or node limit applied.
    if (state != kThinking) return;
    if (now >= main.deadlines.hardDeadline) {
        endAtHardDeadline(worker);
    } else if (now >= main.deadlines.softDeadline) {
        if (main.stopRule.canStop) worker.stop->timeUp = true;
    } else if (worker.limits->nodeLimit != 0 && searchNodes(worker) > worker.limits->nodeLimit) {
        worker.stop->timeUp = true;
    }
}

void applyScoreDrop(SearchWorker& worker, int depth, int32_t score, Move firstMove) {
    StopRule& rule = worker.main->stopRule;
    const Deadlines& deadlines = worker.main->deadlines;
    if (depth < 2) {
        rule.scoreDropped = false;
        return;
    }
    if (firstMove != rule.prevBestMove) rule.rootChanged = true;
    int32_t drop = rule.refScore - score;
    int64_t now = msClock();
    if (drop >= kScoreDropLimit) {
        rule.scoreDropped = true;
        rule.canStop = false;
    } else {
        // canStop stays as it was: a recovered score does not by itself allow the stop again.
        rule.scoreDropped = false;
        // A drop of 15 to 29 counts only in the first half of the soft time: of 2000 ms, at 900
        // (900 < 1100) but not at 1100.
        if (drop >= kScoreDropEarly && now - deadlines.searchStart < deadlines.softDeadline - now) {
            rule.scoreDropped = true;
            rule.canStop = false;
        }
    }
    rule.prevBestMove = firstMove;
}
