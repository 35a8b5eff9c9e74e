/*
 * Takes points off for d and e pawns stuck on their starting squares behind an own man, and adds
 * points for space. evalSpace reads attackSet and phaseCount, so the piece terms must have run.
 */
#include <bit>
#include <initializer_list>

#include "eval/ranks.h"
#include "eval/tables.h"
#include "eval/terms.h"

namespace {

// The enemy's half of the board and the own fourth rank's c to f squares.
constexpr Bitboard kSpaceArea[2] = {0x00000000FFFFFFFFull | 0x0000003C00000000ull,
                                    0xFFFFFFFF00000000ull | 0x000000003C000000ull};

}  // namespace

void evalBlockedCentre(const Position& pos, const PlyRecord&, EvalWork& work) {
    for (int c = 0; c < 2; ++c) {
        const Bitboard men = pos.pieces[colourSet(c)];
        for (int file : {3, 4}) {
            int s = squareAt(file, rankIndex(c, 2));
            if ((pos.pieces[kBlackPawn + c] & squareBit(s)) && (men & squareBit(s + forward(c))))
                work.midScore[c] -= 25;
        }
    }
}

void evalSpace(const Position&, const PlyRecord&, EvalWork& work) {
    for (int c = 0; c < 2; ++c) {
        // Enemy queens raise the weight: 5 centre attacks give 5 at a phaseCount of 0 and 7 at 1,
        // as 15 / 2 rounds down.
        work.midScore[c] += work.pawns->side[c].centreAttacks * (work.phaseCount[c ^ 1] + 2) / 2;
        work.midScore[c] += std::popcount(work.attackSet[c] & kSpaceArea[c]) / 2;
    }
}
