#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/evalwork.h"

// The terms of a full evaluation that depend on pieces and kings, in the
// order the driver runs them. Each adds to the EvalWork of the evaluation.

// King zones of both colours (before the pieces).
void setKingZones(const Position& pos, EvalWork& work);

void evalCandidateDistances(const Position& pos, const PlyRecord& record, EvalWork& work);
void evalKnights(const Position& pos, const PlyRecord& record, EvalWork& work);
void evalBishops(const Position& pos, const PlyRecord& record, EvalWork& work);
void evalRooks(const Position& pos, const PlyRecord& record, EvalWork& work);
void evalQueens(const Position& pos, const PlyRecord& record, EvalWork& work);
void evalKingZoneControl(const Position& pos, const PlyRecord& record, EvalWork& work);
void evalKings(const Position& pos, const PlyRecord& record, EvalWork& work);
void evalPassedPawns(const Position& pos, const PlyRecord& record, EvalWork& work);
void evalBlockedCentre(const Position& pos, const PlyRecord& record, EvalWork& work);
void evalSpace(const Position& pos, const PlyRecord& record, EvalWork& work);
void evalKingSafety(const Position& pos, const PlyRecord& record, EvalWork& work);

// Shelter of the colour's king: a penalty, 0 or a small bonus. Reads the
// enemy's attackSet as it stands before the kings' safe squares are added.
int32_t kingShelter(const Position& pos, const PlyRecord& record, int colour, const EvalWork& work);
