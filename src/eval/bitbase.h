#pragma once

#include <cstdint>

#include "board/position.h"

// The endgame bitbases, loaded from the "egbb_dir" folder when the option
// "Use Scorpio bitbases" is on, and probed by the evaluation for positions of
// few men through the probing kit (eval/egbb.h).

// Set after a load attempt with the bitbase options enabled.
extern bool bitbasesReady;

// Probes that found the position since the last resetBitbaseHits; the search
// reports it as its tbhits.
extern int32_t bitbaseHits;
void resetBitbaseHits();

// (Re)loads the bitbases as the options ask; clears bitbasesReady first.
void loadBitbases();

// The nine integers of the kit's probe for the position: player (0 white
// to move, 1 black), white king square, black king square, then three
// (piece number, square) pairs, 0, 0 for the pairs not needed. False when
// more than three men besides the kings are on the board.
bool probeArguments(const Position& pos, int sideToMove, int args[9]);

// Score of the position from the side to move's view; false when the
// bitbases are not ready or do not know the position.
bool probeBitbase(const Position& pos, int sideToMove, int32_t& score);
