#pragma once

#include "board/position.h"

// Rank arithmetic seen from one colour, for pawns and their promotion.

// Square step of the colour's pawns.
constexpr int forward(int colour) { return colour == kWhite ? 8 : -8; }

// Rank index of the colour's promotion rank.
constexpr int promotionRank(int colour) { return colour == kWhite ? 7 : 0; }

// Rank counted from the colour's side: 0 its first rank, 7 its last.
constexpr int relativeRank(int colour, int square) { return colour == kWhite ? rankOf(square) : 7 - rankOf(square); }

// Rank index of the colour's k-th rank (1 ... 8).
constexpr int rankIndex(int colour, int k) { return colour == kWhite ? k - 1 : 8 - k; }

// Ranks between the square and the colour's promotion rank.
constexpr int ranksToGo(int colour, int square) { return 7 - relativeRank(colour, square); }

constexpr Bitboard rankMask(int rank) { return Bitboard(0xFF) << (8 * rank); }
