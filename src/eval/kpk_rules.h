#pragma once

#include <cstdint>

// The rules of king and pawn against king, from which the KPK bitbase
// (eval/kpk.h: one bit per position, white the strong side) is made and
// against which a copy of it is checked when it is loaded. A position's bit
// follows from its successors' bits: with white to move it is won when some
// move reaches a won position (a promotion wins unless the new piece is
// taken at once or the black king is stalemated); with black to move when
// every move does and there is one, or black is mated. Positions that
// cannot occur hold 0.

// Fills `table` (kKpkBytes) with the bitbase: the rules applied until no
// bit changes.
void solveKpk(uint8_t* table);

// Whether every bit of `table` is what the rules make of the other bits,
// the bits of positions that cannot occur 0: true of the solved table, and
// false of a damaged copy (a bit flipped, a block zeroed or randomised).
bool kpkFollowsTheRules(const uint8_t* table);
