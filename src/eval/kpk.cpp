/*
 * Reads the table of won king and pawn endings and turns its bits into scores. Each candidate file
 * is read straight into the shared table and checked there, and the first good one ends the
 * search. Until a load has succeeded, kpkRule declines every position.
 */
#include "eval/kpk.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/files.h"
#include "base/output.h"
#include "eval/kpk_rules.h"
#include "eval/tables.h"

uint8_t kpkTable[kKpkBytes];
bool kpkLoaded = false;

namespace {

// loadKpkTable tells a damaged file by this text at the end of the reason, so nothing may be
// appended after it.
constexpr const char* kDamagedText = "damaged: its bits break the rules of KPK";

// Reads the whole table from the path and checks it against the rules of
// KPK; on failure `reason` says why.
bool readTable(const std::string& path, std::string& reason) {
    OpenedFile opened = openRegularFile(path.c_str());
    FILE* file = opened.file;
    if (!file) {
        reason = path + ": " + opened.failure;
        return false;
    }
    size_t got = std::fread(kpkTable, 1, kKpkBytes, file);
    bool error = std::ferror(file);
    std::fclose(file);
    if (error) {
        reason = path + ": read error";
        return false;
    }
    if (got != size_t(kKpkBytes)) {
        reason = path + ": only " + std::to_string(got) + " of " + std::to_string(kKpkBytes) + " bytes";
        return false;
    }
    if (!kpkFollowsTheRules(kpkTable)) {
        reason = path + ": " + kDamagedText;
        return false;
    }
    return true;
}

}  // namespace

bool loadKpkTable() {
    std::string reasons;
    bool damagedSeen = false;
    for (const std::string& path : dataFilePlaces(kKpkFileName)) {
        std::string reason;
        kpkLoaded = readTable(path, reason);
        if (kpkLoaded) {
            // A damaged copy found first is named, whichever copy is read.
            if (damagedSeen) guiNote("%s; read %s instead", reasons.c_str(), path.c_str());
            break;
        }
        damagedSeen = damagedSeen || reason.ends_with(kDamagedText);
        reasons += (reasons.empty() ? "" : "; ") + reason;
    }
    if (!kpkLoaded) {
        // A rejected file may have left its bytes here, since each try reads into the table
        // directly.
        std::memset(kpkTable, 0, sizeof kpkTable);
        guiSend("***** could not load file %s", kKpkFileName);
        guiNote("%s", reasons.c_str());
    }
    return kpkLoaded;
}

bool kpkRule(const Position& pos, const PlyRecord& record, int strong, RecognizerResult& result) {
    if (!kpkLoaded) return false;
    // XOR with 56 mirrors the ranks: a black pawn on a7 (48) becomes 8, a2 in white's view.
    const int flip = strong == kWhite ? 0 : 56;
    const int strongKing = pos.kingSquare[strong] ^ flip, weakKing = pos.kingSquare[strong ^ 1] ^ flip;
    // Needs a pawn of the strong side on the board; an empty set would give 64, outside the
    // index's range.
    const int pawn = std::countr_zero(pos.pieces[pieceCode(kPawn, strong)]) ^ flip;
    const bool strongToMove = record.side == strong;
    const uint32_t bit = kpkIndex(strongKing, weakKing, pawn, strongToMove);
    result.certain = 1;
    if (!(kpkTable[bit / 8] >> (bit % 8) & 1)) {
        result.kind = kEvalExact;
        result.score = 0;
        return true;
    }
    int32_t score = 700 + 8 * rankOf(pawn) + distance[strongKing][pawn] - 2 * distance[weakKing][pawn];
    // The result is the side to move's view: a win scored 740 means at least 740 for the strong
    // side, at most -740 for the weak one.
    result.kind = strongToMove ? kEvalLowerBound : kEvalUpperBound;
    result.score = strongToMove ? score : -score;
    return true;
}
