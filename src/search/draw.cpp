#include "search/draw.h"

#include "search/worker.h"
#include "search/report.h"

namespace {

bool isLoneMinor(int32_t material) { return material == kKnightValue || material == kBishopValue; }

bool insufficientMaterial(const PlyRecord* root) {
    if (root->ownPawnMaterial != 0 || root->oppPawnMaterial != 0) return false;
    if (root->ownMaterial == 0) return root->oppMaterial == 0 || isLoneMinor(root->oppMaterial);
    return isLoneMinor(root->ownMaterial) && root->oppMaterial == 0;
}

bool thirdOccurrence(const GameRecord& game) {
    int n = game.historyLength;
    if (n < 1) return false;
    int earlier = 0;
    for (int i = 0; i < n; i++)
        if (game.keyHistory[i] == game.keyHistory[n] && ++earlier == 2) return true;
    return false;
}

}  // namespace

bool isRepetition(const SearchWorker& worker, const PlyRecord* record) {
    const GameRecord& game = worker.pos.game;
    int n = game.historyLength;
    int clock = record->halfmoveClock;
    for (int distance = 4; distance <= clock && distance <= n; distance += 2)
        if (game.keyHistory[n - distance] == record->key) return true;
    return false;
}

bool checkGameDraw(SearchWorker& worker) {
    const PlyRecord* root = worker.pos.ply;
    const char* reason = insufficientMaterial(root)        ? "Insufficient material"
                         : root->halfmoveClock > 99         ? "Draw by 50-move rule"
                         : thirdOccurrence(worker.pos.game) ? "Draw by repetition"
                                                            : nullptr;
    if (reason) sendResult("1/2-1/2", reason);
    return reason != nullptr;
}
