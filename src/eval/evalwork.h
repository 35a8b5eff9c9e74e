#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/pawns.h"

// EvalWork: the working record of one evaluation, reset by every call; each
// array is indexed by colour (0 black, 1 white).
//
//   phaseCount        1 + queens + rooks + bishops + knights; the queen term
//                     counts each queen once more
//   material          non-pawn material (queen 975, rook 500, bishop 325, knight 324)
//   midScore          middlegame score
//   endScore          endgame score
//   mobilitySum       mobility table values, 16 per centipawn
//   trappedPenalty    trapped and blocked bishops, not phased
//   attackSet         squares attacked: pawns first, each piece type added in
//                     turn, the king's safe squares last
//   kingZone          squares around this colour's king that enemy attacks count against
//   attackWeight      weight of the enemy attack on this colour's king
//   attackerCount     enemy pieces reaching the king zone, plus half the zone
//                     squares the enemy controls
//   kingSafety        this colour's king-safety value (added to its midScore)
//   kingSafetyActive  the enemy has a queen and a phaseCount (queens once) of 3 or more
//   materialScale     scale (256 = 1) of the final difference when this colour
//                     is ahead; only ever lowered
//   tempoBonus        the side to move's tempo (less in the drawish equal-material endings)
//   bishopSquare      the last bishop square of each colour
//   pawns             the pawn entry of this evaluation
struct EvalWork {
    int32_t phaseCount[2];
    int32_t material[2];
    int32_t midScore[2];
    int32_t endScore[2];
    int32_t mobilitySum[2];
    int32_t trappedPenalty[2];
    Bitboard attackSet[2];
    Bitboard kingZone[2];
    int32_t attackWeight[2];
    int32_t attackerCount[2];
    int32_t kingSafety[2];
    bool kingSafetyActive[2];
    int32_t materialScale[2];
    int32_t tempoBonus;
    int32_t bishopSquare[2];
    const PawnHashEntry* pawns;
};
