/*
 * Decides when a playing search must end, by holding the millisecond clock against a soft and a
 * hard deadline. The checks only raise the timeUp flag behind worker.stop and return, so the
 * search itself has to notice it and unwind. The score-drop rule feeds back into them: while
 * canStop is cleared, checkTime lets the soft deadline pass and the hard one still ends the
 * search.
 */
#include "search/timeman.h"

#include <cstdint>

#include "base/clock.h"
#include "base/output.h"
#include "search/pool.h"
#include "search/worker.h"
#include "search/report.h"
#include "search/tuning.h"

namespace {

void endAtHardDeadline(SearchWorker& worker) {
    guiDebug("time limit reached ...");
    worker.stop->timeUp = true;
}

}  // namespace

void moveNow(MainSearch& main) {
    main.stopRule.canStop = true;
    main.deadlines.softDeadline = main.deadlines.hardDeadline = main.deadlines.searchStart;
}

bool checkHardDeadline(SearchWorker& worker) {
    const MainSearch& main = *worker.main;
    if (worker.iterDepth == 1 || main.settings->mode != kThinking) return false;
    if (msClock() < main.deadlines.hardDeadline) return false;
    endAtHardDeadline(worker);
    return true;
}

void checkTime(SearchWorker& worker) {
    if (worker.iterDepth == 1) return;
    const MainSearch& main = *worker.main;
    int64_t now = msClock();
    SearchMode state = main.settings->mode;
    if (state == kPondering || state == kIdle) return;
    sendInfoLine(worker, false);
    // Modes other than kThinking get the info line above but no deadline or node limit.
    if (state != kThinking) return;
    if (now >= main.deadlines.hardDeadline) {
        endAtHardDeadline(worker);
    } else if (now >= main.deadlines.softDeadline) {
        if (main.stopRule.canStop) worker.stop->timeUp = true;
    } else if (worker.limits->nodeLimit != 0 && searchNodes(worker) > worker.limits->nodeLimit) {
        worker.stop->timeUp = true;
    }
}

void applyScoreDrop(SearchWorker& worker, int depth, int32_t score, Move firstMove) {
    StopRule& rule = worker.main->stopRule;
    const Deadlines& deadlines = worker.main->deadlines;
    if (depth < 2) {
        rule.scoreDropped = false;
        return;
    }
    if (firstMove != rule.prevBestMove) rule.rootChanged = true;
    // Positive when the score has fallen below the reference.
    int32_t drop = rule.refScore - score;
    int64_t now = msClock();
    if (drop >= kScoreDropLimit) {
        rule.scoreDropped = true;
        rule.canStop = false;
    } else {
        rule.scoreDropped = false;
        // A drop under the limit counts only while less time has gone than remains to the soft
        // deadline: with that deadline 1000 ms after the start, it holds at 400 ms (400 < 600) and
        // fails at 500.
        if (drop >= kScoreDropEarly && now - deadlines.searchStart < deadlines.softDeadline - now) {
            rule.scoreDropped = true;
            rule.canStop = false;
        }
    }
    rule.prevBestMove = firstMove;
}
