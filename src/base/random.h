#pragma once

#include <cstdint>

// Random numbers of a sequence its owner keeps: the state is one 64-bit word,
// never 0, held in the record of whoever draws from it.

// xorshift64*: the next number of the sequence.
uint64_t nextRandom(uint64_t& state);

// A number in [0, 1) from the sequence.
double unitRandom(uint64_t& state);

// A seed for a new sequence, from the clock and the process.
uint64_t randomSeed();
