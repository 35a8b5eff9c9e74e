#include "engine/time_control.h"

#include <algorithm>
#include <cstdint>

#include "base/output.h"
#include "engine/context.h"

namespace {

constexpr int64_t kMovesHorizon = 30;        // moves a remaining clock is spread over at most
constexpr int64_t kFixedMoveShare = 90;      // percent of a fixed time per move the hard budget starts from
constexpr int64_t kFixedLongMove = 800;      // ms of usable fixed time above which kFixedLongReserve is kept back
constexpr int64_t kFixedLongReserve = 200;   // ms kept back from a fixed move longer than kFixedLongMove
constexpr int64_t kFixedShortMove = 200;     // ms of usable fixed time above which kFixedShortReserve is kept back
constexpr int64_t kFixedShortReserve = 100;  // ms kept back from a longer fixed move; a shorter one gets half
constexpr int64_t kHardShareDivisor = 3;     // the hard deadline of a clock search: this part of the clock left
constexpr int64_t kSoftShareDivisor = 2;     // the soft deadline is never beyond this part of the clock left
constexpr int64_t kPonderHitDivisor = 5;     // after a ponder hit the budget grows by this part of itself
constexpr int64_t kShortClockShare = 10;     // a short clock's move takes at most this part of the clock less the overhead
constexpr int64_t kShortClockOverrun = 2;    // its hard deadline: this many times the increment it aims at
constexpr int32_t kLevelWholeGame = 0;       // level's moves per period that mean the rest of the game
constexpr int32_t kLevelOneMove = 1;         // level's moves per period that mean a fixed time a move
constexpr int64_t kUntimedBudget = INT32_MAX; // ms: as long as the longest clock, the budget of a search no clock ends

int64_t notBelowZero(int64_t milliseconds) { return std::clamp<int64_t>(milliseconds, 0, INT32_MAX); }

void sendTimeControl(int32_t moves, int32_t base, int32_t increment) {
    guiDebug(" setting time control with cmodes=%d tmbase=%d tmincr=%d", moves, base, increment);
}

// The budgets of one search, in ms from its start.
struct Budget {
    int64_t soft;
    int64_t hard;
};

// Hard budget of a fixed time per move.
int64_t fixedMoveBudget(int64_t perMove) {
    int64_t usable = perMove * kFixedMoveShare / 100;
    if (usable > kFixedLongMove) return usable - kFixedLongReserve;
    if (usable > kFixedShortMove) return usable - kFixedShortReserve;
    return usable / 2;
}

Budget fixedMove(int64_t perMove) { return {perMove / 2, fixedMoveBudget(perMove)}; }

// What the clock can give a move: `spread` is the clock less the reserve and
// the overhead, spread over the moves to come. While the clock is short a
// move spends the increment, which comes back once it is made: it aims at
// `increment` and ends by `incrementLimit`, both at most a part of the
// clock less the overhead.
struct ClockShare {
    int64_t spread;
    int64_t increment;
    int64_t incrementLimit;
};

ClockShare clockShare(const TimeControl& control, int64_t overhead) {
    int64_t own = control.ownClock;
    int64_t most = notBelowZero(own - overhead) / kShortClockShare;
    int64_t increment = control.incrementTime;
    return {notBelowZero(own - kClockReserve - overhead), std::min(increment, most),
            std::min(increment * kShortClockOverrun, most)};
}

// Moves left in the period: xboard's count follows the game, UCI gives it.
int64_t movesToGo(const TimeControl& control, const GameRecord& game) {
    int64_t perControl = control.movesPerControl;
    if (control.mode == ClockMode::kMovesToGo) return perControl;
    int64_t done = int64_t(game.fullMoveNumber - 1) + game.historyLength / 2;
    return perControl - done % perControl;
}

int64_t wholeGameBase(const TimeControl& control, int64_t remaining) {
    int64_t increment = control.incrementTime;
    if (increment == 0) return remaining / kMovesHorizon;
    return increment + (remaining - increment) / kMovesHorizon;
}

// The budget of a move spread over the clock, and a debug line saying so.
Budget spreadOverClock(const TimeControl& control, const ClockShare& share, int64_t base, bool ponderHit) {
    int64_t remaining = share.spread;
    int64_t grown = ponderHit ? base + base / kPonderHitDivisor : base;
    Budget budget{std::max(std::min(grown, remaining / kSoftShareDivisor), share.increment),
                  std::max(remaining / kHardShareDivisor, share.incrementLimit)};
    guiDebug(" setting time tmBase=%d tmLimit=%d, tmUs=%d from=%s", int32_t(budget.soft), int32_t(budget.hard),
             control.ownClock, ponderHit ? "ponder" : "nowhere");
    return budget;
}

Budget wholeGame(const TimeControl& control, const ClockShare& share, bool ponderHit) {
    return spreadOverClock(control, share, wholeGameBase(control, share.spread), ponderHit);
}

// A count of moves below 1 cannot be spread over: the whole clock is left,
// as in a whole game; one move left has the clock as its fixed time.
Budget movesBudget(const TimeControl& control, const ClockShare& share, const GameRecord& game, int64_t overhead,
                   bool ponderHit) {
    if (control.movesPerControl < 1) return wholeGame(control, share, ponderHit);
    if (control.mode == ClockMode::kMovesToGo && control.movesPerControl == 1)
        return fixedMove(notBelowZero(int64_t(control.ownClock) - overhead));
    int64_t moves = std::min<int64_t>(movesToGo(control, game), kMovesHorizon);
    return spreadOverClock(control, share, share.spread / moves, ponderHit);
}

Budget budgetFor(const TimeControl& control, const GameRecord& game, int64_t overhead, bool ponderHit) {
    ClockShare share = clockShare(control, overhead);
    int64_t perMove = notBelowZero(int64_t(control.baseTime) - overhead);
    switch (control.mode) {
    case ClockMode::kFixedTimePerMove: return fixedMove(perMove);
    case ClockMode::kExactMoveTime: {
        int64_t exact = notBelowZero(perMove - kAnswerSlack);
        return {exact, exact};
    }
    case ClockMode::kMovesPerControl:
    case ClockMode::kMovesToGo: return movesBudget(control, share, game, overhead, ponderHit);
    case ClockMode::kWholeGame: return wholeGame(control, share, ponderHit);
    case ClockMode::kUntimed: break;
    }
    return {kUntimedBudget, kUntimedBudget};
}

// No search runs past a clock the GUI gave, less its reserve and the
// overhead, but for the increment a short clock spends.
Budget keptToTheClock(Budget budget, const TimeControl& control, int64_t overhead) {
    if (!control.ownClockGiven || control.mode == ClockMode::kUntimed) return budget;
    ClockShare share = clockShare(control, overhead);
    int64_t latest = std::max(share.spread, share.incrementLimit);
    return {std::min(budget.soft, latest), std::min(budget.hard, latest)};
}

}  // namespace

void setTimeControl(TimeControl& control, int32_t moves, int32_t base, int32_t increment) {
    control.mode = moves == kLevelWholeGame ? ClockMode::kWholeGame
                   : moves == kLevelOneMove ? ClockMode::kFixedTimePerMove
                                            : ClockMode::kMovesPerControl;
    control.movesPerControl = moves;
    control.baseTime = base;
    control.incrementTime = std::max(increment, 0);  // a negative increment gives no time
    sendTimeControl(moves, base, control.incrementTime);
}

void setFixedMoveTime(TimeControl& control, int32_t milliseconds) {
    setTimeControl(control, kLevelOneMove, milliseconds, 0);
}

void setMoveTime(TimeControl& control, int32_t milliseconds) {
    control.mode = ClockMode::kExactMoveTime;
    control.baseTime = milliseconds;
}

void setUntimed(TimeControl& control) { control.mode = ClockMode::kUntimed; }

void resetClocks(TimeControl& control) {
    const TimeControl start;
    control.ownClock = start.ownClock;
    control.oppClock = start.oppClock;
    control.ownClockGiven = start.ownClockGiven;
}

void setGoClocks(TimeControl& control, const GoClocks& clocks) {
    control.mode = clocks.movesToGo == kLevelWholeGame ? ClockMode::kWholeGame : ClockMode::kMovesToGo;
    control.movesPerControl = clocks.movesToGo;
    control.incrementTime = std::max(clocks.increment, 0);
    control.ownClock = clocks.own;
    control.oppClock = clocks.opp;
    control.ownClockGiven = clocks.ownGiven;
    sendTimeControl(clocks.movesToGo, clocks.own, control.incrementTime);
}

void allocateTime(EngineContext& ctx, bool ponderHit) {
    const TimeControl& control = ctx.timeControl;
    int64_t overhead = ctx.settings.moveOverhead;
    Budget budget = keptToTheClock(budgetFor(control, ctx.worker.pos.game, overhead, ponderHit), control, overhead);
    Deadlines& deadlines = ctx.main.deadlines;
    deadlines.softDeadline = deadlines.searchStart + budget.soft;
    deadlines.hardDeadline = deadlines.searchStart + budget.hard;
    deadlines.runToDeadline = control.mode == ClockMode::kExactMoveTime;
}
