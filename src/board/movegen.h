#pragma once

#include "board/position.h"

// Legal move generators. Each appends to the list from `start`, stores the
// end as the next record's listStart and returns it. A list that starts
// within the move stack's capacity is complete, also when extended by up to
// two more generators; a generator whose start lies beyond that lists nothing.

// All legal moves from the record's listStart: evasions in check, else captures then quiet moves.
MoveEntry* genAllMoves(Position& pos, PlyRecord* rec);

// Captures, queen promotions and en-passant captures (not in check).
MoveEntry* genCaptures(Position& pos, PlyRecord* rec, MoveEntry* start);

// Non-captures, castling and under-promotions (not in check).
MoveEntry* genQuiets(Position& pos, PlyRecord* rec, MoveEntry* start);

// All legal moves in check; a null start means the record's listStart.
MoveEntry* genEvasions(Position& pos, PlyRecord* rec, MoveEntry* start);

// Non-capturing, non-promoting moves that give check directly or by discovery (not in check).
MoveEntry* genQuietChecks(Position& pos, PlyRecord* rec, MoveEntry* start);

// Non-capturing pawn moves onto the seventh rank (not in check).
MoveEntry* genPawnPushesTo7th(Position& pos, PlyRecord* rec, MoveEntry* start);
