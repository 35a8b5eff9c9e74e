#pragma once

#include "board/position.h"

struct SearchWorker;

// Whether the record's position occurred before in the reversible part of
// the game and search line (same side to move, within the halfmove clock).
bool isRepetition(const SearchWorker& worker, const PlyRecord* record);

// Announces a drawn game at the root: insufficient material, the fifty-move
// rule or threefold repetition, in that order, at most one line; true when it did.
bool checkGameDraw(SearchWorker& worker);
