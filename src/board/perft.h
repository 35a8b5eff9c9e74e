#pragma once

#include <cstdint>

#include "board/position.h"

struct EngineContext;

// Leaves counted by perftCount.
extern uint64_t perftLeaves;

// Adds the number of leaves `depth` plies below the record to perftLeaves.
void perftCount(Position& pos, PlyRecord* rec, int depth);

// Runs the generator self-test of sixteen positions and prints its table and
// verdict; leaves the last test position set up. Returns true when all matched.
bool perftSuite(Position& pos, PlyRecord* root);

// The "perft" command: counts depths 1 to maxDepth of the current position,
// printing time, leaves and speed per depth, polling the mailbox meanwhile.
void perftCommand(EngineContext& ctx, int maxDepth);

// Leaves below the record at its depth, or 0 when the count was stopped.
uint64_t perftSearch(EngineContext& ctx, PlyRecord* rec);
