#pragma once

// The endgame bitbase probing kit: a loader that takes a directory, a cache
// size and a load mode, and a probe of nine integers. Behind it sit the
// Gaviota tablebases (Debian's libgaviotatb), whose distance to mate is turned
// into a score on the evaluation's scale.
//
// Piece numbers of the probe: white queen 2, rook 3, bishop 4, knight 5,
// pawn 6; black queen 8, rook 9, bishop 10, knight 11, pawn 12; 0 for a pair
// not used. Squares a1 = 0 ... h8 = 63. Player 0 is white to move, 1 black.
//
// Scores, from the side to move's view: 0 for a draw; a win in n plies is
// kEgbbWinScore - n, a loss in n plies its negation (the side to move already
// mated scores -kEgbbWinScore). kEgbbNotFound when the position is not in the
// loaded tables or is not a position the tables can hold.

constexpr int kEgbbNotFound = 99999;
constexpr int kEgbbWinScore = 20000;
constexpr int kEgbbLongestWin = 1000;  // plies of the longest distance a score tells; longer ones count as this

// Releases any tables loaded before, then loads the Gaviota tables found in
// `path` with a cache of `cacheSize` bytes. The files there decide the
// compression scheme. Only load mode 0 exists. Before the first probe a
// child process checks every table there (eval/table_check.h). Returns the
// number of table files in use (0 when the directory cannot be read, holds
// none or holds a table that fails the check; a debug line says why).
int load_egbb_5men(const char* path, int cacheSize, int loadMode);

// Releases the loaded tables and their cache; later probes find nothing.
void unload_egbb();

// Score of the position on the scale above, or kEgbbNotFound. Allocates
// nothing; safe to call at every node.
int probe_egbb_5men(int player, int whiteKing, int blackKing, int piece1, int square1, int piece2, int square2,
                    int piece3, int square3);
