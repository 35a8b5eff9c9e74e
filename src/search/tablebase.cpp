#include "search/tablebase.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "search/search.h"
#include "search/tuning.h"

namespace {

int menOnBoard(const Position& pos) { return std::popcount(pos.pieces[kOccupied]); }

// A table verdict as a score at `ply`; with the 50-move rule a cursed win
// and a blessed loss are draws.
int32_t scoreOfWdl(TableWdl wdl, bool rule50, int ply) {
    switch (wdl) {
    case TableWdl::kWin: return kTableWinScore - ply;
    case TableWdl::kCursedWin: return rule50 ? 0 : kTableWinScore - ply;
    case TableWdl::kBlessedLoss: return rule50 ? 0 : ply - kTableWinScore;
    case TableWdl::kLoss: return ply - kTableWinScore;
    default: return 0;
    }
}

// Whether a position of the game repeated since its last capture or pawn move.
bool repeatedSinceZeroing(const Position& pos) {
    const GameRecord& game = pos.game;
    int last = game.historyLength;
    int first = std::max(0, last - pos.ply[0].halfmoveClock);
    for (int i = first; i < last; ++i)
        for (int j = i + 1; j <= last; ++j)
            if (game.keyHistory[size_t(i)] == game.keyHistory[size_t(j)]) return true;
    return false;
}

// The ranking's entry of the move; null for a move it does not list.
const RankedMove* rankedOf(const SyzygyRanking& ranking, Move move) {
    uint16_t key = tableMoveKey(move);
    for (int i = 0; i < ranking.count; ++i)
        if (ranking.moves[i].key == key) return &ranking.moves[i];
    return nullptr;
}

int32_t rankOf(const SyzygyRanking& ranking, Move move) {
    const RankedMove* ranked = rankedOf(ranking, move);
    return ranked ? ranked->rank : INT32_MIN;
}

}  // namespace

void prepareTablebases(SearchWorker& worker, const SyzygySettings& settings) {
    TablebaseSearch& tables = worker.tables;
    tables.probeMen = std::min(syzygyLargest(), settings.probeLimit);
    tables.probeDepth = settings.probeDepth;
    tables.rule50 = settings.rule50;
    tables.rootRanked = false;
    worker.tableHits = 0;
    if (tables.probeMen == 0 || menOnBoard(worker.pos) > tables.probeMen) return;
    if (!rankSyzygyRoot(worker.pos, worker.pos.ply[0], settings.rule50, repeatedSinceZeroing(worker.pos),
                        tables.ranking))
        return;
    tables.rootRanked = true;
    worker.tableHits = tables.ranking.count;  // a probe per root move
    const RankedMove* best = std::max_element(tables.ranking.moves, tables.ranking.moves + tables.ranking.count,
                                              [](const RankedMove& a, const RankedMove& b) { return a.rank < b.rank; });
    tables.rootWdl = best->wdl;
    // Ranked by distance to zeroing, the best moves keep the win within the
    // rule by themselves; the search then finds the mate with its own
    // evaluation, which a probe at every capture would only blunt. A root
    // that is no win has nothing to find.
    if (tables.ranking.byDtz || tables.rootWdl <= TableWdl::kDraw) tables.probeMen = 0;
}

int keepBestRankedMoves(SearchWorker& worker, int count) {
    TablebaseSearch& tables = worker.tables;
    if (!tables.rootRanked || count == 0) return count;
    RootMove* moves = worker.rootMoves.moves;
    int32_t best = INT32_MIN;
    for (int i = 0; i < count; ++i) best = std::max(best, rankOf(tables.ranking, moves[i].move));
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (rankOf(tables.ranking, moves[i].move) == best) moves[kept++] = moves[i];
    if (const RankedMove* first = rankedOf(tables.ranking, moves[0].move)) tables.rootWdl = first->wdl;
    return kept;
}

bool probeTablebaseNode(SearchWorker& worker, const PlyRecord* record, int ply, int32_t* score) {
    const TablebaseSearch& tables = worker.tables;
    if (tables.probeMen == 0 || nodeOf(worker, record).depth < tables.probeDepth) return false;
    if ((record->halfmoveClock != 0 && ply != kRootPly + 1) || menOnBoard(worker.pos) > tables.probeMen) return false;
    TableWdl wdl;
    if (!probeSyzygyWdl(worker.pos, *record, wdl)) return false;
    if (worker.tableHits < INT32_MAX) ++worker.tableHits;  // a long analysis must not overflow the count
    *score = scoreOfWdl(wdl, tables.rule50, ply);
    return true;
}

int32_t shownRootScore(const SearchWorker& worker, int32_t score) {
    const TablebaseSearch& tables = worker.tables;
    if (!tables.rootRanked || score >= kMateThreshold || score <= -kMateThreshold) return score;
    return scoreOfWdl(tables.rootWdl, tables.rule50, kRootPly);
}
