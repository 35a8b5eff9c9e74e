#include "search/quiesce.h"

#include "board/attacks.h"
#include "engine/context.h"

namespace {

constexpr int32_t kIllegalKingCapture = 10000;
constexpr int kMaxExchange = 40;

// Attack types in the order the exchange spends them: pawn, knight, bishop, rook, queen, king.
constexpr int kCheapestFirst[6] = {kPawn, kKnight, kBishop, kRook, kQueen, kKing};

Bitboard attackersWith(const Position& pos, int square, Bitboard occupied) {
    const Bitboard* p = pos.pieces;
    Bitboard attackers =
        (rookAttacks(square, occupied) & (p[kBlackQueen] | p[kWhiteQueen] | p[kBlackRook] | p[kWhiteRook])) |
        (bishopAttacks(square, occupied) & (p[kBlackQueen] | p[kWhiteQueen] | p[kBlackBishop] | p[kWhiteBishop])) |
        (KnightAttacks[square] & (p[kBlackKnight] | p[kWhiteKnight])) |
        (KingAttacks[square] & (p[kBlackKing] | p[kWhiteKing])) | (PawnAttacks[kWhite][square] & p[kBlackPawn]) |
        (PawnAttacks[kBlack][square] & p[kWhitePawn]);
    return attackers & occupied;
}

// Square of the side's least valuable attacker in `attackers`, or -1.
int cheapestAttacker(const Position& pos, Bitboard attackers, int colour) {
    for (int type : kCheapestFirst) {
        Bitboard set = attackers & pos.pieces[pieceCode(type, colour)];
        if (set) return lsbIndex(set);
    }
    return -1;
}

// Plays out the exchange on `square`: `side` captures next, the piece to be
// taken is worth `victimValue`, gain[0] is given. Returns the balance for
// the side that made the first capture of the list.
int32_t playExchange(const Position& pos, int square, Bitboard occupied, int side, int32_t victimValue,
                     int32_t firstGain) {
    const Bitboard* p = pos.pieces;
    Bitboard diagonal = p[kBlackQueen] | p[kWhiteQueen] | p[kBlackBishop] | p[kWhiteBishop];
    Bitboard straight = p[kBlackQueen] | p[kWhiteQueen] | p[kBlackRook] | p[kWhiteRook];
    int32_t gain[kMaxExchange];
    int n = 0;
    gain[0] = firstGain;
    Bitboard attackers = attackersWith(pos, square, occupied);
    for (;;) {
        int from = cheapestAttacker(pos, attackers, side);
        if (from < 0) break;
        n++;
        gain[n] = victimValue - gain[n - 1];
        int code = pos.board[from];
        victimValue = kExchangeValue[code];
        occupied &= ~(Bitboard(1) << from);
        attackers |= (bishopAttacks(square, occupied) & diagonal) | (rookAttacks(square, occupied) & straight);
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

}  // namespace

int32_t staticExchange(EngineContext& ctx, const PlyRecord* record, int from, int to) {
    const Position& pos = ctx.pos;
    Bitboard occupied = pos.pieces[kOccupied] & ~(Bitboard(1) << from);
    int opponent = record->side ^ 1;
    int32_t target = kExchangeValue[pos.board[to]];
    if (!(attackersWith(pos, to, occupied) & pos.pieces[colourSet(opponent)])) return target;
    return playExchange(pos, to, occupied, opponent, kExchangeValue[pos.board[from]], target);
}

int32_t checkerSafety(EngineContext& ctx, const PlyRecord* record, int square) {
    const Position& pos = ctx.pos;
    Bitboard occupied = pos.pieces[kOccupied];
    int defender = record->side;
    if (!(attackersWith(pos, square, occupied) & pos.pieces[colourSet(defender)])) return 0;
    return playExchange(pos, square, occupied, defender, kExchangeValue[pos.board[square]], 0);
}
