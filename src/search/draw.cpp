/*
 * Judges draws by material, move count and repeated position keys; drawRule needs a position's
 * third occurrence, while isRepetition is satisfied by a single earlier match.
 */
#include "search/draw.h"

#include "search/worker.h"

namespace {

bool isLoneMinor(int32_t material) { return material == kKnightValue || material == kBishopValue; }

bool insufficientMaterial(const PlyRecord& record) {
    if (record.ownPawnMaterial != 0 || record.oppPawnMaterial != 0) return false;
    if (record.ownMaterial == 0) return record.oppMaterial == 0 || isLoneMinor(record.oppMaterial);
    // A minor piece on each side is not counted as a draw here: one side must have nothing at all.
    return isLoneMinor(record.ownMaterial) && record.oppMaterial == 0;
}

// Whether the game's last position stands there for the third time: twice
// before since the last capture or pawn move, with the same side to move.
bool thirdOccurrence(const GameRecord& game, const PlyRecord& record) {
    const int n = game.historyLength;
    int earlier = 0;
    // Each side needs two moves to go out and back, so 4 plies is the shortest repeat, and steps
    // of 2 keep the same side to move. With a clock of 8 and n = 20, entries 16, 14 and 12 are
    // compared; the bound by n keeps the index from going negative.
    for (int distance = 4; distance <= record.halfmoveClock && distance <= n; distance += 2)
        if (game.keyHistory[n - distance] == game.keyHistory[n] && ++earlier == 2) return true;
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

DrawRule drawRule(const GameRecord& game, const PlyRecord& record) {
    // The first rule that holds is the one reported, so bare kings give kInsufficientMaterial even
    // when the move count has also run out.
    if (insufficientMaterial(record)) return DrawRule::kInsufficientMaterial;
    if (record.halfmoveClock >= kFiftyMovePlies) return DrawRule::kFiftyMoves;
    if (thirdOccurrence(game, record)) return DrawRule::kRepetition;
    return DrawRule::kNoGameEnd;
}
