#include "search/quiesce.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "search/worker.h"
#include "eval/evaluate.h"
#include "search/draw.h"
#include "search/ordering.h"
#include "search/search.h"

namespace {

constexpr int32_t kIllegalKingCapture = 10000;
constexpr int kMaxExchange = 40;

// Attack types in the order the exchange spends them: pawn, knight, bishop, rook, queen, king.
constexpr int kCheapestFirst[6] = {kPawn, kKnight, kBishop, kRook, kQueen, kKing};

// Both sides' pieces attacking the square with the occupancy; a slider attack
// set is looked up only when a slider of that kind stands on the square's lines.
Bitboard attackersWith(const Position& pos, int square, Bitboard occupied) {
    const Bitboard* p = pos.pieces;
    Bitboard straight = (p[kBlackQueen] | p[kWhiteQueen] | p[kBlackRook] | p[kWhiteRook]) & RookRays[square];
    Bitboard diagonal = (p[kBlackQueen] | p[kWhiteQueen] | p[kBlackBishop] | p[kWhiteBishop]) & BishopRays[square];
    Bitboard attackers = (KnightAttacks[square] & (p[kBlackKnight] | p[kWhiteKnight])) |
                         (KingAttacks[square] & (p[kBlackKing] | p[kWhiteKing])) |
                         (PawnAttacks[kWhite][square] & p[kBlackPawn]) | (PawnAttacks[kBlack][square] & p[kWhitePawn]);
    if (straight) attackers |= rookAttacks(square, occupied) & straight;
    if (diagonal) attackers |= bishopAttacks(square, occupied) & diagonal;
    return attackers & occupied;
}

// Square of the side's least valuable attacker in `attackers`, or -1.
int cheapestAttacker(const Position& pos, Bitboard attackers, int colour) {
    attackers &= pos.pieces[colourSet(colour)];
    if (!attackers) return -1;
    for (int type : kCheapestFirst) {
        Bitboard set = attackers & pos.pieces[pieceCode(type, colour)];
        if (set) return lsbIndex(set);
    }
    return -1;
}

// Plays out the exchange on `square`, whose `attackers` with `occupied` are
// given: `side` captures next, the piece to be taken is worth `victimValue`,
// gain[0] is given. Returns the balance for the side that made the first
// capture of the list.
int32_t playExchange(const Position& pos, int square, Bitboard occupied, Bitboard attackers, int side,
                     int32_t victimValue, int32_t firstGain) {
    const Bitboard* p = pos.pieces;
    Bitboard diagonal = p[kBlackQueen] | p[kWhiteQueen] | p[kBlackBishop] | p[kWhiteBishop];
    Bitboard straight = p[kBlackQueen] | p[kWhiteQueen] | p[kBlackRook] | p[kWhiteRook];
    int32_t gain[kMaxExchange];
    int n = 0;
    gain[0] = firstGain;
    for (;;) {
        int from = cheapestAttacker(pos, attackers, side);
        if (from < 0) break;
        n++;
        gain[n] = victimValue - gain[n - 1];
        int code = pos.board[from];
        victimValue = kExchangeValue[code];
        // Only a slider behind the capturer, on its line to the square, can join in.
        Bitboard fromBit = Bitboard(1) << from;
        occupied &= ~fromBit;
        if (BishopRays[square] & fromBit)
            attackers |= bishopAttacks(square, occupied) & diagonal;
        else if (RookRays[square] & fromBit)
            attackers |= rookAttacks(square, occupied) & straight;
        attackers &= occupied;
        if (pieceType(code) == kKing) {
            if (attackers & pos.pieces[colourSet(side ^ 1)]) gain[++n] = kIllegalKingCapture;
            break;
        }
        side ^= 1;
    }
    for (; n > 0; n--)
        if (-gain[n] < gain[n - 1]) gain[n - 1] = -gain[n];
    return gain[0];
}

// Both sides keep at least a rook's worth of pieces once `move` is made
// (the material the move's record will count, known before making it).
bool bothSidesKeepPieces(const PlyRecord* record, Move move) {
    int captured = moveCaptureField(move);
    int promotedCode = pieceCode(kPromotionType[movePromotion(move)], record->side);
    int32_t moverAfter = record->ownMaterial + (isPromotion(move) ? kMaterialValue[promotedCode] : 0);
    int32_t victimAfter = record->oppMaterial - (captured < kBlackPawn ? kMaterialValue[captured] : 0);
    return moverAfter >= kPieceMaterial && victimAfter >= kPieceMaterial;
}

int32_t futilityGain(Move move) {
    int32_t gain = kMaterialValue[moveCaptureField(move)];
    if (isPromotion(move)) gain += movePromotion(move) == kPromoteQueen ? kQueenPromotionBonus : kUnderPromotionBonus;
    return gain;
}

// Move loop state of one quiescence node.
struct QuiesceNode {
    int32_t alpha;
    int32_t beta;
    int32_t best;
    Move bestMove;
};

// A move not searched for its futility: its optimistic value may still raise the node's best.
void pruneFutileMove(SearchWorker& worker, PlyRecord* record, int32_t futilityValue, QuiesceNode& node) {
    worker.stats.quiesceFutilityPrunes++;
    if (futilityValue > node.best) {
        node.best = futilityValue;
        node.bestMove = 0;
        nodeOf(worker, record).pvLength = 0;
    }
}

// Searches one move already made; true when it cuts off (the node returns node.best).
bool searchMadeMove(SearchWorker& worker, PlyRecord* record, Move move, QuiesceNode& node) {
    SearchPly* searchPly = &nodeOf(worker, record);
    searchPly[1].depth = searchPly->depth - 1;
    int32_t score = -quiesce(worker, record + 1, -node.beta, -node.alpha, false);
    unmakeMove(worker.pos, record, move);
    if (score >= node.beta) {
        takeVariation(searchPly, move, kQuiesceMark);
        searchPly->currentMove = move;
        node.best = score;
        return true;
    }
    if (score > node.best) {
        takeVariation(searchPly, move, kQuiesceMark);
        node.bestMove = move;
        node.best = score;
        if (score > node.alpha) node.alpha = score;
    }
    return false;
}

// The exchange checkerSafety finds on the destination of a quiet move once
// it is made, read from the board before it is made: only the mover's two
// squares change, and neither holds an attacker of the destination then.
int32_t quietMoveSafety(const Position& pos, const PlyRecord* record, Move move) {
    int from = moveFrom(move), to = moveTo(move);
    Bitboard occupied = pos.pieces[kOccupied] ^ (Bitboard(1) << from) ^ (Bitboard(1) << to);
    int defender = record->otherSide;
    Bitboard attackers = attackersWith(pos, to, occupied);
    if (!(attackers & pos.pieces[colourSet(defender)])) return 0;
    return playExchange(pos, to, occupied, attackers, defender, kExchangeValue[pos.board[from]], 0);
}

// Quiet checks of the first quiescence ply that the defender cannot punish
// by taking the checker. A check lost to the exchange is not made at all
// (castling, whose rook moves too, is judged once made). True on a cut-off.
bool searchQuietChecks(SearchWorker& worker, PlyRecord* record, QuiesceNode& node) {
    Position& pos = worker.pos;
    MoveEntry* end = genQuietChecks(pos, record, record->listStart);
    scoreQuiesceMoves(worker, record);
    for (MoveEntry* next = record->listStart; next < end; next++) {
        pickNextMove(next, end);
        Move move = next->move;
        bool castling = isCastling(move);
        if (!castling && quietMoveSafety(pos, record, move) < 0) continue;
        playMove(worker, record, move);
        if (record[1].checkCount == 0 || (castling && checkerSafety(worker, record + 1, moveTo(move)) < 0)) {
            unmakeMove(pos, record, move);
            continue;
        }
        if (searchMadeMove(worker, record, move, node)) return true;
    }
    return false;
}

// Null-move probe of a stand-pat node: when passing loses more than the
// margin, the node is searched full-width at depth 0 (move hints only).
// True when that search ran; its score is in `score`.
bool standPatHidesThreat(SearchWorker& worker, PlyRecord* record, int32_t entryAlpha, int32_t beta,
                         const QuiesceNode& node, int32_t* score) {
    SearchPly* searchPly = &nodeOf(worker, record);
    worker.stats.threatProbes++;
    playNullMove(worker, record);
    searchPly[1].depth = searchPly->depth - 1;
    int32_t passScore = quiesce(worker, record + 1, kThreatMargin + 1 - beta, kThreatMargin + 1 - node.alpha, true);
    unmakeNullMove(worker.pos);
    if (kThreatMargin - passScore >= node.alpha) return false;
    bool storeEnabled = worker.ttStoreEnabled;
    searchPly->depth = 0;
    worker.ttStoreEnabled = false;
    searchPly->inVerification = 1;
    searchPly->childReduced = 0;
    *score = pvSearch(worker, record, entryAlpha, beta);
    worker.ttStoreEnabled = storeEnabled;
    searchPly->inVerification = 0;
    searchPly->currentMove = node.bestMove;
    return true;
}

}  // namespace

int32_t quiesce(SearchWorker& worker, PlyRecord* record, int32_t alpha, int32_t beta, bool firstPly) {
    Position& pos = worker.pos;
    SearchPly* searchPly = &nodeOf(worker, record);
    int ply = plyOf(worker, record);
    worker.stats.quiesceNodes++;
    if (countNodeAndPoll(worker, record)) return 0;
    searchPly->currentMove = 0;
    searchPly->pvLength = 0;
    if (ply < kMaxPly) searchPly[1].currentMove = 0;
    if (isRepetition(worker, record)) {
        worker.stats.repetitions++;
        return 0;
    }
    bool zeroWindow = alpha + 1 == beta;
    if (alpha < ply - kMatedBound) {
        if (beta <= ply - kMatedBound) return beta;
        alpha = ply - kMatedBound;
    }
    int32_t entryAlpha = alpha;
    int32_t eval = evaluateNode(worker, record);
    if (ply > kStandPatPly || moveStackFull(pos, record)) return eval;

    bool inCheck = record->checkCount != 0;
    bool firstQuiescePly = searchPly->depth >= -1 || record->ownMaterial + record->oppMaterial == 0;
    QuiesceNode node{alpha, beta, -kInfinity, 0};
    int32_t futilityBase = kInfinity;
    MoveEntry* end;
    if (inCheck) {
        end = genEvasions(pos, record, record->listStart);
    } else {
        futilityBase = eval + kQuiesceFutilityMargin;
        if (eval >= beta) return eval;
        end = genCaptures(pos, record, record->listStart);
        if (eval > node.alpha) node.alpha = eval;
        node.best = eval;
        if (firstQuiescePly) end = genPawnPushesTo7th(pos, record, end);
    }
    bool anyMove = end != record->listStart;

    scoreQuiesceMoves(worker, record);
    for (MoveEntry* next = record->listStart; next < end; next++) {
        pickSettledMove(worker, record, next, end);
        Move move = next->move;
        // Losing captures and futile moves are dropped before they are made;
        // only a futile move of the first ply must be made to see whether it checks.
        bool prunable = !inCheck && bothSidesKeepPieces(record, move) && !isPawnToSeventh(move);
        if (prunable && (orderWord(*next) & kOrderBadCapture)) continue;
        int32_t futilityValue = futilityBase + futilityGain(move);
        bool futile = prunable && zeroWindow && futilityValue <= node.alpha;
        if (futile && !firstPly) {
            pruneFutileMove(worker, record, futilityValue, node);
            continue;
        }
        playMove(worker, record, move);
        if (futile && record[1].checkCount == 0) {
            unmakeMove(pos, record, move);
            pruneFutileMove(worker, record, futilityValue, node);
            continue;
        }
        if (searchMadeMove(worker, record, move, node)) return node.best;
    }

    if (inCheck) {
        searchPly->currentMove = node.bestMove;
        return anyMove ? node.best : ply - kMateBase;
    }

    int32_t threatCeiling = node.bestMove == 0 ? node.best : -kInfinity;
    if (firstPly && record->ownMaterial >= kPieceMaterial && searchQuietChecks(worker, record, node)) return node.best;

    // A search started here would drop straight back into quiescence beyond the full-width plies.
    bool mayProbe = ply <= kMaxFullWidthPly && (ply <= 4 || !searchPly[-4].inVerification);
    if (firstQuiescePly && entryAlpha < node.best && node.best <= threatCeiling + kThreatMargin && mayProbe) {
        int32_t score;
        if (standPatHidesThreat(worker, record, entryAlpha, beta, node, &score)) return score;
    }
    searchPly->currentMove = node.bestMove;
    return node.best;
}

int32_t staticExchange(SearchWorker& worker, const PlyRecord* record, int from, int to) {
    const Position& pos = worker.pos;
    Bitboard occupied = pos.pieces[kOccupied] & ~(Bitboard(1) << from);
    int opponent = record->side ^ 1;
    int32_t target = kExchangeValue[pos.board[to]];
    Bitboard attackers = attackersWith(pos, to, occupied);
    if (!(attackers & pos.pieces[colourSet(opponent)])) return target;
    return playExchange(pos, to, occupied, attackers, opponent, kExchangeValue[pos.board[from]], target);
}

bool exchangeHolds(SearchWorker& worker, const PlyRecord* record, int from, int to) {
    const Position& pos = worker.pos;
    int opponent = record->side ^ 1;
    // Whatever follows, the side that captured keeps at most the victim and
    // the first taker less the capturer: when a pawn or knight takes back,
    // a capturer worth more than both loses. (The king is the one taker of
    // whom this is not true, as it may not take a defended piece.)
    int32_t surplus = kExchangeValue[pos.board[from]] - kExchangeValue[pos.board[to]];
    if (PawnAttacks[record->side][to] & pos.pieces[pieceCode(kPawn, opponent)])
        return surplus <= kExchangeValue[kWhitePawn] && staticExchange(worker, record, from, to) >= 0;
    if ((KnightAttacks[to] & pos.pieces[pieceCode(kKnight, opponent)]) && surplus > kExchangeValue[kWhiteKnight])
        return false;
    return staticExchange(worker, record, from, to) >= 0;
}

int32_t checkerSafety(SearchWorker& worker, const PlyRecord* record, int square) {
    const Position& pos = worker.pos;
    Bitboard occupied = pos.pieces[kOccupied];
    int defender = record->side;
    Bitboard attackers = attackersWith(pos, square, occupied);
    if (!(attackers & pos.pieces[colourSet(defender)])) return 0;
    return playExchange(pos, square, occupied, attackers, defender, kExchangeValue[pos.board[square]], 0);
}
