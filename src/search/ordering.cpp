#include "search/ordering.h"

#include "search/worker.h"
#include "search/quiesce.h"
#include "search/search.h"
#include "search/think.h"
#include "search/tt.h"

namespace {

void setWord(MoveEntry& entry, uint32_t word) { entry.score = int32_t(word); }

uint32_t promotionWord(Move move) {
    int index = movePromotion(move);
    return index == kPromoteQueen ? kOrderQueenPromotion : kOrderUnderPromotion + 100 - index;
}

// The two capture classes swap by flipping both bits.
constexpr uint32_t kCaptureClassFlip = kOrderGoodCapture | kOrderBadCapture;

// A capture whose class captureOrder leaves to the exchange (the victim is
// worth less than the capturer) wins when the exchange does not lose.
bool captureHolds(SearchWorker& worker, const PlyRecord* record, Move move) {
    return exchangeHolds(worker, record, moveFrom(move), moveTo(move));
}

bool classByExchange(Move move) { return captureOrder[moveKind(move)][moveCaptureField(move)] & kOrderBadCapture; }

uint32_t captureWord(SearchWorker& worker, PlyRecord* record, Move move) {
    uint32_t word = captureOrder[moveKind(move)][moveCaptureField(move)];
    return classByExchange(move) && captureHolds(worker, record, move) ? word ^ kCaptureClassFlip : word;
}

// The class left to the exchange is the winning one until the move comes up
// for selection (see pickSettledMove).
uint32_t provisionalCaptureWord(Move move) {
    uint32_t word = captureOrder[moveKind(move)][moveCaptureField(move)];
    return classByExchange(move) ? word ^ kCaptureClassFlip : word;
}

uint32_t quietWord(const SearchWorker& worker, Move move) { return kOrderQuiet + worker.history.history[historyIndex(move)]; }

// The largest word of a list just scored, kept for its first pick.
void keepTopWord(SearchWorker& worker, const PlyRecord* record, uint32_t top) { nodeOf(worker, record).topWord = top; }

// Flags the first entry of the list that holds the move.
void markMove(SearchWorker& worker, PlyRecord* record, Move move, uint32_t flag) {
    for (MoveEntry* entry = record->listStart; entry < record[1].listStart; entry++) {
        if (entry->move == move) {
            setWord(*entry, orderWord(*entry) | flag);
            SearchPly& node = nodeOf(worker, record);
            node.topWord = std::max(node.topWord, orderWord(*entry));
            return;
        }
    }
}

// Main-search words of the record's list, the captures ranked by `capture`,
// and for the other moves the flags `quietFlag` gives; `tableMove` (0: none)
// is flagged as the table's.
template <typename CaptureWord, typename QuietFlag>
void scoreMainSearchMoves(SearchWorker& worker, PlyRecord* record, CaptureWord capture, QuietFlag quietFlag,
                          Move tableMove) {
    uint32_t top = 0;
    for (MoveEntry* entry = record->listStart; entry < record[1].listStart; entry++) {
        Move move = entry->move;
        uint32_t word;
        if (moveCaptureField(move) != 0)
            word = capture(move);
        else if (isPromotion(move))
            word = promotionWord(move) | quietFlag(move);
        else
            word = quietWord(worker, move) | quietFlag(move);
        if (move == tableMove) word |= kOrderHashMove;
        setWord(*entry, word);
        top = std::max(top, word);
    }
    keepTopWord(worker, record, top);
}

uint32_t noFlag(Move) { return 0; }

}  // namespace

void scoreMoves(SearchWorker& worker, PlyRecord* record) {
    scoreMainSearchMoves(worker, record, [&](Move move) { return captureWord(worker, record, move); }, noFlag, 0);
}

void scoreNodeMoves(SearchWorker& worker, PlyRecord* record, const TTEntry* entry, int ply) {
    const Move* mate = worker.killers.mateKillers[ply];
    const Move* plain = worker.killers.killers[ply];
    // Killers are quiet moves: a capture is none of them.
    auto killerFlag = [&](Move move) -> uint32_t {
        uint32_t flag = move == mate[0] || move == mate[1] ? kOrderMateKiller
                        : move == plain[0] || move == plain[1] ? kOrderKiller
                                                               : 0;
        if (flag) worker.stats.killerMarks++;
        return flag;
    };
    scoreMainSearchMoves(worker, record, provisionalCaptureWord, killerFlag, entry ? ttMove(*entry) : 0);
}

void scoreQuiesceMoves(SearchWorker& worker, PlyRecord* record) {
    uint32_t top = 0;
    for (MoveEntry* entry = record->listStart; entry < record[1].listStart; entry++) {
        Move move = entry->move;
        uint32_t word;
        if (isPromotion(move))
            word = promotionWord(move);
        else if (moveCaptureField(move) != 0)
            word = provisionalCaptureWord(move);
        else
            word = quietWord(worker, move);
        setWord(*entry, word);
        top = std::max(top, word);
    }
    keepTopWord(worker, record, top);
}

void pickSettledMove(SearchWorker& worker, PlyRecord* record, MoveEntry* next, MoveEntry* end) {
    // The move chosen before held the largest word, provisional ones included;
    // before the first choice the scoring kept the largest.
    uint32_t ceiling = next > record->listStart ? orderWord(next[-1]) : nodeOf(worker, record).topWord;
    MoveEntry* best = largestWord(next, end, ceiling);
    // A provisional word is never below the final one, so the largest word
    // that is final is the one the final words would choose. None is above
    // the word just lowered: the next choice stops at the first that holds it.
    while ((orderWord(*best) & kOrderGoodCapture) && classByExchange(best->move) &&
           !captureHolds(worker, record, best->move)) {
        ceiling = orderWord(*best);
        setWord(*best, ceiling ^ kCaptureClassFlip);
        best = largestWord(next, end, ceiling);
    }
    bringForward(next, best);
}

void markPvMove(SearchWorker& worker, PlyRecord* record, int ply) {
    markMove(worker, record, worker.prevPV[ply].move, kOrderPvMove);
}
