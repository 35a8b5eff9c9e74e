/*
 * Size and section offsets of one table of 64-bit random numbers.
 */
#pragma once

#include <cstdint>

constexpr int kBookRandomCount = 781;
constexpr int kBookRandomCastle = 768;
constexpr int kBookRandomEnPassant = 772;
constexpr int kBookRandomWhiteToMove = 780;

extern const uint64_t kBookRandom[kBookRandomCount];
