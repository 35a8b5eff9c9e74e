#pragma once

#include <cstdint>

#include "board/position.h"

// The Scorpio endgame bitbases, probed through an outside component. Until
// that component is wired in, no bitbase is ever loaded and every probe
// finds nothing.

// Set after a load attempt with the bitbase options enabled.
extern bool bitbasesReady;

// (Re)loads the bitbases as the options ask; clears bitbasesReady first.
void loadBitbases();

// Score of the position from the side to move's view; false when the
// bitbases are not ready or do not know the position.
bool probeBitbase(const Position& pos, int sideToMove, int32_t& score);
