/*
 * Scores knights, bishops, rooks and queens for both colours into one shared EvalWork. Each public
 * term hands a per-colour function to forBothColours, which runs it for black and then white and
 * merges the attacks it collected into attackSet. The per-colour functions walk the piece
 * bitboards and add to the middlegame and endgame scores, the mobility sums and the pressure on
 * the enemy king. They read work.pawns and work.kingZone, so both must be filled in first.
 * evalSpace reads attackSet and phaseCount, so it has to come after these terms.
 */
#include <bit>
#include <cstdlib>

#include "board/attacks.h"
#include "eval/ranks.h"
#include "eval/tables.h"
#include "eval/terms.h"

namespace {

// The colour's seventh rank when a rook or queen there counts: against a king
// on the eighth or at least two pawns on the seventh; otherwise no square.
Bitboard seventhRankTargets(const Position& pos, int colour) {
    const int enemy = colour ^ 1;
    const Bitboard seventh = rankMask(rankIndex(colour, 7));
    // The eighth rank seen from this colour is the enemy king's home rank: index 7 for white, 0
    // for black.
    const bool counts = rankOf(pos.kingSquare[enemy]) == rankIndex(colour, 8) ||
                        std::popcount(pos.pieces[kBlackPawn + enemy] & seventh) >= 2;
    return counts ? seventh : 0;
}

// Outpost bonus of a knight or bishop; the endgame half only for knights.
// Written without branches: whether a piece stands on an outpost, is safe
// from pawns or supported by one changes from one evaluation to the next.
void addOutpost(EvalWork& work, int square, int colour, bool knight) {
    const int32_t o = outpostTable[colour][square];
    // A zero table entry means no outpost and keeps h at 0, so the sums below need no test. An
    // entry of 10 gives h = 6: a knight both safe and supported gains 12 in the middlegame and 6
    // in the endgame.
    const int32_t h = o ? o / 2 + 1 : 0;
    // Only squares the enemy pawns attack now count against safety, not those they could attack
    // after advancing.
    const int safe = !(work.pawns->side[colour ^ 1].pawnAttacks & squareBit(square));
    const int supported = (work.pawns->side[colour].pawnAttacks & squareBit(square)) != 0;
    work.midScore[colour] += (safe + supported) * h;
    if (knight) work.endScore[colour] += supported * h;
}

// Counts a piece whose attacks reach the enemy king zone, without a branch.
bool addZoneAttack(EvalWork& work, Bitboard attacks, int colour, int32_t weight) {
    const int enemy = colour ^ 1;
    const bool reaches = attacks & work.kingZone[enemy];
    // Weight and count are stored under the colour whose king is under pressure, not under the
    // attacker. A piece counts once, however many zone squares it hits.
    work.attackWeight[enemy] += reaches ? weight : 0;
    work.attackerCount[enemy] += reaches;
    return reaches;
}

void knightsOf(const Position& pos, EvalWork& work, int colour, Bitboard& attacksOut) {
    const int code = kBlackKnight + colour, enemy = colour ^ 1;
    const PawnSide& own = work.pawns->side[colour];
    const PawnSide& other = work.pawns->side[enemy];
    // Knights gain value with their own pawns: +9 with eight, 0 with five, -15 with none. rooksOf
    // uses the same term with the sign turned.
    const int32_t pawnTerm = 3 * pos.pieceCount[kBlackPawn + colour] - 15;
    // Mobility leaves out only empty squares that enemy pawns attack; an occupied square still
    // counts even when a pawn guards it.
    const Bitboard unsafeEmpty = pos.pieces[kEmptySquares] & other.pawnAttacks;
    const Bitboard reachTargets = outpostRegion[colour] & own.pawnAttacks & ~other.pawnAttacks;
    for (Bitboard set = pos.pieces[code]; set; set &= set - 1) {
        int s = std::countr_zero(set);
        Bitboard attacks = KnightAttacks[s];
        work.midScore[colour] += pawnTerm + pieceSquare[code][s];
        work.endScore[colour] += pawnTerm;
        work.mobilitySum[colour] += knightMobility[std::popcount(attacks & ~unsafeEmpty)];
        addOutpost(work, s, colour, true);
        // A flat 4, however many supported outpost squares that no enemy pawn attacks are within
        // reach.
        if (KnightReach2[s] & reachTargets) work.midScore[colour] += 4;
        // addZoneAttack must stay the left operand, because it also does the counting. A knight
        // that only reaches the zone through KnightReach2 adds the same weight but does not raise
        // attackerCount.
        if (!addZoneAttack(work, attacks, colour, 2) && (KnightReach2[s] & work.kingZone[enemy]))
            work.attackWeight[enemy] += 2;
        attacksOut |= attacks;
    }
}

void bishopsOf(const Position& pos, EvalWork& work, int colour, Bitboard& attacksOut) {
    const int code = kBlackBishop + colour;
    const Bitboard ownPawns = pos.pieces[kBlackPawn + colour], enemyPawns = pos.pieces[kBlackPawn + (colour ^ 1)];
    for (Bitboard set = pos.pieces[code]; set; set &= set - 1) {
        int s = std::countr_zero(set);
        Bitboard attacks = bishopAttacks(s, pos.pieces[kOccupied]);
        work.midScore[colour] += pieceSquare[code][s];
        Bitboard trapped = trappedBishopMask[colour][s], blocked = blockedBishopMask[colour][s];
        // The test for a non-empty mask is needed: with an empty mask the comparison would hold on
        // every square. A penalty applies only when pawns fill the whole mask.
        if (trapped && (enemyPawns & trapped) == trapped) work.trappedPenalty[colour] -= 125;
        if (blocked && (ownPawns & blocked) == blocked) work.trappedPenalty[colour] -= 15;
        work.mobilitySum[colour] += bishopMobility[std::popcount(attacks)];
        addOutpost(work, s, colour, false);
        addZoneAttack(work, attacks, colour, 2);
        // With several bishops the one on the highest square stays recorded; with none the field
        // is left untouched.
        work.bishopSquare[colour] = s;
        attacksOut |= attacks;
    }
    if (std::popcount(pos.pieces[code]) >= 2) {
        // The pair is worth less in the middlegame as centralPawns grows: 54 at 0, 50 at 4. The
        // endgame half is fixed.
        work.midScore[colour] += 54 - work.pawns->centralPawns;
        work.endScore[colour] += 50;
    }
}

// Open and half-open files, passers on the file, rooks shut in by their king.
int32_t rookFileTerm(const EvalWork& work, int square, int colour, Bitboard shutIn) {
    const PawnSide& own = work.pawns->side[colour];
    const unsigned file = 1u << fileOf(square), enemyFiles = work.pawns->side[colour ^ 1].pawnFiles;
    // Without an own pawn on the file the result is final: 20 if the enemy has none there either,
    // otherwise 10. The shut-in penalty therefore applies only behind an own pawn.
    if (!(own.pawnFiles & file)) return enemyFiles & file ? 10 : 20;
    // The parts add up: an own passed pawn on a file without enemy pawns gives 4 + 10 = 14, and a
    // rook shut in there ends at -1.
    int32_t term = 0;
    if (!(enemyFiles & file)) term += 4;
    if (own.passedFiles & file) term += 10;
    if (shutIn & squareBit(square)) term -= 15;
    return term;
}

void rooksOf(const Position& pos, EvalWork& work, int colour, Bitboard& attacksOut) {
    const int code = kBlackRook + colour, enemy = colour ^ 1;
    // Rooks gain as their own pawns disappear: -9 with eight pawns, 0 with five, +15 with none.
    const int32_t pawnTerm = 15 - 3 * pos.pieceCount[kBlackPawn + colour];
    const int enemyKingFile = fileOf(pos.kingSquare[enemy]);
    // Both masks depend on the kings and pawns but not on the rook, so they are looked up once
    // before the loop.
    const Bitboard shutIn = shutInRookMask[colour][pos.kingSquare[colour]];
    const Bitboard seventh = seventhRankTargets(pos, colour);
    for (Bitboard set = pos.pieces[code]; set; set &= set - 1) {
        int s = std::countr_zero(set);
        Bitboard attacks = rookAttacks(s, pos.pieces[kOccupied]);
        work.midScore[colour] += pawnTerm + pieceSquare[code][s];
        work.endScore[colour] += pawnTerm;
        work.mobilitySum[colour] += rookMobility[std::popcount(attacks)];
        // The extra 10 needs both an attack on the king zone and a rook on the enemy king's file
        // or one next to it.
        if (addZoneAttack(work, attacks, colour, 2) && std::abs(fileOf(s) - enemyKingFile) <= 1)
            work.midScore[colour] += 10;
        if (seventh & squareBit(s)) {
            work.midScore[colour] += 10;
            work.endScore[colour] += 30;
        }
        int32_t file = rookFileTerm(work, s, colour, shutIn);
        work.midScore[colour] += file;
        work.endScore[colour] += file;
        attacksOut |= attacks;
    }
    // Taken once per side, not per rook, and only while both sides have the same number of queens.
    if (pos.pieceCount[code] >= 2 && pos.pieceCount[kBlackQueen + colour] == pos.pieceCount[kBlackQueen + enemy]) {
        work.midScore[colour] -= 25;
        work.endScore[colour] -= 25;
    }
}

void queensOf(const Position& pos, EvalWork& work, int colour, Bitboard& attacksOut) {
    const int code = kBlackQueen + colour;
    // The seventh-rank test is skipped when there is no queen to use it.
    const Bitboard seventh = pos.pieces[code] ? seventhRankTargets(pos, colour) : 0;
    for (Bitboard set = pos.pieces[code]; set; set &= set - 1) {
        int s = std::countr_zero(set);
        Bitboard attacks = queenAttacks(s, pos.pieces[kOccupied]);
        work.midScore[colour] += pieceSquare[code][s];
        if (seventh & squareBit(s)) {
            work.midScore[colour] += 5;
            work.endScore[colour] += 20;
        }
        work.mobilitySum[colour] += queenMobility[std::popcount(attacks)];
        addZoneAttack(work, attacks, colour, 3);
        // evalSpace scales a side's centre attacks by the opponent's phaseCount, so each queen
        // here raises the value of the other side's space.
        work.phaseCount[colour] += 1;
        attacksOut |= attacks;
    }
}

// Runs one piece type for black, then white, and merges both colours' attacks.
void forBothColours(const Position& pos, EvalWork& work, void (*term)(const Position&, EvalWork&, int, Bitboard&)) {
    // The per-colour functions only OR into their set, so both must start empty.
    Bitboard attacks[2] = {0, 0};
    term(pos, work, kBlack, attacks[kBlack]);
    term(pos, work, kWhite, attacks[kWhite]);
    work.attackSet[kBlack] |= attacks[kBlack];
    work.attackSet[kWhite] |= attacks[kWhite];
}

}  // namespace

// The four terms can run in any order among themselves: they only add to or OR into the shared
// fields, and bishopSquare is written by the bishops alone.
void evalKnights(const Position& pos, const PlyRecord&, EvalWork& work) { forBothColours(pos, work, knightsOf); }
void evalBishops(const Position& pos, const PlyRecord&, EvalWork& work) { forBothColours(pos, work, bishopsOf); }
void evalRooks(const Position& pos, const PlyRecord&, EvalWork& work) { forBothColours(pos, work, rooksOf); }
void evalQueens(const Position& pos, const PlyRecord&, EvalWork& work) { forBothColours(pos, work, queensOf); }
