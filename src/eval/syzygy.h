#pragma once

#include <cstdint>

#include "board/position.h"

// The Syzygy endgame tables, probed through Debian's Fathom library
// (libfathom). The library keeps the loaded tables in state of its own:
// shared by every worker, loaded and released only between searches by the
// engine thread. The WDL probe may run on every search thread at once; the
// root ranking reads the DTZ tables and runs on the engine thread alone.

// A table's verdict from the side to move's view, in the library's order: a
// cursed win is a win the 50-move rule turns into a draw, a blessed loss the
// loss it saves.
enum class TableWdl : int32_t { kLoss = 0, kBlessedLoss = 1, kDraw = 2, kCursedWin = 3, kWin = 4 };

// What a load found: the table files in use of each kind, and the men of the
// largest table (0: none).
struct SyzygyFiles {
    int32_t wdl;
    int32_t dtz;
    int32_t largest;
};

// Releases the tables loaded before, then loads those of `paths`, folders
// separated by ':' (the first folder holding a file wins). "" loads none.
// A line tells the GUI what was found, and names each folder that cannot be
// read. The paths of the tables in use are not loaded again: the line says
// what they hold.
SyzygyFiles loadSyzygy(const char* paths);

// Removes the folder of links to the accepted files that a load made when
// it refused some (in the temporary folder); at the process's end, which
// runs no exit handlers. A load in progress is waited for.
void removeSyzygyLinks();

// Men of the largest loaded table; 0 when none is loaded.
int syzygyLargest();

// The WDL verdict of the position whose ply record is `record`, as if its
// move counter were 0; false when the tables do not hold it (too many men,
// castling rights, no table of its material, a failed read).
bool probeSyzygyWdl(const Position& pos, const PlyRecord& record, TableWdl& wdl);

// A verdict of the DTZ tables: the verdict with the 50-move rule, the
// distance to zeroing (plies to a capture or pawn move, 0 for a draw), and
// the move it is of (tableMoveKey; 0 for the position itself).
struct DtzVerdict {
    uint16_t key;
    TableWdl wdl;
    int32_t dtz;
};

// Room for the verdicts of a position and each of its moves.
constexpr int kMaxDtzVerdicts = 194;

// The DTZ tables' verdicts of the position, as if its move counter were 0,
// and of each of its moves, the position's first; their number, 0 when the
// tables do not hold it. Not thread safe: the engine thread or a child
// process only.
int probeSyzygyDtz(const Position& pos, const PlyRecord& record, DtzVerdict verdicts[kMaxDtzVerdicts]);

// Loads the library's tables from `paths` as they are, unchecked: for the
// loader once they passed, and for the check's child process.
bool initSyzygyLibrary(const char* paths);

// Most root moves the ranking lists: the library's bound on legal moves.
constexpr int kMaxRankedMoves = 193;

// RankedMove: one root move as the ranking sees it.
//   key     from square, to square and promotion (tableMoveKey)
//   rank    higher is better; moves of equal rank are equally good for the
//           50-move rule's sake
//   wdl     the verdict the move leads to, from the root's side to move
struct RankedMove {
    uint16_t key;
    int32_t rank;
    TableWdl wdl;
};

// SyzygyRanking: the root moves ranked by the DTZ tables (or by the WDL
// tables alone where a DTZ table is missing: `byDtz` false).
struct SyzygyRanking {
    int32_t count;
    bool byDtz;
    RankedMove moves[kMaxRankedMoves];
};

// The key a ranked move carries: from | to << 6 | promotion << 12, with
// promotion 0 for none and 1 queen ... 4 knight.
uint16_t tableMoveKey(Move move);

// Ranks the root moves of the position at `root`, its move counter, 50-move
// rule (`rule50`) and whether a position repeated since the last capture or
// pawn move (`repeated`) taken into account. False when the tables do not
// hold the root. The engine thread only.
bool rankSyzygyRoot(const Position& pos, const PlyRecord& root, bool rule50, bool repeated, SyzygyRanking& ranking);
