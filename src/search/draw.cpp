/*
 * Scans the key history backwards for a match.
 */
#include "search/draw.h"

#include "search/worker.h"

bool isRepetition(const SearchWorker& worker, const PlyRecord* record) {
    const GameRecord& game = worker.pos.game;
    int n = game.historyLength;
    int clock = record->halfmoveClock;
    // Each side needs two moves to return; n keeps the index nonnegative.
    for (int distance = 4; distance <= clock && distance <= n; distance += 2)
        if (game.keyHistory[n - distance] == record->key) return true;
    return false;
}
