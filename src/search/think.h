#pragma once

#include <cstdint>

#include "board/position.h"

struct EngineContext;

// RootMove: one legal move of the root.
//   text    coordinate text
//   score   score in the running iteration (0 once an iteration completes)
//   bonus   10 for the previous variation's first move, 1 for the table
//           move, else 0; cleared once the move has been searched
//   nodes   nodes the move took the last time it was searched
//   scored  the move became best inside the window this iteration
//   move, order   the move and its ordering word
struct RootMove {
    char text[8];
    int32_t score;
    int32_t bonus;
    uint64_t nodes;
    bool scored;
    Move move;
    uint32_t order;
};

// Room for every legal move of a chess position (at most 218).
constexpr int kMaxRootMoves = 256;

// RootMoveList: the root moves of the running search, built in iteration 1.
struct RootMoveList {
    RootMove moves[kMaxRootMoves];
    int count;
};

extern RootMoveList rootMoves;

// The previous search's variation by ply (entry 0 unused); survives between searches.
constexpr int kPrevPvSize = 130;
extern MoveEntry prevPV[kPrevPvSize];

// Runs a search for the "think" (clocks in ms) or "analyze" (-1, -1) command,
// then plays and sends the move, answers draw offers, resigns and ponders.
void thinkDriver(EngineContext& ctx, int32_t ownTime, int32_t oppTime);

// Searches the root move list for one iteration.
int32_t rootSearch(EngineContext& ctx, PlyRecord* root, int32_t alpha, int32_t beta);

// Keeps the root variation for the next search.
void savePV(EngineContext& ctx);
