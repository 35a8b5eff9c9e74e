#pragma once

#include "board/position.h"

struct SearchWorker;

// Whether the record's position occurred before in the reversible part of
// the game and search line (same side to move, within the halfmove clock).
bool isRepetition(const SearchWorker& worker, const PlyRecord* record);
