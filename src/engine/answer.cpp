/*
 * Formats moves and results as GUI lines, with guiLink.protocol choosing the wording. Mate,
 * stalemate and draw announcements all pass through sendResult, so its UCI filter covers them.
 * checkGameDraw therefore returns true for a drawn game even when that filter drops the line.
 */
#include "engine/answer.h"

#include <cstdio>

#include "base/gui_link.h"
#include "base/output.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "search/draw.h"

CastlingNotation guiCastlingNotation() {
    return guiLink.protocol == kUci ? CastlingNotation::kKingTakesRook : CastlingNotation::kCastlingWords;
}

void sendBestMove(const char* best, const char* ponder) {
    if (!best || !best[0]) return;
    if (guiLink.protocol != kUci) {
        guiSend("move %s", best);
        return;
    }
    // Separate buffers, because both texts must be intact when the one line is formatted.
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
    // Winner 1 (white) gives "1-0", winner 0 gives "0-1"; other values would index outside
    // kColourName.
    std::snprintf(result, sizeof result, "%d-%d", winner, winner ^ 1);
    std::snprintf(reason, sizeof reason, "%s mates", kColourName[winner]);
    sendResult(result, reason);
}

void announceStalemate() { sendResult("1/2-1/2", "Stalemate"); }

bool opponentMated(Position& pos) {
    PlyRecord* root = pos.ply;
    if (root->checkCount == 0) return false;
    // The generator returns its list's end, so end equal to start means no move; in check, that is
    // mate.
    return genAllMoves(pos, root) == root->listStart;
}

bool checkGameDraw(const Position& pos) {
    // The result line's reason, by DrawRule.
    static constexpr const char* kReasons[] = {nullptr, "Insufficient material", "Draw by 50-move rule",
                                               "Draw by repetition"};
    // DrawRule's numeric values index kReasons, so their orders must match; 0 means no draw.
    const char* reason = kReasons[static_cast<int>(drawRule(pos.game, pos.ply[0]))];
    if (reason) sendResult("1/2-1/2", reason);
    return reason != nullptr;
}
