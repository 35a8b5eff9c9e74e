#include "search/strength.h"

#include <cmath>

#include "base/options.h"
#include "base/random.h"
#include "search/report.h"
#include "search/timeman.h"
#include "search/worker.h"

namespace {

// LevelRow: one calibration point: at `elo`, the nodes of a move and the
// temperature (centipawns) of the choice among the best lines. Levels in
// between take the nodes geometrically and the temperature linearly.
struct LevelRow {
    int32_t elo;
    double nodes;
    double temperature;
};

// Measured against stockfish at the same UCI_Elo at 10 s + 0.1 s (bench/levels).
constexpr LevelRow kLevels[] = {
    {kWeakestElo, 100, 100},
    {1400, 3000, 32},
    {1700, 10000, 14},
    {2000, 250000, 0},
    {kStrongestElo, 4000000, 0},
};
constexpr int kLevelCount = int(sizeof kLevels / sizeof kLevels[0]);

constexpr double kMarginTemperatures = 3.0;  // a line more than this many temperatures below the best is never played
constexpr int32_t kPaceShareNumerator = 1;    // a limited move is held until this share of the soft budget ...
constexpr int32_t kPaceShareDenominator = 2;  // ... has passed since the search began

struct Level {
    uint64_t nodes;
    int32_t temperature;
};

Level levelAt(int32_t elo) {
    if (elo <= kLevels[0].elo) return {uint64_t(kLevels[0].nodes), int32_t(kLevels[0].temperature)};
    for (int i = 1; i < kLevelCount; i++) {
        const LevelRow& low = kLevels[i - 1];
        const LevelRow& high = kLevels[i];
        if (elo > high.elo) continue;
        double t = double(elo - low.elo) / double(high.elo - low.elo);
        double nodes = low.nodes * std::pow(high.nodes / low.nodes, t);
        double temperature = low.temperature + (high.temperature - low.temperature) * t;
        return {uint64_t(nodes), int32_t(std::lround(temperature))};
    }
    const LevelRow& top = kLevels[kLevelCount - 1];
    return {uint64_t(top.nodes), int32_t(top.temperature)};
}

// The index of the choice to play: each line within the margin of the best
// weighs exp(-loss / temperature).
int drawChoice(StrengthWork& work) {
    const int32_t best = work.choices[0].score;
    double weights[kStrengthLines];
    double total = 0;
    for (int i = 0; i < work.choiceCount; i++) {
        double loss = double(best - work.choices[i].score);
        bool playable = loss <= kMarginTemperatures * work.temperature;
        weights[i] = playable ? std::exp(-loss / work.temperature) : 0.0;
        total += weights[i];
    }
    double pick = unitRandom(work.random) * total;
    for (int i = 0; i < work.choiceCount; i++) {
        if (pick < weights[i]) return i;
        pick -= weights[i];
    }
    return 0;
}

}  // namespace

bool strengthApplies(const MainSearch& main) {
    const SearchSettings& settings = *main.settings;
    return settings.strength.limited && (settings.mode != kAnalysing || settings.strength.inAnalysis);
}

void beginStrengthPass(SearchWorker& worker) {
    if (!worker.main) return;
    StrengthWork& work = worker.main->strength;
    work.choiceCount = 0;
    work.nodeBudget = 0;
    work.temperature = 0;
    if (!strengthApplies(*worker.main)) return;
    Level level = levelAt(worker.main->settings->strength.elo);
    work.nodeBudget = level.nodes;
    work.temperature = level.temperature;
    // A budget below the first look at the clock brings that look forward.
    if (work.nodeBudget < worker.nextPoll) worker.nextPoll = work.nodeBudget;
}

bool strengthLimited(const SearchWorker& worker) { return worker.main && worker.main->strength.nodeBudget != 0; }

int strengthLineCount(const SearchWorker& worker, int wanted) {
    if (!strengthLimited(worker) || worker.main->strength.temperature == 0) return wanted;
    return wanted > kStrengthLines ? wanted : kStrengthLines;
}

bool strengthBudgetSpent(const SearchWorker& worker) {
    return strengthLimited(worker) && worker.nodeCount >= worker.main->strength.nodeBudget;
}

void keepStrengthChoices(SearchWorker& worker, int found) {
    if (!strengthLimited(worker)) return;
    StrengthWork& work = worker.main->strength;
    work.choiceCount = found < kStrengthLines ? found : kStrengthLines;
    work.choiceDepth = worker.iterDepth;
    for (int i = 0; i < work.choiceCount; i++) work.choices[i] = worker.main->lines[i];
}

int drawStrengthChoice(SearchWorker& worker) {
    if (!strengthLimited(worker)) return 0;
    StrengthWork& work = worker.main->strength;
    if (work.choiceCount < 2 || work.temperature <= 0) return 0;
    // A mate the search has found is played; when every line is mated, the longest defence is.
    if (isUciMateScore(work.choices[0].score)) return 0;
    return drawChoice(work);
}

int64_t strengthPaceDeadline(const SearchWorker& worker) {
    const MainSearch& main = *worker.main;
    if (!strengthApplies(main) || main.settings->mode != kThinking) return 0;
    const SearchLimits& limits = *worker.limits;
    if (limits.depthLimit > 0 || limits.nodeLimit > 0 || limits.mateLimit > 0) return 0;
    int64_t budget = main.deadlines.softDeadline - main.deadlines.searchStart;
    if (budget <= 0) return 0;
    return main.deadlines.searchStart + budget * kPaceShareNumerator / kPaceShareDenominator;
}
