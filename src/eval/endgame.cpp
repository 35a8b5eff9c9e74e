/*
 * Scores simple endings by rule and starts up the endgame knowledge. The evaluation tries
 * pawnlessEnding and wrongBishopRule before its general terms; both read the piece values already
 * placed in work.material and, on a match, write a score from the side to move's view. When they
 * return false, the score is left untouched.
 */
#include "eval/endgame.h"

#include <bit>

#include "base/clock.h"
#include "base/output.h"
#include "eval/bitbase.h"
#include "eval/kpk.h"
#include "eval/ranks.h"
#include "eval/recognizers.h"
#include "eval/tables.h"

const int32_t centreTable[64] = {
    0, 0,  0,  0,  0,  0,  0,  0,  //
    0, 10, 10, 10, 10, 10, 10, 0,  //
    0, 10, 20, 20, 20, 20, 10, 0,  //
    0, 10, 20, 30, 30, 20, 10, 0,  //
    0, 10, 20, 30, 30, 20, 10, 0,  //
    0, 10, 20, 20, 20, 20, 10, 0,  //
    0, 10, 10, 10, 10, 10, 10, 0,  //
    0, 0,  0,  0,  0,  0,  0,  0,
};

// Cost of the weak king's square, 0 on a1 and h8 and 60 on h1 and a8. It is written for a
// dark-squared bishop; kbnkScore mirrors the square for a light one.
const int32_t kbnCorner[64] = {
    0,  5,  10, 20, 30, 40, 50, 60,  //
    5,  5,  10, 20, 30, 40, 50, 50,  //
    10, 10, 10, 20, 30, 40, 40, 40,  //
    20, 20, 20, 20, 30, 30, 30, 30,  //
    30, 30, 30, 30, 20, 20, 20, 20,  //
    40, 40, 40, 30, 20, 10, 10, 10,  //
    50, 50, 50, 30, 20, 10, 5,  5,   //
    60, 50, 40, 30, 20, 10, 5,  0,
};

namespace {

constexpr Bitboard kFileA = 0x0101010101010101ull;
constexpr Bitboard kFileH = kFileA << 7;

bool isLoneMinor(int32_t material) { return material == kKnightValue || material == kBishopValue; }
bool isLoneMajor(int32_t material) { return material == kQueenValue || material == kRookValue; }

// A queen or rook against the bare king, from the strong side's view.
int32_t majorAgainstBareKing(const Position& pos, const EvalWork& work, int strong) {
    // The score grows as the bare king is pushed to the edge, worth up to 30, and as the kings
    // come closer, so the search sees progress before it sees the mate.
    int weakKing = pos.kingSquare[strong ^ 1];
    return work.material[strong] + 150 - centreTable[weakKing] - distance[pos.kingSquare[strong]][weakKing];
}

}  // namespace

int rookPawnPromotion(const Position& pos, int colour) {
    Bitboard pawns = pos.pieces[kBlackPawn + colour];
    // An empty set would pass the a-file test below, so it is turned away first.
    if (!pawns) return -1;
    if (!(pawns & ~kFileA)) return squareAt(0, promotionRank(colour));
    if (!(pawns & ~kFileH)) return squareAt(7, promotionRank(colour));
    return -1;
}

int32_t kbnkScore(const Position& pos, int strong) {
    const int weakKing = pos.kingSquare[strong ^ 1];
    // Both pieces must exist: an empty set gives 64, past the end of the tables.
    const int knight = std::countr_zero(pos.pieces[kBlackKnight + strong]);
    const int bishop = std::countr_zero(pos.pieces[kBlackBishop + strong]);
    // Flipping the file swaps the dark and light corners: with a light-squared bishop, a king on
    // h1 (7) reads entry 0 and costs nothing, while one on a1 reads entry 7 and costs 60.
    const int corner = isDarkSquare(bishop) ? weakKing : weakKing ^ 7;
    return 800 - 2 * distance[pos.kingSquare[strong]][weakKing] - distance[knight][weakKing] - kbnCorner[corner];
}

bool pawnlessEnding(const Position& pos, const PlyRecord& record, const EvalWork& work, int32_t& score) {
    const int mover = record.side, other = mover ^ 1;
    const int32_t own = work.material[mover], opp = work.material[other];
    const int32_t bishopAndKnight = kBishopValue + kKnightValue;
    if (isLoneMajor(own) && opp == 0) {
        score = majorAgainstBareKing(pos, work, mover);
    } else if (own == 0 && isLoneMajor(opp)) {
        score = -majorAgainstBareKing(pos, work, other);
    } else if (own == bishopAndKnight && (isLoneMinor(opp) || opp == 0)) {
        score = opp == 0 ? kbnkScore(pos, mover) : 0;
    } else if (opp == bishopAndKnight && (isLoneMinor(own) || own == 0)) {
        score = own == 0 ? -kbnkScore(pos, other) : 0;
    } else {
        return false;
    }
    return true;
}

bool wrongBishopRule(const Position& pos, const PlyRecord& record, const EvalWork& work, int32_t& score) {
    for (int side = 0; side < 2; ++side) {
        const int defender = side ^ 1;
        if (work.material[side] != 0 && work.material[side] != kBishopValue) continue;
        if (work.material[defender] != 0 || pos.pieces[kBlackPawn + defender]) continue;
        const int promotion = rookPawnPromotion(pos, side);
        // The test for -1 comes first because promotion then indexes the distance table.
        if (promotion < 0 || distance[pos.kingSquare[defender]][promotion] > 1) continue;
        const Bitboard bishops = pos.pieces[kBlackBishop + side];
        // A bishop of the promotion square's colour can cover it, so the rule does not hold. White
        // h-pawns promote on h8, a dark square, so only a light-squared bishop or none gets past
        // this line.
        if (bishops && isDarkSquare(std::countr_zero(bishops)) == isDarkSquare(promotion)) continue;
        score = record.side == side ? 50 : -50;
        return true;
    }
    return false;
}

void initEG(const BitbaseSettings& bitbases) {
    guiDebug("start of initEG");
    int64_t start = msClock();
    initRecognizers();
    loadBitbases(bitbases);
    loadKpkTable();
    guiDebug("end of initEG t=%lld", static_cast<long long>(msClock() - start));
}
