#pragma once

#include <array>
#include <cstdint>

#include "board/position.h"

// Piece values of the search, by piece code (codes 12 and 13: the pawn taken
// en passant; 14 and 15: 0). Material counts and capture gains use the
// board's kMaterialValue; the two tables here differ from it on purpose.

// Exchange values: the knight counts as much as the bishop, so that trading
// one minor piece for the other comes out even.
constexpr std::array<int32_t, 16> kExchangeValue = {
    0,          0,          kQueenValue,  kQueenValue,  kRookValue, kRookValue, kBishopValue, kBishopValue,
    kBishopValue, kBishopValue, kPawnValue, kPawnValue, kPawnValue, kPawnValue, 0,            0};

// The king's ordering value: above every victim, so that a capture made by
// the king starts among the losing captures.
constexpr int32_t kOrderKingValue = 2000;

// Ordering values, which rank a capture as winning or losing: the exchange
// values with the king at kOrderKingValue.
constexpr std::array<int32_t, 16> kOrderValue = [] {
    std::array<int32_t, 16> values = kExchangeValue;
    values[kBlackKing] = values[kWhiteKing] = kOrderKingValue;
    return values;
}();
