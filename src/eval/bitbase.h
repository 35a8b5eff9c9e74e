#pragma once

#include <cstdint>

#include "board/position.h"

// The endgame bitbases, loaded from the "egbb_dir" folder when the option
// "Use Scorpio bitbases" is on, and probed by the evaluation for positions of
// few men through the probing kit (eval/egbb.h).

// BitbaseSettings: where the bitbases come from, as the engine layer reads
// the options.
//   enabled  "Use Scorpio bitbases"
//   folder   "egbb_dir" ("" = none)
struct BitbaseSettings {
    bool enabled;
    char folder[513];
};

// Set after a load attempt with the bitbases enabled. Like the loaded tables
// themselves, shared by every worker and changed only between searches.
extern bool bitbasesReady;

// (Re)loads the bitbases as the settings ask; clears bitbasesReady first. The
// caller empties the evaluation caches, whose small endings change with them.
void loadBitbases(const BitbaseSettings& settings);

// The nine integers of the kit's probe for the position: player (0 white
// to move, 1 black), white king square, black king square, then three
// (piece number, square) pairs, 0, 0 for the pairs not needed. False when
// more than three men besides the kings are on the board.
bool probeArguments(const Position& pos, int sideToMove, int args[9]);

// Score of the position from the side to move's view, counting the hit in
// `hits` (which stops at its top); false when the bitbases are not ready or
// do not know the position.
bool probeBitbase(const Position& pos, int sideToMove, int32_t& score, int32_t& hits);
