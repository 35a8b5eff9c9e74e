#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/root_line.h"

struct MainSearch;
struct SearchWorker;

// Playing at a chosen level. A limited search runs on the main worker alone,
// stops after a number of nodes that grows with the level, searches the best
// few root moves with full windows and then plays one of them, drawn at
// random with weights that fall with the move's loss against the best, more
// steeply the stronger the level. The move is then held back until a share
// of the time a full search would have taken has passed.

// StrengthSettings: the level the engine plays at, from the engine layer.
//   limited      play at the level ("UCI_LimitStrength"); off: full strength
//   elo          the level ("UCI_Elo")
//   inAnalysis   the level holds in an analysis too (UCI), not in play alone (xboard)
struct StrengthSettings {
    bool limited;
    int32_t elo;
    bool inAnalysis;
};

// Root lines a limited search keeps to choose from.
constexpr int kStrengthLines = 4;

// StrengthWork: what the weakening writes, in the main worker's own record.
//   nodeBudget    nodes the running pass may search (0: not limited)
//   temperature   centipawns of loss that divide a line's weight by e
//   choices, choiceCount   the lines of the last complete iteration, best first
//   choiceDepth   the depth of that iteration
//   random        state of the move choice's random numbers; seeded once by the engine layer
struct StrengthWork {
    uint64_t nodeBudget;
    int32_t temperature;
    RootLine choices[kStrengthLines];
    int32_t choiceCount;
    int32_t choiceDepth;
    uint64_t random;
};

// Whether the search about to run (or running) plays at a level: when the
// level is on, every search but an analysis the level does not hold in.
bool strengthApplies(const MainSearch& main);

// Pass set-up, after the first poll is set: the node budget and temperature
// of the level, no choices yet.
void beginStrengthPass(SearchWorker& worker);

// Root lines an iteration searches with full windows: the GUI's `wanted`,
// or more in a limited search.
int strengthLineCount(const SearchWorker& worker, int wanted);

// The running pass plays at a level (the main worker, with the level on).
bool strengthLimited(const SearchWorker& worker);

// The limited search has used its nodes.
bool strengthBudgetSpent(const SearchWorker& worker);

// After a complete iteration of `found` lines (worker.lines): keeps them to choose from.
void keepStrengthChoices(SearchWorker& worker, int found);

// After the iterations of a limited search: the index of the line chosen
// for the level among the kept choices, 0 for the best line (also when the
// search was not limited or kept no choice).
int drawStrengthChoice(SearchWorker& worker);

// The time (msClock) before which a limited playing search holds its move,
// or 0 when it need not wait: a search bounded by depth, nodes or mate, or
// no longer thinking on its clock.
int64_t strengthPaceDeadline(const SearchWorker& worker);

