#pragma once

struct EngineContext;

// Sets up a FEN text when it describes a legal chess position: one king per
// colour, at most 8 pawns and 16 men a side, no pawn on the first or last
// rank, 8 ranks of 8 files, known letters, side "w" or "b", the side not to
// move not in check, at most 255 characters. Castling rights without their
// king and rook at home are dropped. Returns false and leaves the position
// untouched otherwise.
bool setValidatedBoard(EngineContext& ctx, const char* fen);
