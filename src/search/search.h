#pragma once

#include <cstdint>

#include "board/keys.h"
#include "board/makemove.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "search/tt.h"
#include "search/tuning.h"
#include "search/worker.h"

// threatMove of a node before its null move has been searched.
constexpr Move kNoThreat = 0xFFFFFFFFu;

// Deepest ply a full-width node is searched at; deeper nodes go to quiescence.
constexpr int kMaxFullWidthPly = 122;

// Zeroes the statistics (the evaluation's too), killers, history and
// counter moves (tried and cut counters start at 1).
void resetSearchTables(SearchWorker& worker);

// Ply number of a record: the root record is ply 1.
inline int plyOf(const SearchWorker& worker, const PlyRecord* record) { return int(record - worker.pos.ply) + 1; }

// The search's and the evaluation's records of the ply whose board record is `record`.
inline SearchPly& nodeOf(SearchWorker& worker, const PlyRecord* record) {
    return worker.plies[record - worker.pos.ply];
}
inline EvalPly& evalOf(SearchWorker& worker, const PlyRecord* record) {
    return worker.eval.plies[record - worker.pos.ply];
}

// Static score of the node's position, evaluated once per node. An
// endgame table's win or loss counts its plies from the node: it is kept
// counted from the root, as mates are, so that the same win scores the same
// at whatever ply the search meets it.
inline int32_t evaluateNode(SearchWorker& worker, const PlyRecord* record) {
    EvalPly& evaluation = evalOf(worker, record);
    if (evaluation.valid && !evaluation.partial) return evaluation.score;  // counted from the root already
    const int32_t score = scoreFromTable(evaluate(worker.eval, worker.pos, *record, evaluation), plyOf(worker, record));
    if (evaluation.valid && !evaluation.partial) evaluation.score = score;
    return score;
}

// The table bucket and the evaluation's cache entries of a new child start
// loading as soon as its key is known, well before the child reads them.
inline void prefetchChild(const SearchWorker& worker, const PlyRecord* child) {
    ttPrefetch(child);
    prefetchEvaluation(worker.eval, *child);
}

// The table bucket of the child `move` most likely leads to starts loading
// before the move is made. The key is the move's usual change of it:
// castling's rook, a promotion, an en-passant capture and a new en-passant
// square are left out, and those children's loads miss.
inline void prefetchLikelyChild(const Position& pos, const PlyRecord* record, Move move) {
    int from = moveFrom(move), to = moveTo(move), kind = moveKind(move), captured = moveCaptureField(move);
    uint64_t key = record->key ^ sideKey ^ (record->epSquare ? epKey[fileOf(record->epSquare)] : 0);
    key ^= pos.castleKeys[record->castleRights] ^
           pos.castleKeys[record->castleRights & pos.castleMask[from] & pos.castleMask[to]];
    key ^= pieceSquareKey[kind][from] ^ pieceSquareKey[kind][to] ^ (captured ? pieceSquareKey[captured][to] : 0);
    ttPrefetchKey(key);
}

// Makes the move from the node, its current move: the child is a new node,
// not evaluated yet, which may try a null move.
inline void playMove(SearchWorker& worker, PlyRecord* record, Move move) {
    makeMove(worker.pos, record, move);
    prefetchChild(worker, record + 1);
    SearchPly* node = &nodeOf(worker, record);
    node->currentMove = move;
    node[1].inVerification = 0;
    (&evalOf(worker, record))[1].valid = 0;
}

// Passes from the node: the child may not pass again.
inline void playNullMove(SearchWorker& worker, PlyRecord* record) {
    makeNullMove(worker.pos, record);
    prefetchChild(worker, record + 1);
    SearchPly* node = &nodeOf(worker, record);
    node->currentMove = 0;
    node[1].inVerification = 1;
    (&evalOf(worker, record))[1].valid = 0;
}

// A stop flag is set: every level returns at once.
inline bool searchStopped(const SearchWorker& worker) {
    return worker.stop->stopRequest || worker.stop->timeUp || worker.stop->helpersStop;
}

// No list can be generated from the record: the move stack is used up.
inline bool moveStackFull(const Position& pos, const PlyRecord* record) {
    return record->listStart >= pos.moveStack + kMoveStackSize;
}

// Number of entries of the record's move list.
inline int listLength(const PlyRecord* record) { return int(record[1].listStart - record->listStart); }

// Open-window node: no table cut-offs, no pruning. The caller sets the depth.
int32_t pvSearch(SearchWorker& worker, PlyRecord* record, int32_t alpha, int32_t beta);

// Zero-window node with all the selectivity.
int32_t zwSearch(SearchWorker& worker, PlyRecord* record, int32_t alpha, int32_t beta);

// Node entry shared by every search: counts the node and polls the mailbox
// when due. Returns true when the search must unwind.
bool countNodeAndPoll(SearchWorker& worker, PlyRecord* record);

// The node's variation becomes the move followed by the child's; `mark` is
// the score word of the move's entry (quiescence marks its moves).
void takeVariation(SearchPly* node, Move move, int32_t mark = 0);

// No ordering word reaches it.
constexpr uint32_t kNoCeiling = 0xFFFFFFFFu;

// The remaining entry with the largest ordering word (unsigned, the earlier on
// ties). No remaining word is above `ceiling`, so the first entry that holds
// it ends the search.
MoveEntry* largestWord(MoveEntry* next, MoveEntry* end, uint32_t ceiling);

// Swaps the chosen entry to `next`.
void bringForward(MoveEntry* next, MoveEntry* chosen);

// Selection step of the move loops: swaps the remaining entry with the
// largest ordering word (unsigned, the earlier on ties) to `next`.
void pickNextMove(MoveEntry* next, MoveEntry* end);

// Empties the killer and mate-killer slots of `ply`.
void clearKillers(SearchWorker& worker, int ply);
