/*
 * Runs an alpha-beta search to a given depth: pvSearch takes nodes with an open window, zwSearch
 * those where a single bound is to be proved, and both go over to quiesce once the depth falls
 * below 0. A caller puts the child's depth in node[1].depth, plays the move, searches, negates the
 * score and takes the move back. Variations, threats and best moves pass between plies through the
 * SearchPly array, so a child's data must be read before its next sibling is searched. After a
 * stop the score is a meaningless 0, which the move loops discard by testing searchStopped.
 */
#include <algorithm>
#include "search/search.h"

#include <cstring>

#include "board/makemove.h"
#include "board/movegen.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/recognizers.h"
#include "search/draw.h"
#include "search/ordering.h"
#include "search/pool.h"
#include "search/quiesce.h"
#include "search/report.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/think.h"
#include "search/timeman.h"
#include "search/tt.h"

void resetSearchTables(SearchWorker& worker) {
    std::memset(&worker.stats, 0, sizeof worker.stats);
    worker.eval.stats = {};
    std::memset(&worker.killers, 0, sizeof worker.killers);
    std::memset(&worker.counterMoves, 0, sizeof worker.counterMoves);
    for (int i = 0; i < kHistorySize; i++) {
        worker.history.history[i] = 0;
        // historyPrunes divides by this counter, so it must not start at 0. With `cut` also at 1
        // an unknown move has the ratio 1, which scales to 2048 at depth 1.
        worker.history.tried[i] = 1;
        worker.history.cut[i] = 1;
    }
}

// Builds the node's variation from the move and the line its child has just left in node[1]; it
// has to run before a sibling overwrites that line. A child line of 3 moves gives 4 here, and the
// cap on the child's length keeps the result within kMaxPly entries. `mark` goes into the score
// word of the first entry alone.
void takeVariation(SearchPly* node, Move move, int32_t mark) {
    const SearchPly* child = node + 1;
    int length = child->pvLength < kMaxPly - 1 ? child->pvLength : kMaxPly - 1;
    node->pv[0] = {move, mark};
    for (int i = 0; i < length; i++) node->pv[i + 1] = child->pv[i];
    node->pvLength = length + 1;
}

// The earliest entry of the largest word: a later entry replaces it only
// with a larger word, by selects, without a branch on every entry.
MoveEntry* largestWord(MoveEntry* next, MoveEntry* end, uint32_t ceiling) {
    // Starting from `next` gives a valid answer even when every word is 0. The strict comparison
    // keeps the earlier of two equals: words 5, 9, 9 choose the second entry.
    MoveEntry* best = next;
    uint32_t bestWord = 0;
    for (MoveEntry* entry = next; entry < end; entry++) {
        uint32_t word = uint32_t(entry->score);
        if (word == ceiling) return entry;  // none above it, none before it
        bool larger = word > bestWord;
        bestWord = larger ? word : bestWord;
        best = larger ? entry : best;
    }
    return best;
}

// Swaps instead of shifting, so the entries behind `next` do not keep their order; those before it
// stay untouched, which lets a move loop pick one entry at a time.
void bringForward(MoveEntry* next, MoveEntry* chosen) {
    MoveEntry entry = *chosen;
    *chosen = *next;
    *next = entry;
}

void pickNextMove(MoveEntry* next, MoveEntry* end) { bringForward(next, largestWord(next, end, kNoCeiling)); }

void clearKillers(SearchWorker& worker, int ply) {
    worker.killers.killers[ply][0] = worker.killers.killers[ply][1] = 0;
    worker.killers.mateKillers[ply][0] = worker.killers.mateKillers[ply][1] = 0;
}

namespace {

// The moves searched so far at a node. The storage is a row of the worker's triedMoves that
// belongs to the ply; the list itself owns nothing.
struct TriedList {
    Move* moves;
    int count;
};

bool isPawnMove(Move move) { return moveKind(move) == kWhitePawn || moveKind(move) == kBlackPawn; }

// Keeps the two latest different moves, newest first: {A, B} becomes {C, A} after C and {B, A}
// after B. A move already in front changes nothing, so it cannot fill both places.
void pushFront(Move* pair, Move move) {
    if (pair[0] == move) return;
    pair[1] = pair[0];
    pair[0] = move;
}

// The order of the tests matters, because a word may carry several of these bits: a hash move that
// is also a capture counts as a hash cut and nowhere else.
void countCutCategory(SearchWorker& worker, uint32_t word) {
    if (word & kOrderHashMove)
        worker.stats.cutHash++;
    else if (word & kOrderKillerBit)
        worker.stats.cutKiller++;
    else if (word & kOrderCaptureClasses)
        worker.stats.cutCapture++;
    else if (word & kOrderBadCapture)
        worker.stats.cutBadCapture++;
    else
        worker.stats.cutQuiet++;
}

// Gives 0 at the root, where node[-1] would lie before the start of the array.
Move previousMove(const SearchWorker& worker, const SearchPly* node) {
    return node > worker.plies ? node[-1].currentMove : 0;
}

// History, tried and cut counters, counter move and killers after a node
// whose best move is quiet.
void rewardQuietMove(SearchWorker& worker, const SearchPly* node, int ply, Move best, int32_t score,
                     int32_t beta, const TriedList& tried) {
    if (best == 0 || moveCaptureField(best) != 0) return;
    int index = historyIndex(best);
    // The bonus is the square of the ply, 25 at ply 5.
    worker.history.history[index] += uint32_t(ply * ply);
    if (worker.history.history[index] >= uint32_t(kHistoryLimit)) {
        worker.stats.historyHalvings++;
        // All counters are halved together, so their order is kept apart from new ties. Rounding
        // up means that a move once rewarded does not fall back to 0 (1 stays 1).
        for (uint32_t& h : worker.history.history) h = (h + 1) / 2;
    }
    // A score that merely raises alpha earns history, counter and killer places; the tried and cut
    // ratio used by historyPrunes moves on a beta cut-off alone.
    if (score >= beta) {
        for (int i = 0; i < tried.count; i++)
            if (moveCaptureField(tried.moves[i]) == 0) worker.history.tried[historyIndex(tried.moves[i])]++;
        worker.history.tried[index]++;
        // Raised together with `tried` for the same move, so this function never lets `cut`
        // overtake `tried`.
        worker.history.cut[index]++;
    }
    Move previous = previousMove(worker, node);
    if (moveCaptureField(previous) == 0) pushFront(worker.counterMoves.reply[historyIndex(previous)], best);
    pushFront(score < kMateThreshold ? worker.killers.killers[ply] : worker.killers.mateKillers[ply], best);
}

// Evaluation bounds of recognised positions; true when `*score` answers the node.
bool evalBoundAnswers(const EvalPly& evaluation, int32_t alpha, int32_t* beta, int32_t* score) {
    *score = evaluation.score;
    // A bound answers only when it lies outside the window on its own side. An upper bound inside
    // the window tightens the caller's beta instead: with alpha 0 and beta 50, a bound of 30
    // leaves beta at 30. A lower bound inside the window changes nothing.
    switch (evaluation.kind) {
    case kEvalExact:
        return true;
    case kEvalLowerBound:
        return evaluation.score >= *beta;
    case kEvalUpperBound:
        if (evaluation.score <= alpha) return true;
        if (evaluation.score < *beta) *beta = evaluation.score;
        return false;
    default:
        return false;
    }
}

// Zero-window table cut-off; true when `*score` answers the node.
bool tableCut(SearchWorker& worker, const TTEntry* entry, int depth, int ply, int32_t alpha, int32_t beta, int32_t* score,
              const TTEntry** usable) {
    *usable = entry;
    // The function returns true only with an entry present, which is what allows zwSearch to read
    // the entry's move after a cut.
    if (!entry) return false;
    int32_t stored = entry->score;
    int bound = ttBound(*entry);
    // A winning mate found by a shallower search still holds at a greater depth, so such an entry
    // may cut in spite of its depth, provided it is no mere upper bound and still reaches beta
    // after the adjustment to this ply.
    if (stored >= kMateThreshold && entry->depthPlusOne <= depth) {
        *score = stored + 1 - ply;
        return (bound == kBoundLower || bound == kBoundExact) && *score >= beta;
    }
    // The entry's depthPlusOne must exceed the depth wanted: 5 serves depth 4 but not depth 5. An
    // entry turned down here stays in `*usable`, so its move can still help the ordering.
    if (entry->depthPlusOne <= depth || ply <= 2) return false;
    if (bound < kBoundUpper || bound > kBoundExact) {
        *usable = nullptr;
        return false;
    }
    *score = scoreFromTable(stored, ply);
    // A lower bound proves only scores from beta up, an upper bound only those down to alpha; an
    // exact score answers for either side.
    bool cuts = (bound == kBoundLower && *score >= beta) || bound == kBoundExact ||
                (bound == kBoundUpper && *score <= alpha);
    if (cuts) worker.stats.hashCuts++;
    return cuts;
}

// The null-move threat is aimed at the parent's move: it starts where that
// move went, goes where it came from, or hits the piece threatened two plies up.
bool threatConnected(const SearchWorker& worker, const SearchPly* node) {
    // Reads the parent's ply, so `node` must not be the root; threatSignals makes sure of that
    // through its reducedParent test.
    Move threat = node->threatMove;
    Move parentMove = node[-1].currentMove;
    if (moveFrom(threat) == moveTo(parentMove) || moveTo(threat) == moveFrom(parentMove)) return true;
    return node->threatVictim != 0 && node - 2 >= worker.plies && node->threatVictim == node[-2].threatVictim;
}

// With kNullNotTried the score is left unset. With kNullFailed it holds a real score, which
// zwSearch hands on to threatSignals.
enum NullOutcome { kNullNotTried, kNullFailed, kNullAnswers };

// Null move with verification (step by step as the node needs it); on
// kNullAnswers `*score` is the node's result.
NullOutcome tryNullMove(SearchWorker& worker, PlyRecord* record, int32_t alpha, int32_t beta, int32_t eval,
                        int32_t* score) {
    SearchPly* node = &nodeOf(worker, record);
    PlyRecord* child = record + 1;
    int depth = node->depth;
    // Passing is illegal in check, and it can prove a cut only where the evaluation is already
    // above beta. The inVerification test ends the recursion: the verification below searches this
    // same node, which would otherwise pass again.
    if (record->checkCount || eval <= beta || record->ownMaterial <= 0 || depth <= 0 || node->inVerification)
        return kNullNotTried;
    worker.stats.nullTries++;
    playNullMove(worker, record);
    node[1].depth = depth - kNullReduction;
    int32_t s;
    if (node[1].depth < 0) {
        node[1].depth = -1;
        // The window asks one question: does the side that passed still reach beta? With beta 50
        // the opponent searches -50 to -49, and a reply worth -50 or less to him gives 50 or more
        // here.
        s = -quiesce(worker, child, -beta, -beta + 1, true);
    } else {
        s = -zwSearch(worker, child, -beta, -beta + 1);
    }
    // The pass is taken back before the stop is looked at, so that an abandoned search also
    // unwinds to the right position.
    unmakeNullMove(worker.pos);
    if (searchStopped(worker)) return *score = 0, kNullAnswers;
    if (s >= beta) {
        worker.stats.nullCuts++;
        if (depth <= kNullVerifyDepth) {
            node->currentMove = 0;
            return *score = s, kNullAnswers;
        }
        worker.stats.nullVerifications++;
        // The same node is searched once more at less depth, this time with real moves, to rule
        // out that passing was better than any move. Flag and depth live in the shared node and
        // have to be restored before the outer search goes on.
        node->inVerification = 1;
        node->depth = depth - kNullVerifyReduction;
        s = zwSearch(worker, record, alpha, beta);
        node->depth = depth;
        node->inVerification = 0;
        if (searchStopped(worker)) return *score = 0, kNullAnswers;
        if (s >= beta) {
            node->currentMove = 0;
            return *score = s, kNullAnswers;
        }
    }
    *score = s;
    // The score is the null search's own or, where the verification overturned its cut, the
    // verification's.
    return kNullFailed;
}

// After a failed null move: the threat it revealed, and the signal that
// makes a reduced parent search its move again. True when the node returns
// the signal.
bool threatSignals(SearchWorker& worker, SearchPly* node, int32_t alpha, int32_t nullScore) {
    // node[1].currentMove is the best reply the null child left behind. The victim is read from
    // the board after the pass has been undone, so it is the piece that now stands on the threat's
    // target square.
    node->threatMove = node[1].currentMove;
    if (node->threatMove) node->threatVictim = worker.pos.board[moveTo(node->threatMove)];
    int depth = node->depth;
    bool reducedParent = node > worker.plies && node[-1].childReduced;
    if (reducedParent && nullScore <= alpha && node->threatMove != 0 && depth <= kThreatDepth) {
        if (threatConnected(worker, node)) return true;
        node->currentMove = 0;
        return false;
    }
    // Reached when the test above fails, for instance because no threat move is known: being mated
    // after a pass is then enough for a signal at depth 2 or less.
    return nullScore <= -kMateThreshold && depth <= 2 && reducedParent;
}

// Whether `move` may be pruned or reduced as a plain quiet move.
bool isPlainQuiet(Move move, uint32_t word, Move parentThreat) {
    return !isPromotion(move) && word < kOrderPrunable && moveCaptureField(move) == 0 && move != parentThreat;
}

// The first move searched has not cut the node off, which then mostly
// searches the rest: their children's table buckets start loading now, a
// subtree ahead of their probes. (A node of depth 0 has children in
// quiescence, which never probe.)
void prefetchLaterChildren(const Position& pos, const PlyRecord* record, const MoveEntry* later, const MoveEntry* end) {
    for (; later < end; later++) prefetchLikelyChild(pos, record, later->move);
}

bool historyPrunes(const SearchWorker& worker, Move move, int depth, Move threat) {
    int index = historyIndex(move);
    // Scales the share of cut-offs by depth + 1, so a deeper node needs a worse record before it
    // prunes. One cut in 8 tries at depth 1 gives 1 * 2 * 1024 / 8 = 256. Moves of the piece
    // standing on the threat's target square are spared, since they may be the way out.
    int32_t scaled = int32_t(worker.history.cut[index] * uint32_t(depth + 1) * 1024u);
    int32_t quotient = scaled / int32_t(worker.history.tried[index]);
    return quotient < kHistoryPruneLimit && moveFrom(move) != moveTo(threat);
}

}  // namespace

// Returns true when the search has to stop. Most calls end at the first comparison; the clock and
// the commands are looked at only when nextPoll is reached.
bool countNodeAndPoll(SearchWorker& worker, PlyRecord* record) {
    if (++worker.nodeCount < worker.nextPoll) return false;
    if (worker.helperIndex) return helperCheckpoint(worker);
    if (worker.iterDepth > 1 && strengthBudgetSpent(worker)) {  // iteration 1 always completes
        worker.stop->timeUp = true;
        return true;
    }
    bool commandsDue = worker.nodeCount >= worker.nextCommandPoll;
    if (commandsDue) worker.nextCommandPoll = worker.nodeCount + kPollInterval;
    // nextPoll never lies beyond nextCommandPoll, so the clock checks in between cannot delay a
    // due command poll.
    worker.nextPoll = std::min(worker.nodeCount + kClockCheckInterval, worker.nextCommandPoll);
    if (!commandsDue) return checkHardDeadline(worker);
    worker.main->hooks.poll(worker.main->hooks.owner);
    checkTime(worker);
    if (searchStopped(worker)) return true;
    SearchMode state = worker.main->settings->mode;
    if (state == kThinking || state == kAnalysing) sendCurrLine(worker, record);
    return false;
}

// Takes its depth from node->depth and returns a score for the side to move, which may lie outside
// the window. The variation is left in node->pv.
int32_t pvSearch(SearchWorker& worker, PlyRecord* record, int32_t alpha, int32_t beta) {
    Position& pos = worker.pos;
    SearchPly* node = &nodeOf(worker, record);
    EvalPly& evaluation = evalOf(worker, record);
    int ply = plyOf(worker, record);
    // Cleared ahead of every return, or the parent could append the line of a sibling searched
    // earlier. The childReduced flag is cleared for the same reason: a child reads it as its
    // parent's.
    node->pvLength = 0;
    node->childReduced = 0;
    if (node->depth < 0 || ply > kMaxFullWidthPly || moveStackFull(pos, record))
        return quiesce(worker, record, alpha, beta, true);
    if (searchStopped(worker) || countNodeAndPoll(worker, record)) return 0;
    node->currentMove = 0;
    if (ply > 2 && isRepetition(worker, record)) {
        worker.stats.repetitions++;
        return 0;
    }
    int32_t answer;
    if (probeTablebaseNode(worker, record, ply, &answer)) return answer;

    if (!evaluation.valid) evaluateNode(worker, record);
    const TTEntry* entry = ttProbe(worker, record);
    int32_t callAlpha = alpha;
    // No line from here can be worse than being mated at this ply or better than a mate that
    // begins here, so the window shrinks to that range; once it is empty, its edge is the answer.
    // callAlpha keeps the caller's bound for the table store, clampedAlpha the one a best move has
    // to beat.
    if (alpha < ply - kMatedBound) {
        alpha = ply - kMatedBound;
        if (beta <= alpha) return beta;
    }
    if (beta > kMateBase - ply) {
        beta = kMateBase - ply;
        if (beta <= alpha) return alpha;
    }
    if (ply > 4 && evaluation.valid && evalBoundAnswers(evaluation, alpha, &beta, &answer)) return answer;
    int32_t clampedAlpha = alpha;
    node->threatMove = kNoThreat;
    node->threatVictim = 0;

    int depth = node->depth;
    // Without a table move the node first searches itself one ply shallower, which repeats down to
    // depth 1. The score is not used as a result; the gain is the move found in the table by the
    // probe afterwards.
    if ((!entry || ttMove(*entry) == 0) && depth > 1) {
        worker.stats.iid++;
        node->depth = depth - 1;
        // A node the first pass shows to be mated is not searched again with
        // the wide window: when every move is mated at once no move can come
        // of it, and repeating that at each level of the deepening doubles
        // the work with every ply of depth.
        int32_t score = pvSearch(worker, record, alpha, beta);
        if (score <= alpha && score > -kMateThreshold) {
            worker.stats.iidWide++;
            // With alpha at its lowest, even a move below the real alpha becomes a best move and
            // can be stored as a hint.
            pvSearch(worker, record, -kInfinity, beta);
        }
        node->depth = depth;
        if (searchStopped(worker)) return 0;
        entry = ttProbe(worker, record);
        node->currentMove = 0;
    }

    // Generated only now, because the shallower passes above build their move lists in this same
    // record.
    MoveEntry* end = genAllMoves(pos, record);
    int count = int(end - record->listStart);
    // Having a legal move is part of the test: a mate given by the hundredth half-move stands and
    // is scored below.
    if (count > 0 && record->halfmoveClock > 99) {
        node->pvLength = 0;
        return 0;
    }
    // Clears a ply further down, not this one, so the killers found by this node's siblings remain
    // while descendants at that ply start afresh.
    clearKillers(worker, ply + kKillerClearAhead);
    scoreNodeMoves(worker, record, entry, ply);
    if (worker.prevPV[ply].move) {
        markPvMove(worker, record, ply);
        // Used up by the first pass to get here, so later nodes at this ply do not take the old
        // line's move for their own.
        worker.prevPV[ply].move = 0;
    }
    bool inCheck = record->checkCount != 0;
    // Adding the ply makes a later mate less bad: mated at ply 5 scores 2 more than at ply 3, so
    // the loser picks the longer defence.
    if (count == 0) return inCheck ? ply - kMateBase : 0;

    PlyRecord* child = record + 1;
    // Depth plus ply stays constant along a line and grows by 1 with each extension. At iteration
    // 8, depth 6 at ply 3 means one extension so far; the horizon limits how many can pile up.
    bool extendable = depth + ply - worker.iterDepth <= kExtensionHorizon;
    TriedList tried{worker.triedMoves[ply - 1], 0};
    int32_t best = -kInfinity;
    Move bestMove = 0;
    uint32_t bestWord = 0;
    for (MoveEntry* next = record->listStart; next < end; next++) {
        pickSettledMove(worker, record, next, end);
        Move move = next->move;
        // Settled before the move is played, because the exchange is counted on the board as it
        // stands.
        bool recapture = extendable && moveCaptureField(move) != 0 && moveTo(move) == record->lastCaptureSquare &&
                         staticExchange(worker, record, moveFrom(move), moveTo(move)) >= kRecaptureLimit;
        playMove(worker, record, move);
        bool extend = extendable && (child->checkCount != 0 || (inCheck && count == 1) || isPawnToSeventh(move) ||
                                     recapture);
        int childDepth = depth - 1 + (extend ? 1 : 0);
        node[1].depth = childDepth;
        int32_t score;
        if (next == record->listStart) {
            worker.stats.pvFirstMoves++;
            score = -pvSearch(worker, child, -beta, -alpha);
        } else {
            worker.stats.pvLaterMoves++;
            // Later moves first have to show that they beat alpha at all: with alpha 20 the child
            // gets -21 to -20, and only a score above 20 brings the search with the open window.
            score = -zwSearch(worker, child, -alpha - 1, -alpha);
            if (score > alpha && !searchStopped(worker)) {
                worker.stats.pvReSearches++;
                // Set again because zwSearch may have lowered the child's depth while it was
                // searching.
                node[1].depth = childDepth;
                score = -pvSearch(worker, child, -beta, -alpha);
            }
        }
        unmakeMove(pos, record, move);
        if (searchStopped(worker)) return 0;
        if (score > best) {
            best = score;
            if (score > alpha) {
                // The best move is recorded only when alpha rises, while `best` follows every
                // score; a node where nothing beats alpha therefore stores no move with its bound.
                takeVariation(node, move);
                bestMove = move;
                bestWord = orderWord(*next);
                if (score >= beta) break;
                alpha = score;
            }
        }
        tried.moves[tried.count++] = move;
    }

    // Left for the parent: after a null move its threatSignals reads this as the threat.
    node->currentMove = bestMove;
    if (best > clampedAlpha) {
        countCutCategory(worker, bestWord);
        if (!inCheck) rewardQuietMove(worker, node, ply, bestMove, best, beta, tried);
    }
    ttStore(worker, record, node->depth, bestMove, best, callAlpha, beta, ply);
    return best;
}

// Like pvSearch, but it may also return kThreatSignal in place of a score, which sends a reduced
// parent back to search the move again.
int32_t zwSearch(SearchWorker& worker, PlyRecord* record, int32_t alpha, int32_t beta) {
    Position& pos = worker.pos;
    SearchPly* node = &nodeOf(worker, record);
    EvalPly& evaluation = evalOf(worker, record);
    int ply = plyOf(worker, record);
    node->pvLength = 0;
    node->childReduced = 0;
    if (node->depth < 0 || ply > kMaxFullWidthPly || moveStackFull(pos, record))
        return quiesce(worker, record, alpha, beta, true);
    if (ply > worker.selDepth) worker.selDepth = ply;
    if (searchStopped(worker) || countNodeAndPoll(worker, record)) return 0;
    node->currentMove = 0;
    if (ply > 2 && isRepetition(worker, record)) {
        worker.stats.repetitions++;
        return 0;
    }

    int depth = node->depth;
    int32_t entryAlpha = alpha;
    int32_t answer;
    const TTEntry* entry;
    if (tableCut(worker, ttProbe(worker, record), depth, ply, alpha, beta, &answer, &entry)) {
        // Published even though nothing was searched, so that a parent that has passed still
        // learns the threat.
        node->currentMove = ttMove(*entry);
        return answer;
    }
    if (alpha < ply - kMatedBound && beta <= ply - kMatedBound) return beta;
    if (beta > kMateBase - ply && alpha >= kMateBase - ply) return alpha;
    if (probeTablebaseNode(worker, record, ply, &answer)) return answer;

    int32_t eval = evaluation.valid ? evaluation.score : evaluateNode(worker, record);
    if (evaluation.valid && evalBoundAnswers(evaluation, alpha, &beta, &answer)) return answer;
    Bitboard passed = evaluatePawns(worker.eval, pos, *record).side[record->side].passed;
    node->threatVictim = 0;
    node->threatMove = kNoThreat;

    int32_t nullScore;
    NullOutcome null = tryNullMove(worker, record, alpha, beta, eval, &nullScore);
    if (null == kNullAnswers) return nullScore;
    if (null == kNullFailed && threatSignals(worker, node, alpha, nullScore)) return kThreatSignal;

    // Worth the effort only where the evaluation is close enough to beta for a cut to be likely. A
    // pass with the window lowered by the margin comes first, and the true window follows only if
    // that one succeeds. Both scores are dropped; what counts is the table entry probed next.
    if ((!entry || (ttMove(*entry) == 0 && entry->depthPlusOne <= depth - 2)) && depth > 3 && beta <= eval + kIidMargin) {
        worker.stats.iid++;
        node->depth = depth - 2;
        if (zwSearch(worker, record, alpha - kIidMargin, beta - kIidMargin) >= beta - kIidMargin) zwSearch(worker, record, alpha, beta);
        node->depth = depth;
        if (searchStopped(worker)) return 0;
        entry = ttProbe(worker, record);
        node->currentMove = 0;
    }

    MoveEntry* end = genAllMoves(pos, record);
    int count = int(end - record->listStart);
    if (count > 0 && record->halfmoveClock > 99) return 0;
    clearKillers(worker, ply + kKillerClearAhead);
    scoreNodeMoves(worker, record, entry, ply);

    bool inCheck = record->checkCount != 0;
    bool futile = !inCheck && depth <= 2;
    // The depth cannot be negative here, as such nodes went to quiesce, so it is a valid index
    // from 0 to 2.
    int32_t futilityValue = eval + (depth <= 2 ? kFutilityMargin[depth] : kFutilityMarginDeep);
    Move previous = previousMove(worker, node);
    Move counter[2] = {0, 0};
    if (moveCaptureField(previous) == 0) {
        counter[0] = worker.counterMoves.reply[historyIndex(previous)][0];
        counter[1] = worker.counterMoves.reply[historyIndex(previous)][1];
    }
    if (count == 0) return inCheck ? ply - kMateBase : 0;

    PlyRecord* child = record + 1;
    // What the parent's null move showed this side to be threatening. The same move is not treated
    // as plain quiet here, so it is neither pruned nor reduced.
    Move parentThreat = node > worker.plies ? node[-1].threatMove : kNoThreat;
    bool extendable = depth + ply - worker.iterDepth <= kExtensionHorizon;
    bool singleEvasion = inCheck && count == 1;
    bool captureTestDone = false;
    TriedList tried{worker.triedMoves[ply - 1], 0};
    int32_t best = -kInfinity;
    Move bestMove = 0;
    uint32_t bestWord = 0;
    int searched = 0;
    int cutAt = 0;
    for (MoveEntry* next = record->listStart; next < end; next++) {
        pickSettledMove(worker, record, next, end);
        Move move = next->move;
        uint32_t word = orderWord(*next);
        // When a capture answers the check and wins clearly more than the previous move took, the
        // whole node drops one ply, once at most. If it wins 500 after a loss of 300, the surplus
        // of 200 is held against the limit. Both copies of the depth change together, so the table
        // store records the reduced depth.
        if (inCheck && !captureTestDone && (word & kOrderGoodCapture)) {
            captureTestDone = true;
            int32_t gain = staticExchange(worker, record, moveFrom(move), moveTo(move));
            if (depth != 0 && gain - kMaterialValue[moveCaptureField(previous)] > kEvasionGainLimit) node->depth = --depth;
        }

        worker.stats.zeroWindowMoves++;
        bool first = next == record->listStart;
        bool plainQuiet = isPlainQuiet(move, word, parentThreat);
        // Reducible and prunable unless the move checks, which is looked at only when it matters.
        bool reducibleUnlessCheck =
            !singleEvasion && move != counter[0] && move != counter[1] && !isPromotion(move) &&
            !(isPawnMove(move) && (isPawnToSeventh(move) || record->ownMaterial + record->oppMaterial <= kEndgameMaterial ||
                                   (passed & (Bitboard(1) << moveFrom(move)))));
        // The first move is exempt, so futility cannot leave a node without a single searched
        // move.
        bool futilityCut = !first && futile && reducibleUnlessCheck && plainQuiet && futilityValue <= alpha;
        bool historyCut = !futilityCut && reducibleUnlessCheck && !inCheck && depth <= kHistoryPruneDepth &&
                          depth < worker.iterDepth / 2 && searched > kLateMoves && alpha > -kMateThreshold && plainQuiet &&
                          historyPrunes(worker, move, depth, node->threatMove);
        // A pruned move is not made: a quiet move's check is seen on the board as it stands.
        if ((futilityCut || historyCut) && !quietMoveChecks(pos, record, move)) {
            if (historyCut) {
                worker.stats.historyPrunes++;
                continue;
            }
            worker.stats.futilityPrunes++;
            // The skipped move might be worth this much, so the fail-soft score must not claim
            // less: a best of -150 becomes -100 if that is the futility value. It is at most
            // alpha, so it cannot pass for an improvement.
            if (futilityValue > best) best = futilityValue;
            continue;
        }

        playMove(worker, record, move);
        bool givesCheck = child->checkCount != 0;
        if (givesCheck) worker.stats.checkExtensions++;
        bool reducible = reducibleUnlessCheck && !givesCheck;
        int childDepth = depth - 1 + (extendable && (givesCheck || singleEvasion) ? 1 : 0);
        if (reducible && searched > kLateMoves && !inCheck && depth > 1 && alpha > -kMateThreshold && plainQuiet) {
            node->childReduced = 1;
            worker.stats.reductions++;
            childDepth--;
        }

        node[1].depth = childDepth;
        int32_t score = -zwSearch(worker, child, -beta, -alpha);
        if (node->childReduced) {
            // Lowered before the repeat, so the child's threatSignals cannot signal a second time
            // and the repeat yields a real score.
            node->childReduced = 0;
            if (score > alpha && !searchStopped(worker)) {
                worker.stats.reSearchesAfterReduction++;
                // The full depth without an extension: a reducible move neither checks nor is a
                // single evasion, the two reasons for extending in this function.
                node[1].depth = depth - 1;
                score = -zwSearch(worker, child, -beta, -alpha);
            }
        }
        unmakeMove(pos, record, move);
        if (searchStopped(worker)) return 0;
        tried.moves[tried.count++] = move;
        if (score > best) {
            if (score > alpha) {
                takeVariation(node, move);
                bestMove = move;
                bestWord = word;
                if (score >= beta) {
                    best = score;
                    // Counts from 0 and skips pruned moves: 0 is a cut by the first move searched,
                    // 0 to 4 one by the first five.
                    cutAt = searched;
                    break;
                }
                alpha = score;
            }
            best = score;
        }
        if (searched++ == 0 && depth >= 1) prefetchLaterChildren(pos, record, next + 1, end);
    }

    node->currentMove = bestMove;
    // Measured against the alpha of the call: nothing beat it, so the score is stored as an upper
    // bound. Past this point it is stored as a lower bound.
    if (best <= entryAlpha) {
        worker.stats.allNodes++;
        ttStoreBound(worker, record, node->depth, bestMove, best, kBoundUpper, ply);
        return best;
    }
    countCutCategory(worker, bestWord);
    if (best >= beta) {
        worker.stats.betaCuts++;
        if (cutAt == 0) worker.stats.firstMoveCuts++;
        if (cutAt < 5) worker.stats.firstFiveCuts++;
    } else {
        worker.stats.alphaCuts++;
    }
    // A verification pass repeats this node at less depth, so its best move is kept out of the
    // history, counter and killer tables.
    if (!node->inVerification && !inCheck) rewardQuietMove(worker, node, ply, bestMove, best, beta, tried);
    ttStoreBound(worker, record, node->depth, bestMove, best, kBoundLower, ply);
    return best;
}
