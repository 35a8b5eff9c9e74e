#include "engine/answer.h"

#include <cstdio>

#include "base/gui_link.h"
#include "base/output.h"
#include "board/movegen.h"
#include "board/notation.h"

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

// Room for a coordinate move text in the protocol's form.
constexpr int kMoveTextSize = 16;

}  // namespace

void sendBestMove(const char* best, const char* ponder) {
    if (!best || !best[0]) return;
    if (guiLink.protocol != kUci) {
        guiSend("move %s", best);
        return;
    }
    char bestText[kMoveTextSize], ponderText[kMoveTextSize];
    uciMoveText(best, bestText, sizeof bestText);
    if (ponder && ponder[0])
        guiSend("bestmove %s ponder %s", bestText, uciMoveText(ponder, ponderText, sizeof ponderText));
    else
        guiSend("bestmove %s", bestText);
}

void sendResult(const char* result, const char* reason) {
    if (guiLink.protocol == kUci && !guiLink.debugText) return;  // a UCI GUI judges the game itself
    if (reason)
        guiSend("%s {%s}", result, reason);
    else
        guiSend("%s", result);
}

void announceMate(int winner) {
    char result[8], reason[32];
    std::snprintf(result, sizeof result, "%d-%d", winner, winner ^ 1);
    std::snprintf(reason, sizeof reason, "%s mates", kColourName[winner]);
    sendResult(result, reason);
}

void announceStalemate() { sendResult("1/2-1/2", "Stalemate"); }

bool opponentMated(Position& pos) {
    PlyRecord* root = pos.ply;
    if (root->checkCount == 0) return false;
    return genAllMoves(pos, root) == root->listStart;
}

bool checkGameDraw(const Position& pos) {
    const PlyRecord* root = pos.ply;
    const char* reason = insufficientMaterial(root)  ? "Insufficient material"
                         : root->halfmoveClock > 99  ? "Draw by 50-move rule"
                         : thirdOccurrence(pos.game) ? "Draw by repetition"
                                                     : nullptr;
    if (reason) sendResult("1/2-1/2", reason);
    return reason != nullptr;
}
