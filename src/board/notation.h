#pragma once

#include <cstddef>
#include <cstdint>

#include "board/position.h"

// SanRecord: what prepareSan finds out about a move for sanToText.
//
//   from, to    squares of the move
//   moveFlags   promotion index + 1 in the low four bits (0 none), kSanCapture, kSanCastle
//   textFlags   kSanFile, kSanRank (disambiguation), kSanCheck, kSanMate
//   piece       code of the mover (the pawn for a promotion, the king for castling)
//   move        the move word
struct SanRecord {
    int32_t from;
    int32_t to;
    int32_t moveFlags;
    int32_t textFlags;
    int32_t piece;
    Move move;
};

constexpr int32_t kSanCapture = 16;
constexpr int32_t kSanCastle = 32;
constexpr int32_t kSanFile = 1;
constexpr int32_t kSanRank = 2;
constexpr int32_t kSanCheck = 4;
constexpr int32_t kSanMate = 8;

// Room for a SAN text and its terminating zero (the longest, like Nb1xd2+ or exd8=Q#, have 7 characters).
constexpr int kSanTextSize = 12;

// Fills the record for a move of the record's current move list; the list
// must hold all legal moves (genAllMoves).
void prepareSan(Position& pos, PlyRecord* rec, const MoveEntry* entry, SanRecord& san);

// Standard algebraic notation of a prepared move; buffer of kSanTextSize. Returns buffer.
char* sanToText(const SanRecord& san, char* buffer);

// A coordinate text as UCI writes it, the promotion letter in lower case
// ("e7e8N" -> "e7e8n"), copied into a buffer of `size` bytes (cut to fit;
// the buffer may be the text itself). Returns buffer.
char* uciMoveText(const char* text, char* buffer, size_t size);

// Plays the game move given in coordinate notation (or "O-O", "O-O-O") and
// makes the result the new root; the game record grows as needed. Returns 0,
// with a diagnostic line and the position unchanged, when the text names no
// legal move.
int FAdvance(Position& pos, const char* text);

// Takes back the last game move by replaying the game from its set-up.
void undoLastMove(Position& pos);
