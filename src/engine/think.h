#pragma once

#include <cstdint>

struct EngineContext;

// Runs a search for the "think" (clocks in ms) or "analyze" (-1, -1) command,
// then plays and sends the move, answers draw offers, resigns and ponders.
void thinkDriver(EngineContext& ctx, int32_t ownTime, int32_t oppTime);
