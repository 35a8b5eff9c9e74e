#include "search/report.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/clock.h"
#include "base/output.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "search/worker.h"
#include "eval/evaluate.h"
#include "search/draw.h"
#include "search/pool.h"
#include "search/quiesce.h"
#include "search/search.h"
#include "search/tablebase.h"
#include "search/timeman.h"
#include "search/tt.h"

namespace {

constexpr int kMaxCurrLineMoves = 30;
constexpr int kLineSize = 1024;

// xboard shows a mate in N moves as 100000 + N and being mated in N as -100000 - N.
constexpr int32_t kXboardMate = 100000;

constexpr int32_t kInfoInterval = 1000;      // ms between two UCI info lines, and two current lines
constexpr int32_t kCurrMoveDelay = 1500;     // ms a search runs before it names the root move it searches

// Whether the main worker's lines go out as UCI's info lines.
bool uciReports(const SearchWorker& worker) { return worker.main->settings->form == ReportForm::kUciInfo; }

// Whether a reported score is a mate; a bound beyond the mate scores (the
// search's infinity) is none and goes out as the number it is.
bool reportsMate(int32_t score) { return isUciMateScore(score) && score <= kMateBase && score >= -kMateBase; }

// The score of a thinking line: centipawns, or xboard's form of a mate score.
int32_t xboardScore(int32_t score) {
    if (!reportsMate(score)) return score;
    // The count is added in both cases: for the side being mated it is negative and moves the
    // value further below -100000.
    return score > 0 ? kXboardMate + uciMateMoves(score) : -kXboardMate + uciMateMoves(score);
}

// Appends a word and a separating blank while the line has room.
void appendWord(char* line, size_t* used, const char* word) {
    size_t length = std::strlen(word);
    // The 2 covers the separating blank and the closing zero. With 1000 bytes used, a word of 22
    // characters still fits, and one of 23 is left out whole.
    if (*used + length + 2 > size_t(kLineSize)) return;
    if (*used > 0) line[(*used)++] = ' ';
    // Copying the zero as well keeps the line a valid string after each word; the next word's
    // blank overwrites it.
    std::memcpy(line + *used, word, length + 1);
    *used += length;
}

// The text of the variation's move from the record, the root's or a later
// one (SAN under xboard, coordinates under UCI).
const char* moveText(ReportForm form, Position& pos, PlyRecord* record, const MoveEntry& step, char* text) {
    if (form == ReportForm::kUciInfo) return uciMoveText(moveToText(step.move, text), text, kSanTextSize);
    if (record != pos.ply) genAllMoves(pos, record);
    SanRecord san;
    prepareSan(pos, record, &step, san);
    sanToText(san, text);
    return text;
}

// Text of the root variation up to the move after which the game ends by
// rule (a GUI takes no moves past a threefold repetition, say).
// Walking the whole line also leaves its full-width part in the table as
// move hints.
void variationText(SearchWorker& worker, char* line) {
    Position& pos = worker.pos;
    const SearchPly& root = worker.plies[0];
    int length = root.pvLength < kMaxPly - 1 ? root.pvLength : kMaxPly - 1;
    size_t used = 0;
    line[0] = 0;
    bool fullWidth = true, gameOver = false;
    for (int i = 0; i < length; i++) {
        PlyRecord* record = &pos.ply[i];
        const MoveEntry& step = root.pv[i];
        char text[kSanTextSize];
        if (!gameOver) appendWord(line, &used, moveText(worker.main->settings->form, pos, record, step, text));
        if (step.score == kQuiesceMark) fullWidth = false;
        if (fullWidth && !ttProbe(worker, record)) ttStore(worker, record, kHintDepth, step.move, 0, -kInfinity, kInfinity, i + 1);
        makeMove(pos, record, step.move);
        gameOver = gameOver || drawRule(pos.game, record[1]) != DrawRule::kNoGameEnd;
    }
    for (int i = length - 1; i >= 0; i--) unmakeMove(pos, &pos.ply[i], root.pv[i].move);
}

}  // namespace

namespace {

void reportRootLine(SearchWorker& worker, int depth, int32_t score, ReportBound bound, int multiPv) {
    if (!worker.main) return;
    MainSearch& main = *worker.main;
    const SearchPly* root = worker.plies;
    if (multiPv <= 1) {
        Move first = root->pvLength > 0 ? root->pv[0].move : 0;
        applyScoreDrop(worker, depth, score, first);
        main.stopRule.prevBestMove = first;
        main.lastScore = score;
        main.lastBound = bound;
    }
    sendRootLine(worker, depth, score, bound, multiPv);
}

}  // namespace

void sendRootLine(SearchWorker& worker, int depth, int32_t score, ReportBound bound, int multiPv) {
    const MainSearch& main = *worker.main;
    if (!main.settings->showThinking && !uciReports(worker)) return;
    char line[kLineSize];
    variationText(worker, line);
    guiPrint("\n");
    sendSearchLine(main.settings->form, depth, worker.selDepth, shownRootScore(worker, score), msClock() - main.deadlines.searchStart, searchNodes(worker), bound,
                   line, multiPv);
}

void reportPV(SearchWorker& worker, int depth, int32_t score, ReportBound bound) { reportRootLine(worker, depth, score, bound, 0); }

void reportLine(SearchWorker& worker, int depth, int32_t score, int multiPv) {
    reportRootLine(worker, depth, score, kReportExact, multiPv);
}

namespace {

// The score of a UCI info line, "cp N" or "mate N", with the bound it is, if any.
void uciScoreText(int32_t score, ReportBound bound, char* text, size_t size) {
    const char* boundWord = bound == kReportFailHigh ? " lowerbound" : bound == kReportFailLow ? " upperbound" : "";
    if (reportsMate(score))
        std::snprintf(text, size, "mate %d%s", uciMateMoves(score), boundWord);
    else
        std::snprintf(text, size, "cp %d%s", score, boundWord);
}

}  // namespace

void sendSearchLine(ReportForm form, int depth, int selDepth, int32_t score, int64_t elapsedMs, uint64_t nodes, ReportBound bound,
                    const char* variation, int multiPv) {
    long long elapsed = static_cast<long long>(elapsedMs);
    unsigned long long nodeCount = (unsigned long long)nodes;
    if (form == ReportForm::kThinkingLines) {
        guiSend("%d %d %lld %llu %s", depth, xboardScore(score), elapsed / 10, nodeCount, variation);
        if (bound == kReportFailHigh) guiSend("++");
        if (bound == kReportFailLow) guiSend("--");
        return;
    }
    char rank[24] = "";
    if (multiPv > 0) std::snprintf(rank, sizeof rank, " multipv %d", multiPv);
    char scoreText[40];
    uciScoreText(score, bound, scoreText, sizeof scoreText);
    guiSend("info depth %d seldepth %d%s score %s time %lld nodes %llu pv %s", depth, selDepth, rank, scoreText,
            elapsed, nodeCount, variation);
}

void sendInfoLine(SearchWorker& worker, bool force) {
    if (!uciReports(worker)) return;
    int64_t now = msClock();
    MainSearch& main = *worker.main;
    if (now <= main.timers.nextInfoTime && !force) return;
    long long elapsed = now - main.deadlines.searchStart;
    unsigned long long nodes = searchNodes(worker);
    unsigned long long nps = nodes * 1000 / static_cast<unsigned long long>(elapsed > 1 ? elapsed : 1);
    int32_t tbhits = int32_t(std::min<int64_t>(int64_t(worker.eval.bitbaseHits) + worker.tableHits, INT32_MAX));
    guiSend("info time %lld nodes %llu nps %llu hashfull %d tbhits %d", elapsed, nodes, nps,
            ttHashFull(worker.stats.ttNewEntries), tbhits);
    main.timers.nextInfoTime = now + kInfoInterval;
}

void sendCurrMove(SearchWorker& worker) {
    if (!worker.main || !uciReports(worker) || msClock() - worker.main->deadlines.searchStart <= kCurrMoveDelay) return;
    char text[kMoveTextSize];
    uciMoveText(worker.main->current.text, text, sizeof text);
    guiSend("info currmove %s currmovenumber %d", text, worker.main->current.number);
}

void sendCurrLine(SearchWorker& worker, const PlyRecord* record) {
    if (!uciReports(worker) || !worker.main->settings->showCurrLine) return;
    int64_t now = msClock();
    ReportTimers& timers = worker.main->timers;
    if (now <= timers.nextCurrLineTime) return;
    timers.nextCurrLineTime = now + kInfoInterval;
    char line[kLineSize];
    size_t used = 0;
    line[0] = 0;
    int moves = 0;
    const SearchPly* end = worker.plies + (record - worker.pos.ply);
    for (const SearchPly* node = worker.plies; node < end && moves < kMaxCurrLineMoves; node++, moves++) {
        char text[kMoveTextSize];
        appendWord(line, &used, uciMoveText(moveToText(node->currentMove, text), text, sizeof text));
    }
    if (used > 0) guiSend("info currline %s", line);
}

void sendDepth(SearchWorker& worker) {
    if (uciReports(worker)) guiSend("info depth %d", worker.iterDepth);
}

void sendSearchStats(const SearchWorker& worker) {
    if (worker.helperIndex) return;
    const SearchStats& s = worker.stats;
    const EvalStats& evalStats = worker.eval.stats;
    // Adding 1 to both counts avoids a division by zero; before any cut-off the share reads 100.
    // With 149 first-move cuts out of 199 it is 150 * 100 / 200 = 75.
    double firstMovePct = (s.firstMoveCuts + 1) * 100.0 / (s.betaCuts + 1);
    double firstFivePct = (s.firstFiveCuts + 1) * 100.0 / (s.betaCuts + 1);
    double entries = ttEntryCount();
    double fillPct = entries > 0 ? s.ttNewEntries * 100.0 / entries : 0.0;
    // The constant zeros fill fields of the fixed format that have no counter here. Arguments must
    // keep the order of the format: the value in brackets after "lmr" is the count of history
    // prunes, and the one after "lmrr" is the table fill in percent.
    guiDebugPrint("# Hcut=%d %d %1.1f %1.1f %1.1f lmr=%d(%d) lmrr=%d (%1.1f) raz=%d/%d FP=%d FPQS=%d rec=%d K=%d "
             "reS=%d inQS=%d (%d,%d,%d) counter=%d\n",
             int(s.hashCuts), 0, firstMovePct, firstFivePct, 0.0, int(s.reductions), int(s.historyPrunes),
             int(s.reSearchesAfterReduction), fillPct, 0, 0, int(s.futilityPrunes), int(s.quiesceFutilityPrunes),
             int(s.repetitions), int(s.killerMarks), int(s.pvReSearches), int(s.quiesceNodes),
             int(evalStats.calls - evalStats.evaluations), int(evalStats.evaluations), int(evalStats.cacheHits), 0);
    // "ex+" counts the checking moves made in the zero-window search, including those that got no
    // extra depth.
    guiDebugPrint("# n.pv=%d pv.s=%d all=%d int=%d a_cut=%d b_cut=%d iid=%d (%d) nm1=%d nmb=%d nmr=%d ex+=%d fm=%d "
             "nmthr=%d recog=%d bm=%d qs_beta=%d\n",
             int(s.pvFirstMoves), int(s.pvLaterMoves), int(s.allNodes), int(s.zeroWindowMoves), int(s.alphaCuts),
             int(s.betaCuts), int(s.iid), int(s.iidWide), int(s.nullTries), int(s.nullCuts),
             int(s.nullVerifications), int(s.checkExtensions), 0, 0, int(evalStats.recognized), 0, 0);
}

// Unlike sendSearchStats this does not filter out helpers, so the caller chooses whose counters
// are printed.
void sendFinalStats(const SearchWorker& worker) {
    const SearchStats& s = worker.stats;
    const EvalStats& evalStats = worker.eval.stats;
    guiDebugPrint("# cut_H=%d cut_killer=%d cut_capt=%d cut_badcapt=%d cut_quies=%d bad=%d altMoves=%f fm=%d nmext=%d "
             "hphit=%d hpeval=%d sp=%d alpha exp=%d tot=%d\n",
             int(s.cutHash), int(s.cutKiller), int(s.cutCapture), int(s.cutBadCapture), int(s.cutQuiet), 0, 0.0, 0,
             0, 0, int(evalStats.pawnProbes), int(s.threatProbes), 0, 0);
}
