#pragma once

#include <cstdint>

#include "board/position.h"

struct EngineContext;

// The bench positions: the 30 positions of the search benchmark.
constexpr int kBenchPositionCount = 30;
extern const char* const kBenchPositions[kBenchPositionCount];

// Depth of the bench searches unless the command line names one.
constexpr int kBenchDefaultDepth = 8;

// One fixed-depth search from an empty table.
struct BenchResult {
    uint64_t nodes;
    int64_t ms;
    int depth;
    int32_t score;
    char move[kMoveTextSize];
};

// A context for bench searches: every table built, no book, a 64 MB table,
// the xboard protocol with thinking output off, one search thread.
EngineContext& benchEngine();

// Searches the FEN to `depth` from an empty table with the engine's output
// sent to /dev/null.
BenchResult benchSearch(EngineContext& ctx, const char* fen, int depth);

// The sums over a run of bench searches.
struct BenchTotals {
    uint64_t nodes;
    int64_t ms;
};

// Writes one position's line of a bench run; `number` counts from 1.
using BenchLineWriter = void (*)(int number, const char* fen, const BenchResult& result);

// Searches each of the `count` FENs to `depth` with benchSearch, writes a
// line for each with `writeLine`, and returns the sums.
BenchTotals benchRun(EngineContext& ctx, const char* const* fens, int count, int depth, BenchLineWriter writeLine);

// "quillon bench [depth]": searches the bench positions, one line each, and
// ends with the line "N nodes N nps". Returns the process's exit status.
int benchCommand(const char* depthText);
