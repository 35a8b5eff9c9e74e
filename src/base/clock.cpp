/*
 * Counts milliseconds from a stored start, first set during static initialisation and set again by
 * each startClock call.
 */
#include "base/clock.h"

#include <time.h>

namespace {

int64_t monotonicMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t startMs = monotonicMs();

}  // namespace

void startClock() { startMs = monotonicMs(); }

int64_t msClock() { return monotonicMs() - startMs; }
