#pragma once

#include <cstdint>

struct EngineContext;

// How the time of a move is found.
enum class ClockMode : int32_t {
    kFixedTimePerMove,  // st: the same time for every move
    kMovesPerControl,   // xboard's level: moves per period; the count left follows the game
    kMovesToGo,         // UCI's movestogo: the moves left in the period, given with each go
    kWholeGame,         // the rest of the game, with an increment or none
    kExactMoveTime,     // UCI's movetime: the whole time, never more
    kUntimed,           // a UCI go bounded by depth, nodes or mate: the clock does not end it
};

constexpr int32_t kStartClock = 2000;     // ms on each clock until the GUI gives one
constexpr int32_t kStartMoveTime = 2000;  // ms a move takes under the time control at start-up

constexpr int32_t kClockReserve = 500;  // ms kept back from the clock
constexpr int32_t kAnswerSlack = 10;    // ms from a movetime deadline to the answer: one look at the clock and the unwinding

// TimeControl: the time control in force and the clocks under it, from the
// command that reads a clock until allocateTime turns it into deadlines (who
// owns it: ARCHITECTURE.md).
//   mode, movesPerControl   how the time of a move is found; the moves per period or to go
//   baseTime                level's base, st's time per move, movetime
//   incrementTime           the engine's increment a move (0 when the GUI gives a negative one)
//   ownClock, oppClock      the engine's and its opponent's time left (ms), as the GUI last gave them
//   ownClockGiven           the GUI gave the engine's clock: no search runs past it, whatever the mode
struct TimeControl {
    ClockMode mode = ClockMode::kFixedTimePerMove;
    int32_t movesPerControl = 1;
    int32_t baseTime = kStartMoveTime;
    int32_t incrementTime = 0;
    int32_t ownClock = kStartClock;
    int32_t oppClock = kStartClock;
    bool ownClockGiven = false;
};

// xboard's level: moves per period (0 the whole game, 1 a fixed time per
// move), base time and increment in milliseconds.
void setTimeControl(TimeControl& control, int32_t moves, int32_t base, int32_t increment);

// st: a fixed time a move, in milliseconds.
void setFixedMoveTime(TimeControl& control, int32_t milliseconds);

// UCI movetime: thinks the given milliseconds, less the move overhead and the
// time an answer takes to go out once the deadline is seen.
void setMoveTime(TimeControl& control, int32_t milliseconds);

// A UCI go bounded by depth, nodes or mate: no deadline.
void setUntimed(TimeControl& control);

// A new game: the clocks are as at start-up until the GUI gives them; the
// time control stays.
void resetClocks(TimeControl& control);

// The clocks of a UCI go: moves to go (0 the whole game), the engine's clock
// and increment and the opponent's clock; a clock not given is kStartClock,
// an increment not given 0.
struct GoClocks {
    int32_t movesToGo;
    bool ownGiven;
    int32_t own;
    int32_t opp;
    int32_t increment;
};
void setGoClocks(TimeControl& control, const GoClocks& clocks);

// Sets the soft and hard deadlines of a playing search from its start (the
// ponder flag grants the allowance of an xboard ponder hit). The move
// overhead is kept off the clock and off a fixed time per move; a clock the
// GUI gave is never overrun, and while it is short the increment is spent.
void allocateTime(EngineContext& ctx, bool ponderHit);
