#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/recognizers.h"

// The KPK bitbase, shared: loaded once at start-up and read-only afterwards,
// for every search worker. One bit per position of king and pawn against
// king, with the strong side as white (a black strong side is read with the
// ranks mirrored). Bit i is bit i % 8 of byte i / 8; it is 1 when the strong
// side wins.
constexpr int kKpkBytes = 65536;
constexpr const char* kKpkFileName = "kpk.bit";

extern uint8_t kpkTable[kKpkBytes];
extern bool kpkLoaded;

// Bit number of a position: strong king, weak king, pawn (white's view) and
// whether the strong side is to move.
constexpr uint32_t kpkIndex(int strongKing, int weakKing, int pawn, bool strongToMove) {
    return ((uint32_t(strongKing) * 64 + uint32_t(weakKing)) * 64 + uint32_t(pawn)) * 2 + (strongToMove ? 1 : 0);
}

// Reads "kpk.bit" from the working directory, else from the executable's
// folder. A missing, unreadable or short file, or one whose bits break the
// rules of KPK (eval/kpk_rules.h), is passed over for the next place; when
// none can be read the table stays unloaded, and that is reported with the
// reason of each place. A damaged copy is named even when another is read.
// Returns kpkLoaded.
bool loadKpkTable();

// King and one pawn of `strong` against bare king: win or draw from the
// table. False (not recognised) when the table is not loaded.
bool kpkRule(const Position& pos, const PlyRecord& record, int strong, RecognizerResult& result);
