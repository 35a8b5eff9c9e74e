#pragma once

#include "board/position.h"

struct SearchWorker;

// Whether the record's position occurred before in the reversible part of
// the game and search line (same side to move, within the halfmove clock).
bool isRepetition(const SearchWorker& worker, const PlyRecord* record);

constexpr int kFiftyMovePlies = 100;  // plies without a capture or a pawn move that end the game

// The rules that end a game in a drawn position, in the order they are
// checked; kNoGameEnd when none applies.
enum class DrawRule { kNoGameEnd, kInsufficientMaterial, kFiftyMoves, kRepetition };

// The rule by which the game ends in the record's position, which is the
// last of the game's keys (the game position, or a position of the search
// line walked from it): bare kings or a lone minor piece against a bare
// king, fifty moves of each side without a capture or a pawn move, or the
// position standing for the third time.
DrawRule drawRule(const GameRecord& game, const PlyRecord& record);
