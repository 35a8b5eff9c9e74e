#include "eval/bitbase.h"

bool bitbasesReady = false;

void loadBitbases() { bitbasesReady = false; }

bool probeBitbase(const Position&, int, int32_t&) { return false; }
