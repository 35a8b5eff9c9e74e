#pragma once

#include <cstdint>

#include "board/position.h"

// The number of leaves `depth` plies below the record.
uint64_t perftCount(Position& pos, PlyRecord* rec, int depth);

// Runs the generator self-test of sixteen positions and prints its table and
// verdict; leaves the last test position set up. Returns true when all matched.
bool perftSuite(Position& pos, PlyRecord* root);
