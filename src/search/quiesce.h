#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/values.h"

struct SearchWorker;

// Score word of variation entries written by quiescence.
constexpr int32_t kQuiesceMark = int32_t(0x80000000u);

// Quiescence search (fail-soft); `firstPly` for the calls from the full-width search.
int32_t quiesce(SearchWorker& worker, PlyRecord* record, int32_t alpha, int32_t beta, bool firstPly);

// Material balance of the exchange on `to` begun by the piece on `from`, for
// the side making the capture.
int32_t staticExchange(SearchWorker& worker, const PlyRecord* record, int from, int to);

// Whether that balance is at least 0 (the capture does not lose material).
bool exchangeHolds(SearchWorker& worker, const PlyRecord* record, int from, int to);

// After a checking move: 0 when the side in check cannot win material by
// taking the checker on `square`, else minus what it wins.
int32_t checkerSafety(SearchWorker& worker, const PlyRecord* record, int square);
