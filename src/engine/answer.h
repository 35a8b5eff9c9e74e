#pragma once

#include "board/position.h"

// The engine's answers to the GUI once a search has ended: its move, the
// game's result and draw claims. The search hands its outcome up; only the
// engine layer writes these lines.

// Colour names of the result lines, by colour (0 black, 1 white).
constexpr const char* kColourName[2] = {"Black", "White"};

// How the GUI's protocol writes Chess960 castling: UCI as the king taking
// its rook, xboard as "O-O" and "O-O-O".
CastlingNotation guiCastlingNotation();

// The engine's move in the protocol's form; nothing when `best` is empty.
void sendBestMove(const char* best, const char* ponder);

// A result line, with its reason in braces when there is one. UCI has no
// result line: there it is debug text, sent only after "debug on".
void sendResult(const char* result, const char* reason);
void announceMate(int winner);
void announceStalemate();

// Whether the side to move is checkmated.
bool opponentMated(Position& pos);

// Announces a drawn game at the position: insufficient material, the
// fifty-move rule or threefold repetition, in that order, at most one line;
// true when it did.
bool checkGameDraw(const Position& pos);
