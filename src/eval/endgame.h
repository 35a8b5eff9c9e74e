#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/evalwork.h"

// Endgame knowledge that the driver applies itself, and the start-up of all
// endgame knowledge.

// centreTable[square]: 0 on the edge up to 30 in the centre.
extern const int32_t centreTable[64];

// kbnCorner[square]: low in the dark corners a1 and h8.
extern const int32_t kbnCorner[64];

// a1 is dark.
constexpr bool isDarkSquare(int square) { return ((fileOf(square) + rankOf(square)) & 1) == 0; }

// Promotion square of the colour's pawns when all of them stand on the a-file
// or all on the h-file, else -1.
int rookPawnPromotion(const Position& pos, int colour);

// King, bishop and knight against bare king, from the strong side's view.
int32_t kbnkScore(const Position& pos, int strong);

// Pawnless endings with their own score: king and queen or rook against bare
// king, king, bishop and knight against bare king or a lone minor. Returns
// true with the side to move's score when one applies.
bool pawnlessEnding(const Position& pos, const PlyRecord& record, const EvalWork& work, int32_t& score);

// Rook pawns whose promotion square the bishop (if any) cannot cover, with
// the bare defending king next to it: +50 for the pawns' side. Returns true
// with the side to move's score when it applies.
bool wrongBishopRule(const Position& pos, const PlyRecord& record, const EvalWork& work, int32_t& score);

struct BitbaseSettings;

// Prepares all endgame knowledge: recognizers, bitbases, the KPK table.
void initEG(const BitbaseSettings& bitbases);
