// The game around a search: the book, the move played, draw offers,
// resignation, the game's end and pondering on the expected reply.

#include "engine/think.h"

#include <cstdio>
#include <cstring>

#include "base/clock.h"
#include "base/gui_link.h"
#include "base/options.h"
#include "base/output.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "engine/answer.h"
#include "engine/apply_options.h"
#include "engine/book.h"
#include "engine/context.h"
#include "engine/mailbox.h"
#include "engine/time_control.h"
#include "eval/evaluate.h"
#include "search/pool.h"
#include "search/report.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/think.h"

namespace {

// The move a search settles on, as coordinate texts ("" for none).
struct SearchResult {
    char best[kMoveTextSize];
    char ponder[kMoveTextSize];
    bool fromBook;
};

// Under UCI the line of a book move, played on the board: its own nodes
// (none), the move, and the engine's score of the position after it with
// the captures settled, so that a recapture reads as even.
void reportBookMove(EngineContext& ctx, const char* move) {
    char text[kMoveTextSize];
    uciMoveText(move, text, sizeof text);
    int32_t score = -settledScore(ctx.worker);
    sendSearchLine(ctx.settings.form, 1, 1, score, msClock() - ctx.main.deadlines.searchStart, 0, kReportExact, text);
}

// Plays a book move when one applies; true when it did. A GUI that asks for
// analysis (UCI_AnalyseMode) or for a search (searchmoves, mate) gets one.
bool playBookMove(EngineContext& ctx, SearchResult& result) {
    if (!optionCheck(Option::kOwnBook) || ctx.worker.pos.game.historyLength >= kBookPlyLimit) return false;
    if (ctx.worker.pos.game.setupRules == CastlingRules::kChess960) return false;  // a Polyglot book holds standard games
    if (ctx.limits.searchMoveCount > 0 || ctx.limits.mateLimit > 0) return false;
    if (guiLink.protocol == kUci && optionCheck(Option::kAnalyseMode)) return false;
    Move move;
    if (!bookMove(ctx, &move)) return false;
    char text[kMoveTextSize];
    moveToText(move, text, guiCastlingNotation());
    if (!FAdvance(ctx.worker.pos, text)) return false;
    std::snprintf(result.best, sizeof result.best, "%s", text);
    result.ponder[0] = 0;
    result.fromBook = true;
    if (guiLink.protocol == kUci)
        reportBookMove(ctx, text);
    else
        sendBestMove(result.best, "");
    return true;
}

// Draw offers and resignation.
constexpr int32_t kDrawOfferScoreLimit = 99;     // the engine offers a draw only when its score is at most this
constexpr int32_t kOpponentTimeFloor = 30000;    // ms the opponent's clock needs for the engine to offer or resign
constexpr int32_t kResignScore = -1200;          // a score below this may resign
constexpr int32_t kResignMaterialDeficit = 500;  // material (pawns included) the engine must be short of to resign
constexpr int32_t kResignHalfmoveLimit = 10;     // resign only this many plies or fewer after a capture or pawn move

// Pawnless endings held by the side with these pieces: equal material up to
// a queen, a minor piece against a rook, a rook against more than a rook and
// a knight.
bool drawnPawnlessEnding(int32_t mine, int32_t theirs) {
    return (mine == theirs && mine <= kQueenValue) || (mine <= kBishopValue && theirs == kRookValue) ||
           (mine == kRookValue && theirs > kRookValue + kKnightValue);
}

bool shouldOfferDraw(const EngineContext& ctx, int32_t score) {
    const PlyRecord* root = ctx.worker.pos.ply;  // the opponent is to move
    int32_t mine = root->oppMaterial, theirs = root->ownMaterial;
    if (mine + root->oppPawnMaterial == 0) return true;
    if (root->oppPawnMaterial != 0 || root->ownPawnMaterial != 0) return false;
    if (score > kDrawOfferScoreLimit || ctx.timeControl.oppClock < kOpponentTimeFloor) return false;
    return drawnPawnlessEnding(mine, theirs);
}

bool shouldResign(const EngineContext& ctx, int32_t score) {
    const PlyRecord* root = ctx.worker.pos.ply;  // the opponent is to move
    int32_t balance = (root->oppPawnMaterial + root->oppMaterial) - (root->ownPawnMaterial + root->ownMaterial);
    return ctx.resign && score < kResignScore && ctx.timeControl.oppClock >= kOpponentTimeFloor &&
           root->halfmoveClock <= kResignHalfmoveLimit && balance <= -kResignMaterialDeficit;
}

void resignGame(const EngineContext& ctx) {
    const PlyRecord* root = ctx.worker.pos.ply;
    char result[8], reason[32];
    std::snprintf(result, sizeof result, "%d-%d", root->side, root->otherSide);
    std::snprintf(reason, sizeof reason, "%s resigns", kColourName[root->otherSide]);
    sendResult(result, reason);
}

// Under UCI an infinite or pondering search that ends by itself (a mate,
// no legal move, its last depth) holds its answer until stop or ponderhit;
// commands are served meanwhile as during the search. A stop that comes
// meanwhile ends the search as stopped.
void holdAnswer(EngineContext& ctx, SearchOutcome& outcome) {
    const StopFlags& stop = ctx.stop;
    if (guiLink.protocol == kUci && ctx.settings.mode == kAnalysing) awaitHelpers(ctx.pool, ctx.stop);
    while (guiLink.protocol == kUci && ctx.settings.mode == kAnalysing && !stop.stopRequest) waitCommand(ctx);
    if (ctx.stop.stopRequest) outcome.end = kSearchStopped;
}

// A limited search ends early; its move waits for a share of the time a
// full search would take, serving commands meanwhile (a stop or a move-now
// ends the wait).
void paceLimitedMove(EngineContext& ctx) {
    for (;;) {
        int64_t until = strengthPaceDeadline(ctx.worker);
        int64_t left = until - msClock();
        if (until == 0 || left <= 0 || ctx.stop.stopRequest) return;
        waitCommandFor(ctx, int32_t(left));
    }
}

// Plays the expected reply and turns the search into pondering; false when
// there is nothing to ponder on.
bool startPondering(EngineContext& ctx, const SearchResult& result) {
    if (!result.ponder[0] || !ctx.ponderEnabled || guiLink.protocol == kUci) return false;
    Position& pos = ctx.worker.pos;
    PlyRecord* root = pos.ply;
    genAllMoves(pos, root);
    char san[kSanTextSize] = "";
    for (MoveEntry* entry = root->listStart; entry < root[1].listStart; entry++) {
        char text[kMoveTextSize];
        if (std::strcmp(moveToText(entry->move, text, guiCastlingNotation()), result.ponder) == 0)
            moveSan(ctx.worker, root, entry->move, san);
    }
    std::snprintf(ctx.ponderMoveText, sizeof ctx.ponderMoveText, "%s", result.ponder);
    if (!FAdvance(pos, result.ponder)) {
        ctx.ponderMoveText[0] = 0;
        return false;
    }
    if (ctx.settings.showThinking) guiSend("Hint: %s", san);
    guiDebug("switching to ponder mode, previous mode was=%d", ctx.settings.mode);
    ctx.settings.mode = kPondering;
    return true;
}

// After the iterations: play the move the search handed up, answer a draw
// offer or resign, announce the game's end (a draw only when the think has
// not announced it before the move). True when a ponder pass follows.
bool finishSearch(EngineContext& ctx, const SearchOutcome& outcome, SearchResult& result, bool drawAnnounced) {
    Position& pos = ctx.worker.pos;
    PlyRecord* root = pos.ply;
    if (outcome.best) moveToText(outcome.best, result.best, guiCastlingNotation());
    if (outcome.ponder) moveToText(outcome.ponder, result.ponder, guiCastlingNotation());
    if (outcome.end == kSearchStopped || ctx.settings.mode != kThinking) return false;
    bool endedByItself = outcome.end == kSearchFinished;
    if (!result.best[0]) {
        if (endedByItself && outcome.score == kMatedAtRoot)
            announceMate(root->otherSide);
        else
            announceStalemate();
        return false;
    }
    FAdvance(pos, result.best);
    if (ctx.drawOffered) {
        if (shouldOfferDraw(ctx, outcome.score)) guiSend("offer draw");
        ctx.drawOffered = false;
        if (guiLink.protocol != kUci) sendBestMove(result.best, result.ponder);
    } else if (guiLink.protocol != kUci) {
        if (shouldResign(ctx, outcome.score)) {
            resignGame(ctx);
            return false;
        }
        sendBestMove(result.best, result.ponder);
    }
    int engineColour = root->otherSide;
    if (endedByItself && outcome.score == kMateInOne) {
        announceMate(engineColour);
        return false;
    }
    if (!drawAnnounced) checkGameDraw(pos);
    if (opponentMated(pos)) announceMate(engineColour);
    return startPondering(ctx, result);
}

// The UCI answer when no variation was reported: the first root move in
// the current order, or "0000" without a legal move.
void fallbackMove(SearchWorker& worker, SearchResult& result) {
    if (result.best[0]) return;
    if (worker.rootMoves.count > 0) {
        moveToText(worker.rootMoves.moves[0].move, result.best, guiCastlingNotation());
        return;
    }
    PlyRecord* root = worker.pos.ply;
    MoveEntry* end = genAllMoves(worker.pos, root);
    if (end != root->listStart)
        moveToText(root->listStart[0].move, result.best, guiCastlingNotation());
    else
        std::snprintf(result.best, sizeof result.best, "0000");
}

void finalStep(EngineContext& ctx, SearchResult& result) {
    if (guiLink.protocol == kUci) {
        if (!result.fromBook) sendInfoLine(ctx.worker, true);
        fallbackMove(ctx.worker, result);
        sendBestMove(result.best, result.ponder);
    }
    sendFinalStats(ctx.worker);
    if (ctx.settings.mode == kPondering) undoLastMove(ctx.worker.pos);
    ctx.analysisEnded = ctx.settings.mode == kAnalysing && !ctx.stop.stopRequest;
    ctx.analysisTime = msClock() - ctx.main.deadlines.searchStart;
    ctx.settings.mode = kIdle;
}

// Under UCI the position stays as the GUI set it: the moves the engine
// played on it are taken back.
void takeBackEngineMoves(EngineContext& ctx, int32_t historyLength) {
    Position& pos = ctx.worker.pos;
    while (guiLink.protocol == kUci && pos.game.historyLength > historyLength) undoLastMove(pos);
}

}  // namespace

void thinkDriver(EngineContext& ctx, SearchKind kind) {
    applyOptionChanges(ctx);
    ctx.settings.mode = kind == SearchKind::kAnalyse ? kAnalysing : kThinking;
    ctx.stop.stopRequest = false;
    ctx.analysisEnded = false;
    int32_t historyLength = ctx.worker.pos.game.historyLength;
    SearchResult result{};
    for (;;) {
        startPass(ctx.worker);
        bool drawAnnounced = false;
        if (ctx.settings.mode == kThinking) {
            allocateTime(ctx, false);
            drawAnnounced = checkGameDraw(ctx.worker.pos);
            if (playBookMove(ctx, result)) break;
        }
        SearchOutcome outcome = runIterations(ctx.worker);
        holdAnswer(ctx, outcome);
        paceLimitedMove(ctx);
        result = SearchResult{};
        if (!finishSearch(ctx, outcome, result, drawAnnounced)) break;
    }
    finalStep(ctx, result);
    awaitHelpers(ctx.pool, ctx.stop);
    takeBackEngineMoves(ctx, historyLength);
}
