#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/evalcache.h"
#include "eval/evalwork.h"
#include "eval/pawns.h"

// Counters of the evaluation for the search statistics; the search zeroes
// them with its own counters (resetSearchTables) and prints them.
//
//   calls        evaluate calls not answered by the record itself
//   evaluations  calls ending with a cached or fully computed score
//   cacheHits    calls answered by the evaluation cache
//   recognized   results taken from a bitbase or a recognizer ("recog")
//   pawnProbes   pawn-structure lookups, hits and misses ("hpeval")
struct EvalStats {
    int64_t calls;
    int64_t evaluations;
    int64_t cacheHits;
    int64_t recognized;
    int64_t pawnProbes;
};


// EvalTrace: what one full evaluation added, term by term, for the developer
// tool. A row holds the middlegame and endgame points of each colour.
//
//   rows, rowCount  the terms in the order they ran ("pawns", "knights", ...)
//   work            the EvalWork as the evaluation left it
//   base, total     per colour: material with tempo, and the phased total
//   difference      total[side to move] - total[other] before scaling and rounding
//   complete        the evaluation ran its full path (not answered earlier)
struct EvalTraceRow {
    const char* name;
    int32_t mid[2];
    int32_t end[2];
};

struct EvalTrace {
    EvalTraceRow rows[16];
    int rowCount;
    EvalWork work;
    int32_t base[2];
    int32_t total[2];
    int32_t difference;
    bool complete;
};

// EvalPly: the last static evaluation of one ply record, kept so that a node
// evaluates its position once.
//   score     the result, side to move's view
//   kind      its bound kind (kEvalPlain ..., eval/recognizers.h)
//   partial   a full evaluation has begun and not stored yet
//   valid     score and kind hold the position's result; whoever fills the
//             record anew (a move made into it) clears it
struct EvalPly {
    int32_t score;
    int32_t kind;
    uint8_t partial;
    uint8_t valid;
};

// EvalWorker: everything the evaluations of one search worker write.
//   plies                 the evaluation of each record of the worker's ply stack
//   stats                 counters, reset with the search's
//   cache                 the worker's evaluation cache
//   pawnHash              the worker's pawn-structure table
//   trace                 the trace being filled (null outside evaluateTraced)
//   tracedMid, tracedEnd  the scores as they stood after the trace's last row
//   bitbaseHits           bitbase probes that found the position since the
//                         search reset the count; reported as its tbhits
struct EvalWorker {
    EvalPly plies[kMaxPly];
    EvalStats stats;
    EvalCache cache;
    PawnHashTable pawnHash;
    EvalTrace* trace;
    int32_t tracedMid[2];
    int32_t tracedEnd[2];
    int32_t bitbaseHits;
};

// Static score of the record's position from the side to move's view, kept
// in `result`; a valid result is returned as it stands. Full-path results are even.
int32_t evaluate(EvalWorker& eval, const Position& pos, const PlyRecord& record, EvalPly& result);

// Starts loading the cache entries an evaluation of the record reads first.
void prefetchEvaluation(const EvalWorker& eval, const PlyRecord& record);

// The same for a record whose position may have changed since `result` was filled.
int32_t evaluateAnew(EvalWorker& eval, const Position& pos, const PlyRecord& record, EvalPly& result);

// Evaluates with tracing into `trace` (the cache is neither read nor written).
int32_t evaluateTraced(EvalWorker& eval, const Position& pos, const PlyRecord& record, EvalPly& result,
                       EvalTrace& trace);
