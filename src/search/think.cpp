#include "search/think.h"

RootMoveList rootMoves;
MoveEntry prevPV[kPrevPvSize];
