#include "search/think.h"

#include <cstdio>
#include <cstring>

#include "base/clock.h"
#include "base/options.h"
#include "base/output.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "engine/apply_options.h"
#include "engine/book.h"
#include "engine/context.h"
#include "eval/bitbase.h"
#include "eval/evaluate.h"
#include "search/draw.h"
#include "search/ordering.h"
#include "search/quiesce.h"
#include "search/report.h"
#include "search/search.h"
#include "search/timeman.h"
#include "search/tt.h"

RootMoveList rootMoves;
MoveEntry prevPV[kPrevPvSize];

namespace {

constexpr int kMaxIterations = 64;
constexpr uint64_t kFirstPoll = 2000;  // nodes before the first look at the mailbox
constexpr int32_t kMateInOne = 32766;
constexpr int32_t kMatedAtRoot = -32767;
constexpr int32_t kLongMate = 32267;  // a mate score repeated beyond this ends a playing search
constexpr const char* kColourName[2] = {"Black", "White"};

// The move a search settles on, as coordinate texts ("" for none).
struct SearchResult {
    char best[8];
    char ponder[8];
};

void clearRootMoves(EngineContext& ctx) {
    rootMoves.count = 0;
    ctx.rootMoveCount = 0;
}

// SAN text of a move of the record's current move list.
void sanOf(EngineContext& ctx, PlyRecord* record, Move move, char* text) {
    for (MoveEntry* entry = record->listStart; entry < record[1].listStart; entry++) {
        if (entry->move != move) continue;
        SanRecord san;
        prepareSan(ctx.pos, record, entry, san);
        sanToText(san, text);
        return;
    }
    moveToText(move, text);
}

// Iteration 1: one root move per legal move, ordered by a quiescence look.
void buildRootMoves(EngineContext& ctx, PlyRecord* root) {
    Position& pos = ctx.pos;
    MoveEntry* end = genAllMoves(pos, root);
    int count = int(end - root->listStart);
    scoreMoves(ctx, root);
    for (int i = 0; i < count; i++) {
        RootMove& rm = rootMoves.moves[i];
        rm = RootMove{};
        rm.move = root->listStart[i].move;
        rm.order = orderWord(root->listStart[i]);
        moveToText(rm.move, rm.text);
    }
    rootMoves.count = count;
    ctx.rootMoveCount = count;
    PlyRecord* child = root + 1;
    for (int i = 0; i < count; i++) {
        RootMove& rm = rootMoves.moves[i];
        makeMove(pos, root, rm.move);
        child->depth = -2;
        int32_t e = evaluate(pos, *child, -kInfinity, kInfinity);
        int32_t score = quiesce(ctx, child, e, e + 1, true);
        unmakeMove(pos, root, rm.move);
        rm.score = -score;
    }
}

int64_t sortKey(const RootMove& rm) { return int64_t(rm.bonus) * 10000 + rm.score; }

void sortRootMoves() {
    for (int i = 0; i + 1 < rootMoves.count; i++) {
        for (int j = i + 1; j < rootMoves.count; j++) {
            RootMove& a = rootMoves.moves[i];
            RootMove& b = rootMoves.moves[j];
            if (sortKey(b) > sortKey(a) || (sortKey(b) == sortKey(a) && b.nodes > a.nodes)) {
                RootMove t = a;
                a = b;
                b = t;
            }
        }
    }
}

void takeRootVariation(PlyRecord* root, Move move) {
    const PlyRecord* child = root + 1;
    int length = child->pvLength < kMaxPly - 1 ? child->pvLength : kMaxPly - 1;
    root->pv[0] = {move, 0};
    for (int i = 0; i < length; i++) root->pv[i + 1] = child->pv[i];
    root->pvLength = length + 1;
}

void setCurrentMove(EngineContext& ctx, PlyRecord* root, int number, const RootMove& rm) {
    ctx.currentMoveNumber = number;
    sanOf(ctx, root, rm.move, ctx.currentMoveSan);
    moveToText(rm.move, ctx.currentMoveText);
    sendCurrMove(ctx);
}

bool isPawnToSeventh(Move move) {
    int rank = rankOf(moveTo(move));
    return (moveKind(move) == kWhitePawn && rank == 6) || (moveKind(move) == kBlackPawn && rank == 1);
}

// Pass set-up: statistics, tables, clock, the previous variation.
void startPass(EngineContext& ctx) {
    PlyRecord* root = ctx.pos.ply;
    resetSearchTables();
    buildCaptureOrder();
    clearRootMoves(ctx);
    ctx.timeUp = false;
    ctx.searchStart = msClock();
    const GameRecord& game = ctx.pos.game;
    bool expectedReply = false;
    if (ctx.engineState == kThinking) {
        allocateTime(ctx, false);
        expectedReply = game.historyLength > 0 && game.gameMoves[game.historyLength - 1].move == prevPV[2].move;
    }
    root->pvLength = 0;
    if (expectedReply)
        for (int p = 0; p < kMaxPly; p++) prevPV[p] = prevPV[p + 2];
    else
        savePV(ctx);
}

// Plays a book move when one applies; true when it did.
bool playBookMove(EngineContext& ctx, SearchResult& result) {
    if (!optionCheck("OwnBook") || ctx.pos.game.historyLength > 39) return false;
    Move move;
    if (!bookMove(ctx, &move)) return false;
    char text[8];
    moveToText(move, text);
    if (!FAdvance(ctx.pos, text)) return false;
    std::snprintf(result.best, sizeof result.best, "%s", text);
    result.ponder[0] = 0;
    if (!ctx.uciMode) sendBestMove(result.best, "");
    return true;
}

void prepareIterations(EngineContext& ctx) {
    PlyRecord* root = ctx.pos.ply;
    ttNewSearch();
    ctx.nodeCount = 0;
    // A node limit below the first poll brings that poll forward; a larger one
    // must not delay it, since no command (not even a stop) reaches the search
    // before its first poll.
    ctx.nextPoll = ctx.nodeLimit && ctx.nodeLimit < kFirstPoll ? ctx.nodeLimit : kFirstPoll;
    root->evalValid = 0;
    ctx.tbhits = 0;
    resetBitbaseHits();
    ctx.refScore = evaluate(ctx.pos, *root, -20000, 20000);
    ctx.iterDepth = 1;
    ctx.stopPrev = false;
    ctx.canStop = false;
    ctx.prevBestMove = 0;
}

// Iterative deepening until a stop rule, the clock or a command ends it.
void iterate(EngineContext& ctx) {
    PlyRecord* root = ctx.pos.ply;
    int32_t previousScore = -kInfinity;
    for (int d = 1;; d++) {
        ctx.selDepth = 0;
        ctx.scoreDropped = false;
        ctx.rootChanged = false;
        ctx.iterDepth = d;
        sendDepth(ctx);
        root->depth = d - 1;
        int32_t score = rootSearch(ctx, root, -kInfinity, kInfinity);
        if (score > ctx.refScore || d < 4)
            ctx.refScore = score;
        else
            ctx.refScore = (score + ctx.refScore) / 2;
        ctx.canStop = !ctx.scoreDropped;
        guiPrint("# scoreDropped=%d rootChanged=%d stopPrev=%d => canStop=%d\n", ctx.scoreDropped, ctx.rootChanged,
                 ctx.stopPrev, ctx.canStop);
        ctx.stopPrev = ctx.scoreDropped;
        savePV(ctx);
        if (searchStopped(ctx)) return;
        if (score >= kInfinity || score <= -kInfinity) {
            if (score <= -kInfinity) reportPV(ctx, d, score, kReportFailLow);
            root->depth = d - 1;
            score = rootSearch(ctx, root, -kInfinity, kInfinity);
            savePV(ctx);
            if (searchStopped(ctx)) return;
        }
        ctx.lastScore = score;
        ctx.lastBound = kReportExact;
        if (score == kMateInOne || score == kMatedAtRoot) return;
        int state = ctx.engineState;
        if (score == previousScore && score > kLongMate && state != kAnalysing) return;
        bool singleMove = ctx.rootMoveCount == 1 && d >= 6;
        if (singleMove && state == kThinking) return;
        if (!singleMove && state == kThinking) {
            int32_t now = msClock();
            int32_t used = now - ctx.searchStart;
            int32_t remaining = ctx.softDeadline - now;
            if (ctx.canStop && !ctx.rootChanged && used > remaining) {
                guiDebug("time : used=%d remaining =%d", used, remaining);
                return;
            }
        }
        if ((state == kThinking || state == kPondering) && ctx.depthLimit > 0 && ctx.depthLimit <= d) return;
        if (d >= kMaxIterations) return;
        previousScore = score;
    }
}

bool shouldOfferDraw(const EngineContext& ctx) {
    const PlyRecord* root = ctx.pos.ply;  // the opponent is to move
    int32_t mine = root->oppMaterial, theirs = root->ownMaterial;
    if (mine + root->oppPawnMaterial == 0) return true;
    if (root->oppPawnMaterial != 0 || root->ownPawnMaterial != 0) return false;
    if (ctx.lastScore > 99 || ctx.clockOpp <= 29999) return false;
    return (mine == theirs && mine < 976) || (mine <= 325 && theirs == 500) || (mine == 500 && theirs > 824);
}

bool shouldResign(const EngineContext& ctx) {
    const PlyRecord* root = ctx.pos.ply;  // the opponent is to move
    int32_t balance = (root->oppPawnMaterial + root->oppMaterial) - (root->ownPawnMaterial + root->ownMaterial);
    return ctx.resign && ctx.lastScore < -1200 && ctx.clockOpp > 29999 && root->halfmoveClock <= 10 &&
           balance <= -500;
}

void resignGame(const EngineContext& ctx) {
    const PlyRecord* root = ctx.pos.ply;
    char result[8], reason[32];
    std::snprintf(result, sizeof result, "%d-%d", root->side, root->otherSide);
    std::snprintf(reason, sizeof reason, "%s resigns", kColourName[root->otherSide]);
    sendResult(result, reason);
}

// Plays the expected reply and turns the search into pondering; false when
// there is nothing to ponder on.
bool startPondering(EngineContext& ctx, const SearchResult& result) {
    if (!result.ponder[0] || !ctx.ponderEnabled || ctx.uciMode) return false;
    Position& pos = ctx.pos;
    PlyRecord* root = pos.ply;
    genAllMoves(pos, root);
    char san[kSanTextSize] = "";
    for (MoveEntry* entry = root->listStart; entry < root[1].listStart; entry++) {
        char text[8];
        if (std::strcmp(moveToText(entry->move, text), result.ponder) == 0) sanOf(ctx, root, entry->move, san);
    }
    std::snprintf(ctx.ponderMoveText, sizeof ctx.ponderMoveText, "%s", result.ponder);
    if (!FAdvance(pos, result.ponder)) {
        ctx.ponderMoveText[0] = 0;
        return false;
    }
    if (ctx.postEnabled) guiSend("Hint: %s", san);
    guiDebug("switching to ponder mode, previous mode was=%d", ctx.engineState);
    ctx.engineState = kPondering;
    return true;
}

// After the iterations: play the move, answer a draw offer or resign,
// announce the game's end. True when a ponder pass follows.
bool finishSearch(EngineContext& ctx, SearchResult& result) {
    Position& pos = ctx.pos;
    PlyRecord* root = pos.ply;
    if (root->pvLength >= 1) moveToText(root->pv[0].move, result.best);
    if (root->pvLength >= 2) moveToText(root->pv[1].move, result.ponder);
    if (ctx.stopRequest || ctx.engineState != kThinking) return false;
    if (!result.best[0]) {
        if (!ctx.timeUp && ctx.lastScore == kMatedAtRoot)
            announceMate(root->otherSide);
        else
            announceStalemate();
        return false;
    }
    FAdvance(pos, result.best);
    if (ctx.drawOffered) {
        if (shouldOfferDraw(ctx)) guiSend("offer draw");
        ctx.drawOffered = false;
        if (!ctx.uciMode) sendBestMove(result.best, result.ponder);
    } else if (!ctx.uciMode) {
        if (shouldResign(ctx)) {
            resignGame(ctx);
            return false;
        }
        sendBestMove(result.best, result.ponder);
    }
    int engineColour = root->otherSide;
    if (!ctx.timeUp && ctx.lastScore == kMateInOne) {
        announceMate(engineColour);
        return false;
    }
    checkGameDraw(ctx);
    if (opponentMated(ctx)) announceMate(engineColour);
    return startPondering(ctx, result);
}

// The UCI answer when no variation was reported: the first root move in
// the current order, or "0000" without a legal move.
void fallbackMove(EngineContext& ctx, SearchResult& result) {
    if (result.best[0]) return;
    if (rootMoves.count > 0) {
        std::snprintf(result.best, sizeof result.best, "%s", rootMoves.moves[0].text);
        return;
    }
    PlyRecord* root = ctx.pos.ply;
    MoveEntry* end = genAllMoves(ctx.pos, root);
    if (end != root->listStart)
        moveToText(root->listStart[0].move, result.best);
    else
        std::snprintf(result.best, sizeof result.best, "0000");
}

void finalStep(EngineContext& ctx, SearchResult& result) {
    if (ctx.uciMode) {
        sendInfoLine(ctx, true);
        fallbackMove(ctx, result);
        sendBestMove(result.best, result.ponder);
    }
    sendFinalStats();
    if (ctx.engineState == kPondering) undoLastMove(ctx.pos);
    ctx.engineState = kIdle;
}

}  // namespace

void savePV(EngineContext& ctx) {
    const PlyRecord* root = ctx.pos.ply;
    int length = root->pvLength;
    for (int p = 1; p <= length && p < kPrevPvSize; p++) prevPV[p] = root->pv[p - 1];
    for (int p = length + 1; p < kMaxPly; p++) prevPV[p].move = 0;
}

int32_t rootSearch(EngineContext& ctx, PlyRecord* root, int32_t alpha, int32_t beta) {
    Position& pos = ctx.pos;
    PlyRecord* child = root + 1;
    root->threatVictim = 0;
    root->childReduced = 0;
    root->inVerification = 0;
    root->threatMove = kNoThreat;
    root->lastCaptureSquare = -1;
    root->currentMove = 0;
    ctx.ttStoreEnabled = true;
    ctx.nodeCount++;
    const TTEntry* entry = ttProbe(root);
    Move tableMove = entry ? ttMove(*entry) : 0;
    if (root->depth == 0) buildRootMoves(ctx, root);

    for (int i = 0; i < rootMoves.count; i++) {
        RootMove& rm = rootMoves.moves[i];
        if (rm.move == prevPV[1].move)
            rm.bonus = 10;
        else if (rm.move == tableMove)
            rm.bonus = 1;
    }
    sortRootMoves();
    killerTable.killers[5][0] = killerTable.killers[5][1] = 0;
    killerTable.mateKillers[5][0] = killerTable.mateKillers[5][1] = 0;

    int32_t windowAlpha = alpha;
    int32_t best = -kInfinity;
    Move bestMove = 0;
    int rootDepth = root->depth;
    for (int i = 0; i < rootMoves.count; i++) {
        RootMove& rm = rootMoves.moves[i];
        setCurrentMove(ctx, root, i + 1, rm);
        uint64_t nodesBefore = ctx.nodeCount;
        makeMove(pos, root, rm.move);
        int extension = 0;
        if (child->checkCount) {
            searchStats.checkExtensions++;
            extension = 1;
        } else if (isPawnToSeventh(rm.move)) {
            extension = 1;
        }
        int childDepth = rootDepth - 1 + extension;
        child->depth = childDepth;
        int32_t score;
        if (i == 0) {
            score = -pvSearch(ctx, child, -beta, -alpha);
        } else {
            score = -zwSearch(ctx, child, -alpha - 1, -alpha);
            if (score > alpha && !searchStopped(ctx)) {
                searchStats.pvReSearches++;
                ctx.rootChanged = true;
                child->depth = childDepth;
                score = -pvSearch(ctx, child, -beta, -alpha);
            }
        }
        rm.bonus = 0;
        if (!rm.scored) rm.score = score;
        rm.nodes = ctx.nodeCount - nodesBefore;
        unmakeMove(pos, root, rm.move);
        if (searchStopped(ctx)) return 0;
        if (score <= best) continue;
        best = score;
        if (score <= alpha) continue;
        takeRootVariation(root, rm.move);
        if (score >= beta) {
            ttStore(ctx, root, rm.move, score, alpha, beta, 1);
            reportPV(ctx, ctx.iterDepth, score, kReportFailHigh);
            return score;
        }
        bestMove = rm.move;
        rm.score = score;
        rm.scored = true;
        reportPV(ctx, ctx.iterDepth, score, kReportExact);
        alpha = score;
        if (msClock() - ctx.searchStart > 1000) sendSearchStats();
    }

    for (int i = 0; i < rootMoves.count; i++) {
        rootMoves.moves[i].score = 0;
        rootMoves.moves[i].scored = false;
    }
    if (rootMoves.count == 0) best = root->checkCount ? kMatedAtRoot : 0;
    if (!ctx.timeUp) ttStore(ctx, root, bestMove, best, windowAlpha, beta, 1);
    return best;
}

void thinkDriver(EngineContext& ctx, int32_t ownTime, int32_t oppTime) {
    applyOptionChanges(ctx);
    ctx.clockOwn = ownTime;
    ctx.clockOpp = oppTime;
    ctx.engineState = ownTime == -1 ? kAnalysing : kThinking;
    ctx.stopRequest = false;
    SearchResult result{};
    for (;;) {
        startPass(ctx);
        if (ctx.engineState == kThinking) {
            checkGameDraw(ctx);
            if (playBookMove(ctx, result)) break;
        }
        prepareIterations(ctx);
        iterate(ctx);
        result = SearchResult{};
        if (!finishSearch(ctx, result)) break;
    }
    finalStep(ctx, result);
}
