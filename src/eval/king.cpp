/*
 * Judges how each king is placed and sheltered, writing into the shared EvalWork. The zones must
 * be set first, since zone control is counted inside them against the attack sets. evalKings puts
 * the pawn shelter into kingSafety, and evalKingSafety, which has to follow it, subtracts the
 * enemy attack and adds the sum to midScore.
 */
#include <algorithm>
#include <bit>

#include "board/attacks.h"
#include "eval/ranks.h"
#include "eval/tables.h"
#include "eval/terms.h"

namespace {

constexpr int kKingFileClass[8] = {0, 0, 0, 1, 1, 1, 2, 2};
// Low enough to lose against any real shelter value, so a king without a usable castling side
// keeps its own score.
constexpr int32_t kNoCastling = -999;

// The square lies on the colour's first or second rank.
constexpr bool onHomeRanks(int colour, int square) { return relativeRank(colour, square) <= 1; }

// 7 for each occupied square among `count` squares next to the king in the
// step's direction; they lie on the king's rank, the king being on the d, e or f file.
int32_t castlingCost(const Position& pos, int king, int step, int count) {
    // For a king on e1 (4), step -1 and count 3 give 7 << 1, the squares b1, c1 and d1; two pieces
    // there cost 14.
    const Bitboard squares = (squareBit(count) - 1) << (step > 0 ? king + 1 : king - count);
    return 7 * std::popcount(pos.pieces[kOccupied] & squares);
}

// The better of the shelters the king could still reach by castling; a king
// in the centre (files d to f) is judged by it.
int32_t centralKingShelter(const Position& pos, const PlyRecord& record, int colour, const EvalWork& work,
                           int32_t v) {
    const int king = pos.kingSquare[colour];
    const Bitboard enemyAttacks = work.attackSet[colour ^ 1];
    const int16_t* shelter = work.pawns->side[colour].shelter;
    const int kingSide = colour == kWhite ? kWhiteKingSide : kBlackKingSide;
    const int queenSide = colour == kWhite ? kWhiteQueenSide : kBlackQueenSide;
    int32_t kv = kNoCastling;
    if (record.castleRights & kingSide) {
        if (enemyAttacks & squareBit(king + 1)) {
            v -= 25;
        } else {
            kv = shelter[6];
        }
        // Doubled, so a bishop and a knight still at home cost 28 here, while three pieces on the
        // queen side cost 21.
        kv -= 2 * castlingCost(pos, king, 1, 2);
    }
    if (record.castleRights & queenSide) {
        if (!(enemyAttacks & squareBit(king - 1)))
            kv = std::max(kv, shelter[1] - castlingCost(pos, king, -1, 3));
        else
            v -= 10;
    }
    // Only a better castled shelter counts, and only halfway: v = -60 and kv = -20 give -40.
    return v < kv ? (v + kv) / 2 : v;
}

}  // namespace

void setKingZones(const Position& pos, EvalWork& work) {
    for (int c = 0; c < 2; ++c) {
        Bitboard zone = KingZone[pos.kingSquare[c]];
        // Facing a queen, the zone also takes in own pawns one rank ahead of it.
        if (pos.pieces[kBlackQueen + (c ^ 1)]) {
            Bitboard ahead = c == kWhite ? zone << 8 : zone >> 8;
            zone |= ahead & pos.pieces[kBlackPawn + c];
        }
        work.kingZone[c] = zone;
    }
}

void evalKingZoneControl(const Position& pos, const PlyRecord&, EvalWork& work) {
    for (int c = 0; c < 2; ++c) {
        int e = c ^ 1;
        Bitboard control = work.kingZone[c] & (pos.pieces[colourSet(e)] | work.attackSet[e]) & ~work.attackSet[c];
        // Five such squares add 2 to the attacker count; a single one adds nothing.
        work.attackerCount[c] += std::popcount(control) / 2;
    }
}

int32_t kingShelter(const Position& pos, const PlyRecord& record, int colour, const EvalWork& work) {
    const int king = pos.kingSquare[colour];
    int32_t v = work.pawns->side[colour].shelter[fileOf(king)];
    if (!onHomeRanks(colour, king)) v -= 50;
    switch (kKingFileClass[fileOf(king)]) {
        case 1:
            v = centralKingShelter(pos, record, colour, work, v);
            break;
        case 2: {
            int bishop = colour == kWhite ? G2 : G7, pawn = colour == kWhite ? G3 : G6;
            if ((pos.pieces[kBlackBishop + colour] & squareBit(bishop)) &&
                (pos.pieces[kBlackPawn + colour] & squareBit(pawn)))
                v += 7;
            break;
        }
        default:
            break;
    }
    return v;
}

void evalKings(const Position& pos, const PlyRecord& record, EvalWork& work) {
    Bitboard safe[2];
    for (int c = 0; c < 2; ++c) {
        const int king = pos.kingSquare[c];
        work.midScore[c] += pieceSquare[kBlackKing + c][king];
        if (work.kingSafetyActive[c]) work.kingSafety[c] += kingShelter(pos, record, c, work);
        work.endScore[c] += kingEndgame[relativeSquare[c][king]];
        // Both safe sets are taken before either joins attackSet; otherwise black's king squares
        // would count as attacks against white's king and the result would depend on the colour
        // order.
        safe[c] = KingAttacks[king] & ~work.attackSet[c ^ 1];
        work.endScore[c] += 2 * std::popcount(safe[c]);
    }
    work.attackSet[kBlack] |= safe[kBlack];
    work.attackSet[kWhite] |= safe[kWhite];
}

void evalKingSafety(const Position&, const PlyRecord&, EvalWork& work) {
    for (int c = 0; c < 2; ++c) {
        if (!work.kingSafetyActive[c]) continue;
        // The cap keeps the table index at 15 or below; a scale of 64 would subtract the full
        // attackWeight.
        int32_t scale = kingAttackScale[std::min(work.attackerCount[c], 15)];
        work.kingSafety[c] -= work.attackWeight[c] * scale / 64;
        work.midScore[c] += work.kingSafety[c];
    }
}
