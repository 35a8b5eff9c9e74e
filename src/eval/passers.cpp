/*
 * Adds king-distance, path and promotion points for the passed pawns and candidates that the pawn
 * entry lists. evalPassedPawns hands each passer to passedPawn, which grades the path and credits
 * the pawn's colour, while a blockade pays the enemy. The pawn entry, both attack sets and the
 * non-pawn material must be in the work record beforehand, as these terms read them.
 */
#include <bit>
#include <cstdlib>

#include "eval/ranks.h"
#include "eval/tables.h"
#include "eval/terms.h"

namespace {

constexpr int32_t kFreePathFactor[4] = {11, 12, 13, 14};

// Weighted king distances to square t: the enemy king far and the own king near is good.
int32_t kingRace(const Position& pos, int colour, int t) {
    // An enemy king 4 away and an own king 2 away give 40 - 10 = 30.
    return 10 * distance[t][pos.kingSquare[colour ^ 1]] - 5 * distance[t][pos.kingSquare[colour]];
}

// Class 0 ... 3 of a passer's path by the first of its next three squares
// that is occupied or attacked by the enemy; a blockade pays the enemy.
int pathClass(const Position& pos, EvalWork& work, int s, int colour) {
    const int enemy = colour ^ 1;
    for (int k = 0; k < 3; ++k) {
        int t = s + (k + 1) * forward(colour);
        if (t < 0 || t >= 64) break;
        Bitboard bit = squareBit(t);
        bool ownControl = work.attackSet[colour] & bit, enemyControl = work.attackSet[enemy] & bit;
        if (pos.pieces[kOccupied] & bit) {
            if (!(pos.pieces[colourSet(enemy)] & bit)) return k;
            // Shrinks as the pawn advances: an enemy piece on e6 before a white pawn (relative
            // rank 5) earns 22 - 15 = 7, one on the promotion square 1.
            int32_t blockade = 22 - 3 * relativeRank(colour, t);
            work.midScore[enemy] += blockade;
            work.endScore[enemy] += blockade;
            return ownControl && !enemyControl ? k + 1 : k;
        }
        // Own control lifts the class by one: an attacked second square (k = 1) gives 2 when
        // defended, 1 when not.
        if (enemyControl) return ownControl ? k + 1 : k;
    }
    return 3;
}

// The enemy has no pieces and its king is outside the pawn's square.
bool unstoppable(const Position& pos, const PlyRecord& record, const EvalWork& work, int s, int colour) {
    const int enemy = colour ^ 1, enemyKing = pos.kingSquare[enemy];
    if (work.material[enemy] != 0 || fileOf(pos.kingSquare[colour]) == fileOf(s)) return false;
    int toGo = ranksToGo(colour, s) + (record.side == enemy ? 1 : 0);
    // With toGo at 4 and a white a-pawn, a king on f8 is outside (5 files away), one on e8 is not.
    return std::abs(rankOf(enemyKing) - promotionRank(colour)) > toGo || std::abs(fileOf(enemyKing) - fileOf(s)) > toGo;
}

void passedPawn(const Position& pos, const PlyRecord& record, EvalWork& work, int s, int colour) {
    const int32_t v = passedRank[colour][rankOf(s)];
    const int t1 = s + forward(colour);
    const Bitboard beside = rankMask(rankOf(s)) | rankMask(rankOf(s - forward(colour)));
    if (adjacentFilesMask[fileOf(s)] & beside & pos.pieces[kBlackPawn + colour]) {
        work.midScore[colour] += v;
        work.endScore[colour] += v / 2;
    }
    // Call this once per pawn, since pathClass also writes the blockade points.
    int cls = pathClass(pos, work, s, colour);
    work.endScore[colour] += kingRace(pos, colour, t1) * passerKingWeight[colour][rankOf(t1)] / 16;
    // With v = 40, class 0 gives 55 and class 3 gives 70; the endgame counts it twice.
    int32_t u = kFreePathFactor[cls] * v / 8;
    work.midScore[colour] += u;
    work.endScore[colour] += 2 * u;
    if (rankOf(t1) == promotionRank(colour) && !(pos.pieces[kOccupied] & squareBit(t1)) &&
        distance[t1][pos.kingSquare[colour]] == 1)
        work.endScore[colour] += 100;
    if (unstoppable(pos, record, work, s, colour)) work.endScore[colour] += 750 + 4 * relativeRank(colour, s);
}

}  // namespace

void evalCandidateDistances(const Position& pos, const PlyRecord&, EvalWork& work) {
    for (int c = 0; c < 2; ++c)
        for (Bitboard set = work.pawns->side[c].candidates; set; set &= set - 1) {
            int t = std::countr_zero(set) + forward(c);
            // Divides by 32 where passedPawn divides by 16, so a candidate gets about half a
            // passer's king-distance points.
            work.endScore[c] += kingRace(pos, c, t) * passerKingWeight[c][rankOf(t)] / 32;
        }
}

void evalPassedPawns(const Position& pos, const PlyRecord& record, EvalWork& work) {
    for (int c = 0; c < 2; ++c)
        for (Bitboard set = work.pawns->side[c].passed; set; set &= set - 1)
            passedPawn(pos, record, work, std::countr_zero(set), c);
}
