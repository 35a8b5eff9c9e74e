#pragma once

#include <cstdint>

#include "board/position.h"

struct EngineContext;

// The "perft" command: counts depths 1 to maxDepth of the current position,
// printing time, leaves and speed per depth, polling the mailbox meanwhile.
void perftCommand(EngineContext& ctx, int maxDepth);

// Leaves `depth` plies below the record, or 0 when the count was stopped.
uint64_t perftSearch(EngineContext& ctx, PlyRecord* rec, int depth);
