/*
 * Steps a caller's 64-bit word through shifts and a multiplication, and makes a first word for it.
 */
#include "base/random.h"

#include <chrono>
#include <unistd.h>

uint64_t nextRandom(uint64_t& state) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
}

double unitRandom(uint64_t& state) { return double(nextRandom(state) >> 11) * (1.0 / 9007199254740992.0); }

uint64_t randomSeed() {
    uint64_t now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t seed = now ^ (uint64_t(getpid()) << 32) ^ 0x9E3779B97F4A7C15ULL;
    // From state 0 every later number would be 0.
    return seed ? seed : 1;
}
