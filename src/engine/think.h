#pragma once

#include <cstdint>

struct EngineContext;

// What a search is for: the engine's move (think) or an analysis.
enum class SearchKind : int32_t { kPlay, kAnalyse };

// Runs a search for the "think" command, on the clocks of the time control,
// or for "analyze"; a playing search then plays and sends the move, answers
// draw offers, resigns and ponders.
void thinkDriver(EngineContext& ctx, SearchKind kind);
