#pragma once

#include <cstdint>

#include "board/position.h"

struct SearchWorker;

// Sets up one search pass: statistics and move-ordering tables, the clock
// and, for a playing search, the time budget and the previous variation.
// Waits first until the helpers of the previous pass have stopped.
void startPass(SearchWorker& worker);

// Iterative deepening of the pass until a stop rule, the clock or a command ends it.
void runIterations(SearchWorker& worker);

// SAN text of a move of the record's current move list (coordinates when it is not in the list).
void moveSan(SearchWorker& worker, PlyRecord* record, Move move, char* text);

// Searches the root move list for one iteration.
int32_t rootSearch(SearchWorker& worker, PlyRecord* root, int32_t alpha, int32_t beta);

// Keeps the root variation for the next search.
void savePV(SearchWorker& worker);
