#include <bit>

#include "eval/ranks.h"
#include "eval/tables.h"
#include "eval/terms.h"

namespace {

// The enemy's half of the board and the own fourth rank's c to f squares.
constexpr Bitboard kSpaceArea[2] = {0x00000000FFFFFFFFull | 0x0000003C00000000ull,
                                    0xFFFFFFFF00000000ull | 0x000000003C000000ull};

constexpr Bitboard kCentralFiles = 0x1818181818181818ull;  // the d and e files
constexpr int32_t kBlockedCentralPawn = 25;                 // a d or e pawn at home held back by an own man

// The colour's d and e pawns on their starting squares with an own man in front.
Bitboard blockedCentralPawns(const Position& pos, int c) {
    const Bitboard homePawns = pos.pieces[kBlackPawn + c] & kCentralFiles & rankMask(rankIndex(c, 2));
    const Bitboard men = pos.pieces[colourSet(c)];
    return homePawns & (c == kWhite ? men >> 8 : men << 8);
}

}  // namespace

void evalBlockedCentre(const Position& pos, const PlyRecord&, EvalWork& work) {
    for (int c = 0; c < 2; ++c) work.midScore[c] -= kBlockedCentralPawn * std::popcount(blockedCentralPawns(pos, c));
}

void evalSpace(const Position&, const PlyRecord&, EvalWork& work) {
    for (int c = 0; c < 2; ++c) {
        // Enemy queens raise the weight: 5 centre attacks give 5 at a phaseCount of 0 and 7 at 1,
        // as 15 / 2 rounds down.
        work.midScore[c] += work.pawns->side[c].centreAttacks * (work.phaseCount[c ^ 1] + 2) / 2;
        work.midScore[c] += std::popcount(work.attackSet[c] & kSpaceArea[c]) / 2;
    }
}
