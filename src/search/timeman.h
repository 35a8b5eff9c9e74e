#pragma once

#include <cstdint>

#include "board/position.h"

struct MainSearch;
struct TimeControl;
struct SearchWorker;

// Clock modes of setTimeControl.
constexpr int32_t kFixedTimePerMove = 0;
constexpr int32_t kMovesPerControl = 1;
constexpr int32_t kWholeGame = 2;
constexpr int32_t kExactMoveTime = 3;  // UCI "go movetime": the whole time, never more

// Time control of `level` and `st`: moves per control (0 whole game, 1 fixed
// time per move), base time and increment in milliseconds.
void setTimeControl(TimeControl& control, int32_t moves, int32_t base, int32_t increment);

// UCI "go movetime": thinks the given milliseconds, less the move overhead
// and the time an answer takes to go out once the deadline is seen.
void setMoveTime(TimeControl& control, int32_t milliseconds);

// A playing search ends at its next look at the clock: the stop rule allows
// it and both deadlines become the search's start.
void moveNow(MainSearch& main);

// Sets the soft and hard deadlines of a playing search from searchStart; the
// ponder flag grants the allowance of an xboard ponder hit. The move
// overhead is kept off the clock and off a fixed time per move.
void allocateTime(SearchWorker& worker, bool ponderHit);

// Ends a playing search (timeUp) at the hard deadline, at the soft one when
// the stop rule allows it, or at the node limit. Never in iteration 1.
void checkTime(SearchWorker& worker);

// Between two looks at the GUI's commands: ends a playing search (timeUp)
// once its hard deadline has passed, and says so. Never in iteration 1.
bool checkHardDeadline(SearchWorker& worker);

// Score-drop rule for a variation reported at `depth` with `score` and
// first move `firstMove`: keeps the search going when the score falls.
void applyScoreDrop(SearchWorker& worker, int depth, int32_t score, Move firstMove);
