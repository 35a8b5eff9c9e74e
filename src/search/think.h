#pragma once

#include <cstdint>

#include "board/position.h"

struct SearchWorker;

// Sets up one search pass: statistics and move-ordering tables, the start of
// its clock and the previous variation; the engine layer sets a playing
// search's deadlines from there. Waits first until the helpers of the
// previous pass have stopped.
void startPass(SearchWorker& worker);

// How a search pass ended: by itself (a rule, its depth, a mate), by the
// clock or node limit, or by a stop from the engine layer.
enum SearchEnd : int32_t { kSearchFinished = 0, kSearchOutOfTime = 1, kSearchStopped = 2 };

// SearchOutcome: what a pass hands up to the engine layer.
//   best, ponder   first two moves of the root variation (0: none)
//   score          score of the last reported variation, from the side to move's view
//   end            how the pass ended
struct SearchOutcome {
    Move best;
    Move ponder;
    int32_t score;
    SearchEnd end;
};

// Iterative deepening of the pass until a stop rule, the clock or a command
// ends it; returns its outcome.
SearchOutcome runIterations(SearchWorker& worker);

// The score of the game position for the side to move from a quiescence
// search over the full window: the captures settled, nothing polled. For a
// move played without a search (a book move), so that its line shows a
// score the search would stand by.
int32_t settledScore(SearchWorker& worker);

// SAN text of a move of the record's current move list (coordinates when it is not in the list).
void moveSan(SearchWorker& worker, PlyRecord* record, Move move, char* text);

// Searches the root move list for one iteration.
int32_t rootSearch(SearchWorker& worker, PlyRecord* root, int32_t alpha, int32_t beta);

// Keeps the root variation for the next search.
void savePV(SearchWorker& worker);
