#pragma once

struct EngineContext;
struct Position;

// Whether one move can have given the checks on the side's king: no check
// or one; or two, of which one comes from a slider whose line the other
// checker has just left (a promoted piece counts as the pawn it was), or
// both from sliders uncovered by an en-passant capture. Three checks, two
// by pawns and knights, two bishops, and the like no game can reach.
bool checksReachable(const Position& pos, int side);

// Sets up a FEN text when it describes a legal chess position: one king per
// colour, at most 8 pawns and 16 men a side, no pawn on the first or last
// rank, 8 ranks of 8 files, known letters, side "w" or "b", the side not to
// move not in check, the side to move in check only as a move can give it
// (checksReachable), at most 255 characters, a castling field that names
// no side of a king twice ("GH" is refused). Castling rights that the
// position's king and rooks cannot have are dropped by the set-up (see
// setBoard: X-FEN and Shredder-FEN letters, Chess960 or standard). Returns
// false and leaves the position untouched otherwise.
bool setValidatedBoard(EngineContext& ctx, const char* fen);
