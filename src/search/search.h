#pragma once

#include <cstdint>

#include "board/position.h"
#include "engine/context.h"

// Scores are centipawns from the side to move's view; the side that is
// mated at ply p (the root is ply 1) scores p - kMateBase.
constexpr int32_t kInfinity = 40000;
constexpr int32_t kMateBase = 32768;
constexpr int32_t kMateThreshold = 32000;
constexpr int32_t kThreatSignal = -40000;  // a reduced parent must search its move again

// threatMove of a node before its null move has been searched.
constexpr Move kNoThreat = 0xFFFFFFFFu;

// Deepest ply a full-width node is searched at; deeper nodes go to quiescence.
constexpr int kMaxFullWidthPly = 122;

// Counters and replies are indexed by 16 * destination + move kind.
constexpr int kHistorySize = 1024;
constexpr int historyIndex(Move m) { return 16 * moveTo(m) + moveKind(m); }

// KillerTable: by ply (index = ply, room for ply + 4 beyond the stack), two
// killer moves and two mate-killer moves, newest first.
struct KillerTable {
    Move killers[kMaxPly + 8][2];
    Move mateKillers[kMaxPly + 8][2];
};

// HistoryTable: by history index, the history counter (raised by ply * ply
// for a best quiet move, halved when it reaches 0x100000), how often a quiet
// move was tried in a cut node (starts at 1) and how often it cut (starts at 1).
struct HistoryTable {
    uint32_t history[kHistorySize];
    uint32_t tried[kHistorySize];
    uint32_t cut[kHistorySize];
};

// CounterMoveTable: by the history index of the previous move, the two last
// quiet best replies to it, newest first.
struct CounterMoveTable {
    Move reply[kHistorySize][2];
};

// SearchStats: diagnostic counters of one search pass, printed by the
// statistics lines. Search counters:
//   hashCuts        zero-window table cut-offs
//   firstMoveCuts, firstFiveCuts   b_cut nodes cut by the first move / one of the first five
//   reductions, historyPrunes, reSearchesAfterReduction
//   futilityPrunes, quiesceFutilityPrunes, repetitions, killerMarks
//   pvReSearches    zero-window result above alpha, searched again with the open window
//   quiesceNodes, pvFirstMoves, pvLaterMoves, allNodes, zeroWindowMoves
//   alphaCuts, betaCuts, iid, iidWide, nullTries, nullCuts, nullVerifications
//   checkExtensions, cutHash, cutKiller, cutCapture, cutBadCapture, cutQuiet
//   threatProbes    quiescence null-move threat probes
//   historyHalvings
//   ttHits, ttNewEntries   table probes that matched; stores into an entry of another age
// The evaluation keeps its own counters (EvalStats), reset with these.
struct SearchStats {
    uint32_t hashCuts;
    uint32_t firstMoveCuts;
    uint32_t firstFiveCuts;
    uint32_t reductions;
    uint32_t historyPrunes;
    uint32_t reSearchesAfterReduction;
    uint32_t futilityPrunes;
    uint32_t quiesceFutilityPrunes;
    uint32_t repetitions;
    uint32_t killerMarks;
    uint32_t pvReSearches;
    uint32_t quiesceNodes;
    uint32_t pvFirstMoves;
    uint32_t pvLaterMoves;
    uint32_t allNodes;
    uint32_t zeroWindowMoves;
    uint32_t alphaCuts;
    uint32_t betaCuts;
    uint32_t iid;
    uint32_t iidWide;
    uint32_t nullTries;
    uint32_t nullCuts;
    uint32_t nullVerifications;
    uint32_t checkExtensions;
    uint32_t cutHash;
    uint32_t cutKiller;
    uint32_t cutCapture;
    uint32_t cutBadCapture;
    uint32_t cutQuiet;
    uint32_t threatProbes;
    uint32_t historyHalvings;
    uint32_t ttHits;
    uint32_t ttNewEntries;
};

extern KillerTable killerTable;
extern HistoryTable historyTable;
extern CounterMoveTable counterMoves;
extern SearchStats searchStats;

// Zeroes the statistics (the evaluation's too), killers, history and
// counter moves (tried and cut counters start at 1).
void resetSearchTables();

// Ply number of a record: the root record is ply 1.
inline int plyOf(const EngineContext& ctx, const PlyRecord* record) { return int(record - ctx.pos.ply) + 1; }

// A stop flag is set: every level returns at once.
inline bool searchStopped(const EngineContext& ctx) { return ctx.stopRequest || ctx.timeUp; }

// No list can be generated from the record: the move stack is used up.
inline bool moveStackFull(const Position& pos, const PlyRecord* record) {
    return record->listStart >= pos.moveStack + kMoveStackSize;
}

// Number of entries of the record's move list.
inline int listLength(const PlyRecord* record) { return int(record[1].listStart - record->listStart); }

// Open-window node: no table cut-offs, no pruning. The caller sets the depth.
int32_t pvSearch(EngineContext& ctx, PlyRecord* record, int32_t alpha, int32_t beta);

// Zero-window node with all the selectivity.
int32_t zwSearch(EngineContext& ctx, PlyRecord* record, int32_t alpha, int32_t beta);

// Node entry shared by every search: counts the node and polls the mailbox
// when due. Returns true when the search must unwind.
bool countNodeAndPoll(EngineContext& ctx, PlyRecord* record);

// Selection step of the move loops: swaps the remaining entry with the
// largest ordering word (unsigned, the earlier on ties) to `next`.
void pickNextMove(MoveEntry* next, MoveEntry* end);
