#pragma once

#include <string>

#include "board/position.h"
#include "eval/evaluate.h"

struct EngineContext;

// The engine built as at start-up for the tests, and its worker's evaluation state.
EngineContext& testEngine();
EvalWorker& testEval();

// The one test position, set up from a FEN text; returns its root record.
Position& testPosition();
PlyRecord& setUp(const char* fen);

// The evaluation record of the test position's ply `ply` (the worker's).
EvalPly& evalRecord(int ply = 0);

// Full evaluation of a FEN through evaluate (the evaluation record starts invalid).
int32_t evalFen(const char* fen, int32_t* kind = nullptr);

// Traced full evaluation of a FEN (the cache is bypassed).
EvalTrace traceFen(const char* fen);

// The trace row of a term; fails the test when there is none.
EvalTraceRow traceRow(const EvalTrace& trace, const char* name);

// The same position with the colours exchanged and the board mirrored rank-wise.
std::string mirrorFen(const std::string& fen);
