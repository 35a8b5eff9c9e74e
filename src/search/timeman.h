#pragma once

#include <cstdint>

#include "board/position.h"

struct MainSearch;
struct SearchWorker;

// The time checks of a playing search. Its deadlines are set by the engine
// layer, which owns the time control and the clocks.

// A playing search ends at its next look at the clock: the stop rule allows
// it and both deadlines become the search's start.
void moveNow(MainSearch& main);

// Ends a playing search (timeUp) at the hard deadline, at the soft one when
// the stop rule allows it, or at the node limit. Never in iteration 1.
void checkTime(SearchWorker& worker);

// Between two looks at the GUI's commands: ends a playing search (timeUp)
// once its hard deadline has passed, and says so. Never in iteration 1.
bool checkHardDeadline(SearchWorker& worker);

// Score-drop rule for a variation reported at `depth` with `score` and
// first move `firstMove`: keeps the search going when the score falls.
void applyScoreDrop(SearchWorker& worker, int depth, int32_t score, Move firstMove);
