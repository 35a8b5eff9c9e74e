#pragma once

#include <cstdint>

// Records the start time that msClock counts from.
void startClock();

// Milliseconds since start-up (32-bit).
int32_t msClock();
