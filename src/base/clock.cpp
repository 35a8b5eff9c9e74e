#include "base/clock.h"

#include <sys/time.h>

namespace {
timeval startTime;
}

void startClock() { gettimeofday(&startTime, nullptr); }

int32_t msClock() {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int32_t>((now.tv_sec - startTime.tv_sec) * 1000 + now.tv_usec / 1000);
}
