#include "search/think.h"

#include <algorithm>
#include <cstdio>

#include "base/clock.h"
#include "base/output.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "search/worker.h"
#include "eval/evaluate.h"
#include "search/draw.h"
#include "search/ordering.h"
#include "search/pool.h"
#include "search/quiesce.h"
#include "search/report.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/tt.h"

namespace {

// A quiescence depth past its first ply: captures and evasions only.
constexpr int kCapturesOnlyDepth = -2;

void clearRootMoves(SearchWorker& worker) { worker.rootMoves.count = 0; }

bool inSearchMoves(const SearchLimits& limits, Move move) {
    for (int i = 0; i < limits.searchMoveCount; i++)
        if (limits.searchMoves[i] == move) return true;
    return false;
}

// UCI "go searchmoves": of the `count` root moves, keeps those the list
// holds, in their order; when the list is empty, every move stays.
int keepSearchMoves(SearchWorker& worker, int count) {
    const SearchLimits& limits = *worker.limits;
    if (limits.searchMoveCount == 0) return count;
    RootMove* moves = worker.rootMoves.moves;
    int kept = 0;
    for (int i = 0; i < count; i++)
        if (inSearchMoves(limits, moves[i].move)) moves[kept++] = moves[i];
    return kept > 0 ? kept : count;
}

// Iteration 1: one root move per legal move, ordered by a quiescence look.
void buildRootMoves(SearchWorker& worker, PlyRecord* root) {
    Position& pos = worker.pos;
    MoveEntry* end = genAllMoves(pos, root);
    int count = int(end - root->listStart);
    scoreMoves(worker, root);
    for (int i = 0; i < count; i++) {
        RootMove& rm = worker.rootMoves.moves[i];
        rm = RootMove{};
        rm.move = root->listStart[i].move;
        rm.order = orderWord(root->listStart[i]);
    }
    worker.rootMoves.count = keepBestRankedMoves(worker, keepSearchMoves(worker, count));
    count = worker.rootMoves.count;
    PlyRecord* child = root + 1;
    for (int i = 0; i < count; i++) {
        RootMove& rm = worker.rootMoves.moves[i];
        playMove(worker, root, rm.move);
        nodeOf(worker, child).depth = kCapturesOnlyDepth;
        int32_t e = evaluateNode(worker, child);
        int32_t score = quiesce(worker, child, e, e + 1, true);
        unmakeMove(pos, root, rm.move);
        rm.score = -score;
    }
}

int64_t sortKey(const RootMove& rm) { return int64_t(rm.bonus) * 10000 + rm.score; }

void sortRootMoves(SearchWorker& worker) {
    for (int i = 0; i + 1 < worker.rootMoves.count; i++) {
        for (int j = i + 1; j < worker.rootMoves.count; j++) {
            RootMove& a = worker.rootMoves.moves[i];
            RootMove& b = worker.rootMoves.moves[j];
            if (sortKey(b) > sortKey(a) || (sortKey(b) == sortKey(a) && b.nodes > a.nodes)) {
                RootMove t = a;
                a = b;
                b = t;
            }
        }
    }
}

// The main worker notes the root move it searches; the helpers do not.
void setCurrentMove(SearchWorker& worker, PlyRecord* root, int number, const RootMove& rm) {
    if (!worker.main) return;
    CurrentMove& current = worker.main->current;
    current.number = number;
    moveSan(worker, root, rm.move, current.san);
    moveToText(rm.move, current.text);
    sendCurrMove(worker);
}

// Depth of the root move's child, the move made: one ply more for a check
// or a pawn to the seventh rank.
int rootChildDepth(SearchWorker& worker, const PlyRecord* child, Move move, int rootDepth) {
    int extension = 0;
    if (child->checkCount) {
        worker.stats.checkExtensions++;
        extension = 1;
    } else if (isPawnToSeventh(move)) {
        extension = 1;
    }
    return rootDepth - 1 + extension;
}

// Makes the root move and sets its child's depth, which it returns.
int enterRootMove(SearchWorker& worker, PlyRecord* root, Move move, int rootDepth) {
    playMove(worker, root, move);
    int depth = rootChildDepth(worker, root + 1, move, rootDepth);
    worker.plies[1].depth = depth;
    return depth;
}

// Root lines searched with several lines: how many the iteration keeps.
// The lines are the main worker's; a helper searches one.
int lineCount(const SearchWorker& worker) {
    if (!worker.main) return 1;
    int wanted = strengthLineCount(worker, worker.main->settings->multiPv);
    return wanted < worker.rootMoves.count ? wanted : worker.rootMoves.count;
}

void setRootLine(SearchPly& root, const RootLine& line) {
    root.pvLength = line.pvLength;
    for (int i = 0; i < line.pvLength; i++) root.pv[i] = line.pv[i];
}

// Puts the root move, its score and the child's variation among the
// `found` best lines (best first), dropping the last when `found` = `keep`.
void insertLine(RootLine* lines, int found, int keep, Move move, int32_t score, const SearchPly& child) {
    int at = found < keep ? found : keep - 1;
    while (at > 0 && lines[at - 1].score < score) {
        lines[at] = lines[at - 1];
        at--;
    }
    RootLine& line = lines[at];
    int length = child.pvLength < kMaxPly - 1 ? child.pvLength : kMaxPly - 1;
    line.move = move;
    line.score = score;
    line.pv[0] = {move, 0};
    for (int i = 0; i < length; i++) line.pv[i + 1] = child.pv[i];
    line.pvLength = length + 1;
}

// The move loop of an iteration with several lines: the first `keep` moves
// get full windows, each later move a zero window at the weakest line's
// score and, when it beats it, a full search. The lines are reported once
// the iteration is complete; the root variation becomes the best of them.
int32_t searchLines(SearchWorker& worker, PlyRecord* root, int keep) {
    Position& pos = worker.pos;
    MainSearch& main = *worker.main;
    RootLine* lines = main.lines;
    PlyRecord* child = root + 1;
    int rootDepth = worker.plies[0].depth;
    int found = 0;
    for (int i = 0; i < worker.rootMoves.count; i++) {
        RootMove& rm = worker.rootMoves.moves[i];
        setCurrentMove(worker, root, i + 1, rm);
        uint64_t nodesBefore = worker.nodeCount;
        int childDepth = enterRootMove(worker, root, rm.move, rootDepth);
        int32_t floor = found < keep ? -kInfinity : lines[keep - 1].score;
        int32_t score;
        if (found < keep) {
            score = -pvSearch(worker, child, -kInfinity, kInfinity);
        } else {
            score = -zwSearch(worker, child, -floor - 1, -floor);
            if (score > floor && !searchStopped(worker)) {
                worker.stats.pvReSearches++;
                worker.plies[1].depth = childDepth;
                score = -pvSearch(worker, child, -kInfinity, -floor);
            }
        }
        rm.bonus = 0;
        rm.nodes = worker.nodeCount - nodesBefore;
        unmakeMove(pos, root, rm.move);
        if (searchStopped(worker)) return 0;
        if (found == keep && score <= floor) continue;
        if (found > 0 && score > lines[0].score) main.stopRule.rootChanged = true;
        insertLine(lines, found, keep, rm.move, score, worker.plies[1]);
        if (found < keep) found++;
    }
    int shown = std::max(main.settings->multiPv, 1);  // a limited search keeps more lines than the GUI asked for
    for (int i = 0; i < found && i < shown; i++) {
        setRootLine(worker.plies[0], lines[i]);
        reportLine(worker, worker.iterDepth, lines[i].score, shown > 1 ? i + 1 : 0);
    }
    keepStrengthChoices(worker, found);
    setRootLine(worker.plies[0], lines[0]);
    if (!worker.stop->timeUp) ttStore(worker, root, rootDepth, lines[0].move, lines[0].score, -kInfinity, kInfinity, 1);
    return lines[0].score;
}

}  // namespace

// Pass set-up: statistics, tables, clock, the previous variation.
void startPass(SearchWorker& worker) {
    if (worker.pool) awaitHelpers(*worker.pool, *worker.stop);
    MainSearch& main = *worker.main;
    resetSearchTables(worker);
    clearRootMoves(worker);
    worker.stop->timeUp = false;
    main.deadlines.searchStart = msClock();
    const GameRecord& game = worker.pos.game;
    bool expectedReply = main.settings->mode == kThinking && game.historyLength > 0 &&
                         game.gameMoves[game.historyLength - 1].move == worker.prevPV[2].move;
    worker.plies[0].pvLength = 0;
    if (expectedReply)
        for (int p = 0; p < kMaxPly; p++) worker.prevPV[p] = worker.prevPV[p + 2];
    else
        savePV(worker);
}

namespace {

void prepareIterations(SearchWorker& worker) {
    MainSearch& main = *worker.main;
    uint64_t nodeLimit = worker.limits->nodeLimit;
    PlyRecord* root = worker.pos.ply;
    ttNewSearch();
    worker.nodeCount = 0;
    // A node limit below the first poll brings that poll forward; a larger one
    // must not delay it, since no command (not even a stop) reaches the search
    // before its first poll.
    worker.nextCommandPoll = nodeLimit && nodeLimit < kFirstPoll ? nodeLimit : kFirstPoll;
    worker.nextPoll = worker.nextCommandPoll;
    worker.eval.bitbaseHits = 0;
    prepareTablebases(worker, main.settings->syzygy);
    main.stopRule.refScore = evaluateAnew(worker.eval, worker.pos, *root, worker.eval.plies[0]);
    worker.iterDepth = 1;
    main.stopRule.stopPrev = false;
    main.stopRule.canStop = false;
    main.stopRule.prevBestMove = 0;
    beginStrengthPass(worker);
}

// UCI "go mate N": the score proves a mate in N moves or fewer.
bool mateLimitReached(const SearchLimits& limits, int32_t score) {
    return limits.mateLimit > 0 && score > 0 && isUciMateScore(score) && uciMateMoves(score) <= limits.mateLimit;
}

// Iterative deepening until a stop rule, the clock or a command ends it.
void iterate(SearchWorker& worker) {
    MainSearch& main = *worker.main;
    StopRule& rule = main.stopRule;
    const SearchLimits& limits = *worker.limits;
    PlyRecord* root = worker.pos.ply;
    int32_t previousScore = -kInfinity;
    for (int d = 1;; d++) {
        worker.selDepth = 0;
        rule.scoreDropped = false;
        rule.rootChanged = false;
        worker.iterDepth = d;
        noteMainDepth(worker, d);
        sendDepth(worker);
        worker.plies[0].depth = d - 1;
        int32_t score = rootSearch(worker, root, -kInfinity, kInfinity);
        if (score > rule.refScore || d < 4)
            rule.refScore = score;
        else
            rule.refScore = (score + rule.refScore) / 2;
        rule.canStop = !rule.scoreDropped;
        guiDebugPrint("# scoreDropped=%d rootChanged=%d stopPrev=%d => canStop=%d\n", rule.scoreDropped, rule.rootChanged,
                 rule.stopPrev, rule.canStop);
        rule.stopPrev = rule.scoreDropped;
        savePV(worker);
        if (searchStopped(worker)) return;
        if (score >= kInfinity || score <= -kInfinity) {
            if (score <= -kInfinity) reportPV(worker, d, score, kReportFailLow);
            worker.plies[0].depth = d - 1;
            score = rootSearch(worker, root, -kInfinity, kInfinity);
            savePV(worker);
            if (searchStopped(worker)) return;
        }
        main.lastScore = score;
        main.lastBound = kReportExact;
        if (score == kMateInOne || score == kMatedAtRoot) return;
        if (mateLimitReached(limits, score)) return;
        SearchMode state = main.settings->mode;
        if (score == previousScore && score > kLongMate && state != kAnalysing) return;
        bool singleMove = worker.rootMoves.count == 1 && d >= 6;
        if (singleMove && state == kThinking) return;
        if (!singleMove && state == kThinking && !main.deadlines.runToDeadline) {
            int64_t now = msClock();
            int64_t used = now - main.deadlines.searchStart;
            int64_t remaining = main.deadlines.softDeadline - now;
            if (rule.canStop && !rule.rootChanged && used > remaining) {
                guiDebug("time : used=%lld remaining =%lld", static_cast<long long>(used), static_cast<long long>(remaining));
                return;
            }
        }
        if ((state == kThinking || state == kPondering) && limits.depthLimit > 0 && limits.depthLimit <= d) return;
        if (d >= kMaxIterations || strengthBudgetSpent(worker)) return;
        previousScore = score;
    }
}

// What the pass hands up: the root variation's first two moves, the last
// reported score, and whether a stop or the clock ended it.
SearchOutcome outcomeOf(const SearchWorker& worker) {
    const SearchPly& root = worker.plies[0];
    SearchOutcome outcome{};
    if (root.pvLength >= 1) outcome.best = root.pv[0].move;
    if (root.pvLength >= 2) outcome.ponder = root.pv[1].move;
    outcome.score = worker.main->lastScore;
    outcome.end = worker.stop->stopRequest ? kSearchStopped : worker.stop->timeUp ? kSearchOutOfTime : kSearchFinished;
    return outcome;
}

// A limited search may play another of its best lines than the first: that
// line becomes the root variation and is the last one the GUI is shown.
void playStrengthChoice(SearchWorker& worker) {
    int chosen = drawStrengthChoice(worker);
    if (chosen == 0) return;
    MainSearch& main = *worker.main;
    const RootLine& line = main.strength.choices[chosen];
    setRootLine(worker.plies[0], line);
    main.lastScore = line.score;
    bool ranked = main.settings->multiPv > 1;
    sendRootLine(worker, main.strength.choiceDepth, line.score, kReportExact, ranked ? chosen + 1 : 0);
}

}  // namespace

SearchOutcome runIterations(SearchWorker& worker) {
    prepareIterations(worker);
    startHelpers(worker);
    iterate(worker);
    stopHelpers(worker);
    playStrengthChoice(worker);
    return outcomeOf(worker);
}

int32_t settledScore(SearchWorker& worker) {
    worker.nodeCount = 0;
    worker.nextPoll = UINT64_MAX;
    worker.nextCommandPoll = UINT64_MAX;
    worker.eval.plies[0].valid = 0;
    worker.plies[0].depth = kCapturesOnlyDepth;
    return quiesce(worker, worker.pos.ply, -kInfinity, kInfinity, false);
}

// SAN text of a move of the record's current move list.
void moveSan(SearchWorker& worker, PlyRecord* record, Move move, char* text) {
    for (MoveEntry* entry = record->listStart; entry < record[1].listStart; entry++) {
        if (entry->move != move) continue;
        SanRecord san;
        prepareSan(worker.pos, record, entry, san);
        sanToText(san, text);
        return;
    }
    moveToText(move, text);
}

void savePV(SearchWorker& worker) {
    const SearchPly& root = worker.plies[0];
    int length = root.pvLength;
    for (int p = 1; p <= length && p < kPrevPvSize; p++) worker.prevPV[p] = root.pv[p - 1];
    for (int p = length + 1; p < kMaxPly; p++) worker.prevPV[p].move = 0;
}

int32_t rootSearch(SearchWorker& worker, PlyRecord* root, int32_t alpha, int32_t beta) {
    Position& pos = worker.pos;
    PlyRecord* child = root + 1;
    SearchPly& node = worker.plies[0];
    node.threatVictim = 0;
    node.childReduced = 0;
    node.inVerification = 0;
    node.threatMove = kNoThreat;
    root->lastCaptureSquare = -1;
    node.currentMove = 0;
    worker.ttStoreEnabled = true;
    worker.nodeCount++;
    const TTEntry* entry = ttProbe(worker, root);
    Move tableMove = entry ? ttMove(*entry) : 0;
    if (node.depth == 0) buildRootMoves(worker, root);

    for (int i = 0; i < worker.rootMoves.count; i++) {
        RootMove& rm = worker.rootMoves.moves[i];
        if (rm.move == worker.prevPV[1].move)
            rm.bonus = 10;
        else if (rm.move == tableMove)
            rm.bonus = 1;
    }
    sortRootMoves(worker);
    clearKillers(worker, kRootPly + kKillerClearAhead);
    if (lineCount(worker) > 1) return searchLines(worker, root, lineCount(worker));

    int32_t windowAlpha = alpha;
    int32_t best = -kInfinity;
    Move bestMove = 0;
    int rootDepth = node.depth;
    for (int i = 0; i < worker.rootMoves.count; i++) {
        RootMove& rm = worker.rootMoves.moves[i];
        setCurrentMove(worker, root, i + 1, rm);
        uint64_t nodesBefore = worker.nodeCount;
        int childDepth = enterRootMove(worker, root, rm.move, rootDepth);
        int32_t score;
        if (i == 0) {
            score = -pvSearch(worker, child, -beta, -alpha);
        } else {
            score = -zwSearch(worker, child, -alpha - 1, -alpha);
            if (score > alpha && !searchStopped(worker)) {
                worker.stats.pvReSearches++;
                if (worker.main) worker.main->stopRule.rootChanged = true;
                worker.plies[1].depth = childDepth;
                score = -pvSearch(worker, child, -beta, -alpha);
            }
        }
        rm.bonus = 0;
        if (!rm.scored) rm.score = score;
        rm.nodes = worker.nodeCount - nodesBefore;
        unmakeMove(pos, root, rm.move);
        if (searchStopped(worker)) return 0;
        if (score <= best) continue;
        best = score;
        if (score <= alpha) continue;
        takeVariation(&node, rm.move);
        if (score >= beta) {
            ttStore(worker, root, rootDepth, rm.move, score, alpha, beta, 1);
            reportPV(worker, worker.iterDepth, score, kReportFailHigh);
            return score;
        }
        bestMove = rm.move;
        rm.score = score;
        rm.scored = true;
        reportPV(worker, worker.iterDepth, score, kReportExact);
        alpha = score;
        if (worker.main && msClock() - worker.main->deadlines.searchStart > kStatsDelay) sendSearchStats(worker);
    }

    for (int i = 0; i < worker.rootMoves.count; i++) {
        worker.rootMoves.moves[i].score = 0;
        worker.rootMoves.moves[i].scored = false;
    }
    if (worker.rootMoves.count == 0) best = root->checkCount ? kMatedAtRoot : 0;
    if (!worker.stop->timeUp) ttStore(worker, root, rootDepth, bestMove, best, windowAlpha, beta, 1);
    return best;
}

