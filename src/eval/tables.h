#pragma once

#include <cstdint>

#include "board/position.h"

// Constant tables of the static evaluation. Shared: built once by
// initEvalTables at start-up and read-only afterwards, for every search worker. Tables written "by relative square" are laid out from
// black's side: relative rank 0 is the enemy's back rank, 7 the own back rank;
// white reads them through relativeSquare (the rank mirrored).

// relativeSquare[colour][square]: black s, white s ^ 56.
extern uint8_t relativeSquare[2][64];

// pieceSquare[piece code][square]: middlegame piece-square values.
extern int32_t pieceSquare[12][64];

// kingEndgame[relative square]: endgame centralisation of the king.
extern int32_t kingEndgame[64];

// Mobility by the number of counted squares, in sixteenths of a centipawn.
extern int32_t knightMobility[9];
extern int32_t bishopMobility[15];
extern int32_t rookMobility[15];
extern int32_t queenMobility[29];

// passedRank[colour][rank index]: the passed-pawn value by rank.
extern int32_t passedRank[2][8];

// passerKingWeight[colour][rank index]: weight of the king distances to a passer's path.
extern int32_t passerKingWeight[2][8];

// distance[a][b]: the larger of the file and the rank difference.
extern uint8_t distance[64][64];

// outpostTable[colour][square]: outpost value for knights and bishops.
extern int32_t outpostTable[2][64];

// outpostRegion[colour]: black c2-f5, white c4-f7 (also the pawns' centre region).
extern Bitboard outpostRegion[2];

// [colour][bishop square]: enemy pawns that trap a bishop there, own pawns that block it.
extern Bitboard trappedBishopMask[2][64];
extern Bitboard blockedBishopMask[2][64];

// shutInRookMask[colour][king square]: own rook squares the king shuts in, the
// back rank's a and b files with the king on b or c, g and h with it on f or g.
extern Bitboard shutInRookMask[2][64];

// kingAttackScale[attacker count], 0 ... 15.
extern int32_t kingAttackScale[16];

// Phase weights by a phaseCount value (they add up to 8).
extern const int32_t midPhaseWeight[24];
extern const int32_t endPhaseWeight[24];

// Builds every table above; once at start-up, before the first evaluation.
void initEvalTables();

inline Bitboard squareBit(int square) { return Bitboard(1) << square; }
