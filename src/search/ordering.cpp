#include "search/ordering.h"

#include "engine/context.h"
#include "search/quiesce.h"
#include "search/search.h"
#include "search/think.h"
#include "search/tt.h"

CaptureOrderTable captureOrder;

const int32_t kOrderValue[16] = {2000, 2000, 975, 975, 500, 500, 325, 325, 325, 325, 100, 100, 100, 100, 0, 0};

namespace {

// Victim base and victim value by victim type; index 6 stands for the en-passant codes 12 and 13.
constexpr uint32_t kVictimBase[7] = {256, 240, 224, 208, 192, 176, 160};
constexpr int32_t kVictimValue[7] = {2000, 975, 500, 325, 325, 100, 100};

void setWord(MoveEntry& entry, uint32_t word) { entry.score = int32_t(word); }

uint32_t promotionWord(Move move) {
    int index = movePromotion(move);
    return index == kPromoteQueen ? kOrderQueenPromotion : kOrderUnderPromotion + 100 - index;
}

uint32_t captureWord(EngineContext& ctx, PlyRecord* record, Move move) {
    int kind = moveKind(move), captured = moveCaptureField(move);
    uint32_t word = captureOrder[kind][captured];
    if ((word & kOrderBadCapture) && !isPromotion(move)) {
        int32_t gain = kOrderValue[captured] < kOrderValue[kind]
                           ? staticExchange(ctx, record, moveFrom(move), moveTo(move))
                           : kOrderValue[captured] - kOrderValue[kind];
        if (gain >= 0) word = (word & 0xFFFFF) | kOrderGoodCapture;
    }
    return word;
}

uint32_t quietWord(Move move) { return kOrderQuiet + historyTable.history[historyIndex(move)]; }

// Flags the first entry of the list that holds the move.
void markMove(PlyRecord* record, Move move, uint32_t flag) {
    for (MoveEntry* entry = record->listStart; entry < record[1].listStart; entry++) {
        if (entry->move == move) {
            setWord(*entry, orderWord(*entry) | flag);
            return;
        }
    }
}

}  // namespace

void buildCaptureOrder() {
    for (int mover = 0; mover < 16; mover++) {
        for (int victim = 0; victim < 16; victim++) {
            if (mover > 13 || victim > 13) {
                captureOrder[mover][victim] = 0;
                continue;
            }
            int type = victim >> 1;
            uint32_t cls = kVictimValue[type] >= kOrderValue[mover] ? kOrderGoodCapture : kOrderBadCapture;
            captureOrder[mover][victim] = (kVictimBase[type] + uint32_t(mover / 2)) | cls;
        }
    }
}

void scoreMoves(EngineContext& ctx, PlyRecord* record) {
    for (MoveEntry* entry = record->listStart; entry < record[1].listStart; entry++) {
        Move move = entry->move;
        if (moveCaptureField(move) != 0)
            setWord(*entry, captureWord(ctx, record, move));
        else if (isPromotion(move))
            setWord(*entry, promotionWord(move));
        else
            setWord(*entry, quietWord(move));
    }
}

void scoreQuiesceMoves(EngineContext& ctx, PlyRecord* record) {
    for (MoveEntry* entry = record->listStart; entry < record[1].listStart; entry++) {
        Move move = entry->move;
        if (isPromotion(move))
            setWord(*entry, promotionWord(move));
        else if (moveCaptureField(move) != 0)
            setWord(*entry, captureWord(ctx, record, move));
        else
            setWord(*entry, quietWord(move));
    }
}

void markKillers(PlyRecord* record, int ply) {
    const Move* mate = killerTable.mateKillers[ply];
    const Move* plain = killerTable.killers[ply];
    for (MoveEntry* entry = record->listStart; entry < record[1].listStart; entry++) {
        Move move = entry->move;
        uint32_t flag = 0;
        if (move == mate[0] || move == mate[1])
            flag = kOrderMateKiller;
        else if (move == plain[0] || move == plain[1])
            flag = kOrderKiller;
        if (flag) {
            setWord(*entry, orderWord(*entry) | flag);
            searchStats.killerMarks++;
        }
    }
}

void markHashMove(PlyRecord* record, const TTEntry* entry) {
    if (!entry || ttMove(*entry) == 0) return;
    markMove(record, ttMove(*entry), kOrderHashMove);
}

void markPvMove(PlyRecord* record, int ply) { markMove(record, prevPV[ply].move, kOrderPvMove); }
