#include <bit>
#include <cstdlib>
#include <initializer_list>

#include "board/attacks.h"
#include "eval/ranks.h"
#include "eval/tables.h"
#include "eval/terms.h"

namespace {

// A rook or queen on the seventh rank against a king on the eighth or at
// least two pawns on the seventh.
bool onSeventh(const Position& pos, int square, int colour) {
    int enemy = colour ^ 1;
    const int seventh = rankIndex(colour, 7);
    if (rankOf(square) != seventh) return false;
    return rankOf(pos.kingSquare[enemy]) == rankIndex(colour, 8) ||
           std::popcount(pos.pieces[kBlackPawn + enemy] & rankMask(seventh)) >= 2;
}

// What one colour's pieces of one type add: summed here and added to the
// EvalWork once, so that the sums stay in registers through the loop (the
// rarer king-zone attacks go to the EvalWork directly).
//   mid, end   middlegame and endgame points
//   mobility   mobility table values
//   attacks    squares the pieces attack
struct PieceTerms {
    int32_t mid = 0;
    int32_t end = 0;
    int32_t mobility = 0;
    Bitboard attacks = 0;
};

// Outpost bonus of a knight or bishop; the endgame half only for knights.
void addOutpost(const EvalWork& work, PieceTerms& terms, int square, int colour, bool knight) {
    int32_t o = outpostTable[colour][square];
    if (!o) return;
    int32_t h = o / 2 + 1;
    if (!(work.pawns->side[colour ^ 1].pawnAttacks & squareBit(square))) terms.mid += h;
    if (work.pawns->side[colour].pawnAttacks & squareBit(square)) {
        terms.mid += h;
        if (knight) terms.end += h;
    }
}

// Counts a piece whose attacks reach the enemy king zone.
bool addZoneAttack(EvalWork& work, Bitboard attacks, int colour, int32_t weight) {
    const int enemy = colour ^ 1;
    if (!(attacks & work.kingZone[enemy])) return false;
    work.attackWeight[enemy] += weight;
    work.attackerCount[enemy] += 1;
    return true;
}

PieceTerms knightsOf(const Position& pos, EvalWork& work, int colour) {
    const int code = kBlackKnight + colour, enemy = colour ^ 1;
    const PawnSide& own = work.pawns->side[colour];
    const PawnSide& other = work.pawns->side[enemy];
    const int32_t pawnTerm = 3 * pos.pieceCount[kBlackPawn + colour] - 15;
    const Bitboard unsafeEmpty = pos.pieces[kEmptySquares] & other.pawnAttacks;
    const Bitboard reachTargets = outpostRegion[colour] & own.pawnAttacks & ~other.pawnAttacks;
    PieceTerms terms;
    for (Bitboard set = pos.pieces[code]; set; set &= set - 1) {
        int s = std::countr_zero(set);
        Bitboard attacks = KnightAttacks[s];
        terms.mid += pawnTerm + pieceSquare[code][s];
        terms.end += pawnTerm;
        terms.mobility += knightMobility[std::popcount(attacks & ~unsafeEmpty)];
        addOutpost(work, terms, s, colour, true);
        if (KnightReach2[s] & reachTargets) terms.mid += 4;
        if (!addZoneAttack(work, attacks, colour, 2) && (KnightReach2[s] & work.kingZone[enemy]))
            work.attackWeight[enemy] += 2;
        terms.attacks |= attacks;
    }
    return terms;
}

PieceTerms bishopsOf(const Position& pos, EvalWork& work, int colour) {
    const int code = kBlackBishop + colour;
    const Bitboard ownPawns = pos.pieces[kBlackPawn + colour], enemyPawns = pos.pieces[kBlackPawn + (colour ^ 1)];
    PieceTerms terms;
    for (Bitboard set = pos.pieces[code]; set; set &= set - 1) {
        int s = std::countr_zero(set);
        Bitboard attacks = bishopAttacks(s, pos.pieces[kOccupied]);
        terms.mid += pieceSquare[code][s];
        Bitboard trapped = trappedBishopMask[colour][s], blocked = blockedBishopMask[colour][s];
        if (trapped && (enemyPawns & trapped) == trapped) work.trappedPenalty[colour] -= 125;
        if (blocked && (ownPawns & blocked) == blocked) work.trappedPenalty[colour] -= 15;
        terms.mobility += bishopMobility[std::popcount(attacks)];
        addOutpost(work, terms, s, colour, false);
        addZoneAttack(work, attacks, colour, 2);
        work.bishopSquare[colour] = s;
        terms.attacks |= attacks;
    }
    if (std::popcount(pos.pieces[code]) >= 2) {
        terms.mid += 54 - work.pawns->centralPawns;
        terms.end += 50;
    }
    return terms;
}

// Open and half-open files, passers on the file, rooks shut in by their king.
int32_t rookFileTerm(const EvalWork& work, int square, int colour, Bitboard shutIn) {
    const int enemy = colour ^ 1, f = fileOf(square);
    const PawnSide& own = work.pawns->side[colour];
    if (!own.pawnFiles[f]) return work.pawns->side[enemy].pawnFiles[f] ? 10 : 20;
    int32_t term = 0;
    if (!work.pawns->side[enemy].pawnFiles[f]) term += 4;
    if (own.passed & fileMask[f]) term += 10;
    if (shutIn & squareBit(square)) term -= 15;
    return term;
}

PieceTerms rooksOf(const Position& pos, EvalWork& work, int colour) {
    const int code = kBlackRook + colour, enemy = colour ^ 1;
    const int32_t pawnTerm = 15 - 3 * pos.pieceCount[kBlackPawn + colour];
    const int enemyKingFile = fileOf(pos.kingSquare[enemy]);
    const Bitboard shutIn = shutInRookMask[colour][pos.kingSquare[colour]];
    PieceTerms terms;
    for (Bitboard set = pos.pieces[code]; set; set &= set - 1) {
        int s = std::countr_zero(set);
        Bitboard attacks = rookAttacks(s, pos.pieces[kOccupied]);
        terms.mid += pawnTerm + pieceSquare[code][s];
        terms.end += pawnTerm;
        terms.mobility += rookMobility[std::popcount(attacks)];
        if (addZoneAttack(work, attacks, colour, 2) && std::abs(fileOf(s) - enemyKingFile) <= 1)
            terms.mid += 10;
        if (onSeventh(pos, s, colour)) {
            terms.mid += 10;
            terms.end += 30;
        }
        int32_t file = rookFileTerm(work, s, colour, shutIn);
        terms.mid += file;
        terms.end += file;
        terms.attacks |= attacks;
    }
    if (pos.pieceCount[kBlackQueen + colour] == pos.pieceCount[kBlackQueen + enemy] &&
        pos.pieceCount[code] >= 2) {
        terms.mid -= 25;
        terms.end -= 25;
    }
    return terms;
}

PieceTerms queensOf(const Position& pos, EvalWork& work, int colour) {
    const int code = kBlackQueen + colour;
    PieceTerms terms;
    for (Bitboard set = pos.pieces[code]; set; set &= set - 1) {
        int s = std::countr_zero(set);
        Bitboard attacks = queenAttacks(s, pos.pieces[kOccupied]);
        terms.mid += pieceSquare[code][s];
        if (onSeventh(pos, s, colour)) {
            terms.mid += 5;
            terms.end += 20;
        }
        terms.mobility += queenMobility[std::popcount(attacks)];
        addZoneAttack(work, attacks, colour, 3);
        terms.attacks |= attacks;
    }
    work.phaseCount[colour] += pos.pieceCount[code];
    return terms;
}

// Runs one piece type for black, then white, and adds each colour's sums.
void forBothColours(const Position& pos, EvalWork& work, PieceTerms (*term)(const Position&, EvalWork&, int)) {
    for (int c : {kBlack, kWhite}) {
        const PieceTerms terms = term(pos, work, c);
        work.midScore[c] += terms.mid;
        work.endScore[c] += terms.end;
        work.mobilitySum[c] += terms.mobility;
        work.attackSet[c] |= terms.attacks;
    }
}

}  // namespace

void evalKnights(const Position& pos, const PlyRecord&, EvalWork& work) { forBothColours(pos, work, knightsOf); }
void evalBishops(const Position& pos, const PlyRecord&, EvalWork& work) { forBothColours(pos, work, bishopsOf); }
void evalRooks(const Position& pos, const PlyRecord&, EvalWork& work) { forBothColours(pos, work, rooksOf); }
void evalQueens(const Position& pos, const PlyRecord&, EvalWork& work) { forBothColours(pos, work, queensOf); }
