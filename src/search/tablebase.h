#pragma once

#include <cstdint>

#include "search/worker.h"

// The Syzygy tables in the search: the root's moves ranked by the DTZ tables,
// and WDL probes at the nodes a capture or a pawn move leads to.

// A won table position found at ply p scores kTableWinScore - p, a lost one
// p - kTableWinScore: beyond every evaluation and Gaviota score, below every mate.
constexpr int32_t kTableWinScore = 25000;

// Sets the worker's tables record for a search from the settings and ranks
// the root moves when the tables hold the root. The main worker, on the
// engine thread, before the first iteration.
void prepareTablebases(SearchWorker& worker, const SyzygySettings& settings);

// Of the first `count` root moves, keeps those the tables rank best, in their
// order (all of them when the root is not ranked), and takes their verdict
// for the root's; returns how many stay.
int keepBestRankedMoves(SearchWorker& worker, int count);

// The node's score from the tables when it may be probed and they hold it:
// at a remaining depth of at least the probe depth, right after a capture or
// a pawn move or at a child of the root. `ply` is the node's.
bool probeTablebaseNode(SearchWorker& worker, const PlyRecord* record, int ply, int32_t* score);

// The score a root line shows: the root's verdict when the tables rank the
// root, unless the search has found a mate.
int32_t shownRootScore(const SearchWorker& worker, int32_t score);
