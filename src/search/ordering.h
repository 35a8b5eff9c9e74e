#pragma once

#include <array>
#include <cstdint>

#include "board/position.h"
#include "search/values.h"

struct SearchWorker;
struct TTEntry;

// Ordering word of a move-list entry, compared unsigned, largest first:
//   0x20000000        OR-ed in: the previous iteration's variation move at this ply
//   0x10000000        OR-ed in: the table move
//   0x4400000         non-capturing queen promotion (quiescence: any queen promotion)
//   0x4000000 + rank  winning or equal capture
//   0x1000005         OR-ed in: one of the ply's mate killers
//   0x1000003         OR-ed in: one of the ply's killers
//   0x400000 + 100-p  under-promotion to promotion index p (99 rook, 98 bishop, 97 knight)
//   0x200000 + h      quiet move with history counter h (below 0x100000)
//   0x100000 + rank   losing capture
//   0                 capture by a promoting pawn (main search)
// rank is the capture-order value: victim base (king 256 ... en passant 160)
// plus the attacker index (king 0 ... pawn 5).
constexpr uint32_t kOrderPvMove = 0x20000000;
constexpr uint32_t kOrderHashMove = 0x10000000;
constexpr uint32_t kOrderQueenPromotion = 0x4400000;
constexpr uint32_t kOrderGoodCapture = 0x4000000;
constexpr uint32_t kOrderMateKiller = 0x1000005;
constexpr uint32_t kOrderKiller = 0x1000003;
constexpr uint32_t kOrderKillerBit = 0x1000000;
constexpr uint32_t kOrderUnderPromotion = 0x400000;
constexpr uint32_t kOrderQuiet = 0x200000;
constexpr uint32_t kOrderBadCapture = 0x100000;
constexpr uint32_t kOrderCaptureClasses = 0x6000000;

// A word below this is a plain quiet move, a losing capture or a capturing promotion.
constexpr uint32_t kOrderPrunable = 0x400000;

// CaptureOrderTable: by mover code (the move's kind) and captured code, the
// capture's base word: rank OR class (good or bad). Rows and columns 14 and
// 15 stay 0.
using CaptureOrderTable = std::array<std::array<uint32_t, 16>, 16>;

constexpr CaptureOrderTable makeCaptureOrder() {
    // Victim base by victim type; index 6 stands for the en-passant codes 12 and 13.
    constexpr uint32_t kVictimBase[7] = {256, 240, 224, 208, 192, 176, 160};
    CaptureOrderTable table{};
    for (int mover = 0; mover < 14; mover++) {
        for (int victim = 0; victim < 14; victim++) {
            uint32_t cls = kOrderValue[victim] >= kOrderValue[mover] ? kOrderGoodCapture : kOrderBadCapture;
            table[mover][victim] = (kVictimBase[victim >> 1] + uint32_t(mover / 2)) | cls;
        }
    }
    return table;
}

// A constant table, computed by the compiler: shared by every worker.
inline constexpr CaptureOrderTable captureOrder = makeCaptureOrder();

// Ordering words of the main search's move list of the record.
void scoreMoves(SearchWorker& worker, PlyRecord* record);

// The same as provisional words for pickSettledMove (a capture of a piece
// worth less than the capturer is ranked as winning until its exchange is
// played out), with the flags of the table entry's move and of the ply's
// killers and mate killers.
void scoreNodeMoves(SearchWorker& worker, PlyRecord* record, const TTEntry* entry, int ply);

// The provisional words of quiescence: promotions are ranked as promotions
// even when they capture.
void scoreQuiesceMoves(SearchWorker& worker, PlyRecord* record);

// Selection step over provisional words: pickNextMove on the final words,
// playing out the exchange of a capture only when it would be chosen.
void pickSettledMove(SearchWorker& worker, PlyRecord* record, MoveEntry* next, MoveEntry* end);

// Flags the previous variation's move of the ply.
void markPvMove(SearchWorker& worker, PlyRecord* record, int ply);

inline uint32_t orderWord(const MoveEntry& entry) { return uint32_t(entry.score); }
