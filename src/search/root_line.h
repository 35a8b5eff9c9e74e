#pragma once

#include <cstdint>

#include "board/position.h"

// RootLine: one of the best root lines of an iteration searched with
// several lines: its first move, score and variation.
struct RootLine {
    Move move;
    int32_t score;
    int32_t pvLength;
    MoveEntry pv[kMaxPly];
};
