#pragma once

#include <cstdint>

// Records the start time that msClock counts from.
void startClock();

// Milliseconds since start-up on the monotonic clock, which setting the
// system's time does not move; 64 bits, so it never wraps.
int64_t msClock();
