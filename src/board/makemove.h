#pragma once

#include "board/position.h"

// Plays a legal move of the record into record + 1 and updates the board
// arrays, the keys and the key history incrementally.
void makeMove(Position& pos, PlyRecord* rec, Move move);

// Restores the board arrays after makeMove of the same move (last made, first unmade).
void unmakeMove(Position& pos, PlyRecord* rec, Move move);

// Whether the quiet move (no capture, no promotion; castling allowed) checks
// the opponent's king, as makeMove would find it, without making the move.
bool quietMoveChecks(const Position& pos, const PlyRecord* rec, Move move);

// Fills record + 1 as if the side to move had passed.
void makeNullMove(Position& pos, PlyRecord* rec);

void unmakeNullMove(Position& pos);

// Pins of the record's side to move and checks by enemy sliders: clears
// pinned and pinners and adds 2 to checkCount per checking slider.
void scanPinsAndChecks(Position& pos, PlyRecord* rec);
