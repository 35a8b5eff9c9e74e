/*
 * Plays and takes back moves on one Position, while keys, rights, clocks and material go into a
 * PlyRecord per ply. makeMove derives the next record from the given one, changes the board arrays
 * and key history, and ends with scanPinsAndChecks, which needs the final occupancy and king
 * squares. unmakeMove reverses the Position alone, since the older record still holds its own
 * values; moves must therefore be undone in reverse order. In checkCount a knight or pawn check
 * counts 1 and each slider check 2.
 */
#include "board/makemove.h"

#include "board/attacks.h"
#include "board/keys.h"

namespace {

// The men of the colour and all men: the same squares change in both.
void toggleMen(Position& pos, int colour, Bitboard squares) {
    pos.pieces[colourSet(colour)] ^= squares;
    pos.pieces[kOccupied] ^= squares;
}

// Leaves pos.board to the caller. The signature bit says that at least one such piece is left, so
// it goes only with the last one.
void removePiece(Position& pos, int code, int square) {
    pos.pieces[code] ^= SquareBit[square];
    toggleMen(pos, pieceColour(code), SquareBit[square]);
    if (--pos.pieceCount[code] == 0) pos.materialSignature[pieceColour(code)] &= ~kSignatureBit[pieceType(code)];
}

void restorePiece(Position& pos, int code, int square) {
    pos.pieces[code] ^= SquareBit[square];
    toggleMen(pos, pieceColour(code), SquareBit[square]);
    ++pos.pieceCount[code];
    pos.materialSignature[pieceColour(code)] |= kSignatureBit[pieceType(code)];
}

// The right a castling move of the colour uses.
const CastlingRight& castlingOf(const Position& pos, int colour, Move move) {
    return pos.castling[castlingIndex(colour, castlesKingSide(move))];
}

// Moves king and rook of a castling move on the bitboards (the same XOR does
// and undoes it; in Chess960 either may stay or take the other's square).
void toggleCastle(Position& pos, int colour, const CastlingRight& c) {
    // A king or rook that stays put cancels to 0. If the two trade squares, king ^ rook is 0 and
    // the sets of men rightly stay as they are.
    const Bitboard king = SquareBit[c.kingFrom] ^ SquareBit[c.kingTo];
    const Bitboard rook = SquareBit[c.rookFrom] ^ SquareBit[c.rookTo];
    pos.pieces[pieceCode(kKing, colour)] ^= king;
    pos.pieces[pieceCode(kRook, colour)] ^= rook;
    toggleMen(pos, colour, king ^ rook);
}

void refreshEmptySquares(Position& pos) { pos.pieces[kEmptySquares] = ~pos.pieces[kOccupied]; }

void pushKey(Position& pos, uint64_t key) {
    // historyLength is the index of the newest key, hence the increment first; taking a move back
    // just lowers it.
    pos.game.keyHistory[++pos.game.historyLength] = key;
}

// The fields of a new record common to moves and null moves.
void startRecord(const PlyRecord* old, PlyRecord* rec) {
    rec->epSquare = 0;
    rec->side = old->side ^ 1;
    rec->otherSide = old->side;
    rec->checkCount = 0;
    rec->lastCaptureSquare = -1;
    // The old en-passant key comes out here, so makeMove only has to add a new one. Square 0 (a1)
    // can stand for "none", as no pawn passes over it.
    rec->key = old->key ^ sideKey ^ (old->epSquare ? epKey[fileOf(old->epSquare)] : 0);
    rec->pawnKey = old->pawnKey;
    // A record speaks for its side to move, so own and opposing sums change places. A capture in
    // makeMove therefore lowers the new record's own material.
    rec->ownMaterial = old->oppMaterial;
    rec->oppMaterial = old->ownMaterial;
    rec->ownPawnMaterial = old->oppPawnMaterial;
    rec->oppPawnMaterial = old->ownPawnMaterial;
}

}  // namespace

// Takes the enemy sliders on the king's empty-board lines and looks at what stands between.
// Nothing there is a check; a single man of ours is a pin; a single enemy man, or two men, is
// neither. checkCount is added to, not set, so a leaper's check entered before is kept: a knight's
// check that also uncovers a rook gives 1 + 2 = 3.
void scanPinsAndChecks(Position& pos, PlyRecord* rec) {
    const Bitboard* p = pos.pieces;
    int us = rec->side, them = rec->otherSide, king = pos.kingSquare[us];
    Bitboard queens = p[pieceCode(kQueen, them)];
    Bitboard sliders = ((queens | p[pieceCode(kRook, them)]) & RookRays[king]) |
                       ((queens | p[pieceCode(kBishop, them)]) & BishopRays[king]);
    Bitboard pinned = 0, pinners = 0;
    for (; sliders; sliders &= sliders - 1) {
        int slider = lsbIndex(sliders);
        Bitboard between = Between[slider][king] & p[kOccupied];
        if (!between) {
            rec->checkCount += 2;
        } else if (!(between & (between - 1)) && (between & p[colourSet(us)])) {
            pinned |= between;
            pinners |= SquareBit[slider];
        }
    }
    rec->pinned = pinned;
    rec->pinners = pinners;
}

// Builds the occupancy and the own slider sets as they would stand after the move, then looks
// outwards from the enemy king, so that uncovered checks are found along with direct ones.
bool quietMoveChecks(const Position& pos, const PlyRecord* rec, Move move) {
    const Bitboard* p = pos.pieces;
    const int from = moveFrom(move), to = moveTo(move), kind = moveKind(move), us = rec->side;
    const int theirKing = pos.kingSquare[us ^ 1];
    const Bitboard moved = SquareBit[from] | SquareBit[to];
    Bitboard occupied = p[kOccupied] ^ moved;
    Bitboard straight = p[pieceCode(kQueen, us)] | p[pieceCode(kRook, us)];
    Bitboard diagonal = p[pieceCode(kQueen, us)] | p[pieceCode(kBishop, us)];
    switch (pieceType(kind)) {
    case kQueen:
        straight ^= moved;
        diagonal ^= moved;
        break;
    case kRook:
        straight ^= moved;
        break;
    case kBishop:
        diagonal ^= moved;
        break;
    case kKnight:
        if (KnightAttacks[to] & SquareBit[theirKing]) return true;
        break;
    case kPawn:
        if (PawnAttacks[us][to] & SquareBit[theirKing]) return true;
        break;
    case pieceType(kBlackCastles): {
        const CastlingRight& c = castlingOf(pos, us, move);
        // The from and to of the move do not tell where the rook goes, so the occupancy is
        // rebuilt: both castlers leave, then both arrive, which also holds when their old and new
        // squares overlap.
        occupied = (p[kOccupied] & ~c.castlers) | SquareBit[c.kingTo] | SquareBit[c.rookTo];
        straight = (straight & ~SquareBit[c.rookFrom]) | SquareBit[c.rookTo];
        break;
    }
    default:  // king
        // A king gives no check itself, but may open a line by leaving it; the changed occupancy
        // shows that.
        break;
    }
    // Sliders off the king's lines cannot check: the attack sets are looked up only for those on them.
    straight &= RookRays[theirKing];
    diagonal &= BishopRays[theirKing];
    return (straight && (rookAttacks(theirKing, occupied) & straight)) ||
           (diagonal && (bishopAttacks(theirKing, occupied) & diagonal));
}

void makeMove(Position& pos, PlyRecord* old, Move move) {
    PlyRecord* rec = old + 1;
    const int from = moveFrom(move), to = moveTo(move), kind = moveKind(move), captured = moveCaptureField(move);
    const int us = old->side, them = us ^ 1;
    Bitboard* p = pos.pieces;

    startRecord(old, rec);
    rec->halfmoveClock = old->halfmoveClock + 1;
    uint64_t key = rec->key;
    uint64_t pawnKey = rec->pawnKey;

    // Both squares are masked, because a right can end by a move from a square or by a capture on
    // it. If no right changes, the two castling keys on the next line cancel.
    const int rights = old->castleRights & pos.castleMask[from] & pos.castleMask[to];
    key ^= pos.castleKeys[old->castleRights] ^ pos.castleKeys[rights];
    rec->castleRights = uint8_t(rights);

    // Right as it stands for a plain move; the cases below correct the board for en passant,
    // castling and promotion.
    pos.board[to] = pos.board[from];
    pos.board[from] = 0;

    if (captured) {
        rec->halfmoveClock = 0;
        rec->lastCaptureSquare = to;
        // The order of the codes matters: below kBlackPawn are pieces, up to kWhitePawn the pawns,
        // and above it the en-passant codes.
        if (captured < kBlackPawn) {
            removePiece(pos, captured, to);
            rec->ownMaterial -= kMaterialValue[captured];
            key ^= pieceSquareKey[captured][to];
        } else if (captured <= kWhitePawn) {
            removePiece(pos, captured, to);
            rec->ownPawnMaterial -= kPawnValue;
            key ^= pieceSquareKey[captured][to];
            pawnKey ^= pieceSquareKey[captured][to];
        } else {
            // The victim stands behind the target square: white taking on d6 (43) removes the pawn
            // on d5, 43 - 8 = 35.
            const int victim = captured == kEpTakesWhitePawn ? to + 8 : to - 8;
            pos.board[victim] = 0;
            removePiece(pos, pieceCode(kPawn, them), victim);
            rec->ownPawnMaterial -= kPawnValue;
            key ^= pieceSquareKey[captured][victim];
            pawnKey ^= pieceSquareKey[captured][victim];
        }
    }

    key ^= pieceSquareKey[kind][from] ^ pieceSquareKey[kind][to];
    const Bitboard moved = SquareBit[from] | SquareBit[to];
    const int theirKing = pos.kingSquare[them];

    switch (kind) {
    case kBlackKing:
    case kWhiteKing:
        p[kind] ^= moved;
        toggleMen(pos, us, moved);
        pos.kingSquare[us] = uint8_t(to);
        break;
    case kBlackKnight:
    case kWhiteKnight:
        p[kind] ^= moved;
        toggleMen(pos, us, moved);
        if (KnightAttacks[to] & SquareBit[theirKing]) rec->checkCount = 1;
        break;
    case kBlackPawn:
    case kWhitePawn:
        rec->halfmoveClock = 0;
        p[kind] ^= moved;
        toggleMen(pos, us, moved);
        if (to - from == 16 || from - to == 16) {
            const int passed = (from + to) / 2;
            // For e2-e4, 12 to 28, the passed square is 20 (e3). It is recorded only if an enemy
            // pawn attacks it, which is the case when an own pawn on it would attack that pawn;
            // otherwise the key would differ from that of the same position with no double step
            // before it.
            if (PawnAttacks[us][passed] & p[pieceCode(kPawn, them)]) {
                rec->epSquare = uint8_t(passed);
                key ^= epKey[fileOf(passed)];
            }
        }
        if (PawnAttacks[us][to] & SquareBit[theirKing]) rec->checkCount = 1;
        pawnKey ^= pieceSquareKey[kind][from] ^ pieceSquareKey[kind][to];
        break;
    case kBlackCastles:
    case kWhiteCastles: {
        const CastlingRight& c = castlingOf(pos, us, move);
        const int rook = pieceCode(kRook, us);
        toggleCastle(pos, us, c);
        pos.kingSquare[us] = c.kingTo;
        // Cleared before the arrivals are written: in Chess960 the king may land on the rook's old
        // square, and clearing it later would erase him.
        pos.board[c.rookFrom] = 0;
        pos.board[c.kingTo] = uint8_t(pieceCode(kKing, us));
        pos.board[c.rookTo] = uint8_t(rook);
        key ^= pieceSquareKey[rook][c.rookFrom] ^ pieceSquareKey[rook][c.rookTo];
        break;
    }
    case kBlackPromotes:
    case kWhitePromotes: {
        const int pawn = pieceCode(kPawn, us);
        const int piece = pieceCode(kPromotionType[movePromotion(move)], us);
        p[pawn] ^= SquareBit[from];
        // The set of men sees an ordinary move, but among the piece sets a pawn vanishes at `from`
        // and another piece appears at `to`, so counts, signature and both material sums change
        // too.
        toggleMen(pos, us, moved);
        if (--pos.pieceCount[pawn] == 0) pos.materialSignature[us] &= ~kSignaturePawn;
        // The mover is the opponent in the new record, hence the opp fields here and below.
        rec->oppPawnMaterial -= kPawnValue;
        rec->halfmoveClock = 0;
        key ^= pieceSquareKey[pawn][from];
        pawnKey ^= pieceSquareKey[pawn][from];
        p[piece] |= SquareBit[to];
        pos.board[to] = uint8_t(piece);
        rec->oppMaterial += kMaterialValue[piece];
        key ^= pieceSquareKey[piece][to];
        ++pos.pieceCount[piece];
        pos.materialSignature[us] |= kSignatureBit[pieceType(piece)];
        // Only a knight is tested; a check by a new queen, rook or bishop is found by the scan at
        // the end.
        if (pieceType(piece) == kKnight && (KnightAttacks[to] & SquareBit[theirKing])) rec->checkCount = 1;
        break;
    }
    default:  // queens, rooks, bishops
        p[kind] ^= moved;
        toggleMen(pos, us, moved);
        break;
    }

    refreshEmptySquares(pos);
    rec->key = key;
    rec->pawnKey = pawnKey;
    pushKey(pos, key);
    // Last, as it reads the finished occupancy and adds to the checkCount entered above.
    scanPinsAndChecks(pos, rec);
}

void unmakeMove(Position& pos, PlyRecord*, Move move) {
    const int from = moveFrom(move), to = moveTo(move), kind = moveKind(move), captured = moveCaptureField(move);
    Bitboard* p = pos.pieces;
    const Bitboard moved = SquareBit[from] | SquareBit[to];

    // These two lines restore a plain move or capture in full; en passant, castling and promotion
    // carry codes that are not the men to put back, and are corrected below.
    pos.board[from] = uint8_t(kind);
    pos.board[to] = uint8_t(captured);
    if (captured) {
        if (captured <= kWhitePawn) {
            restorePiece(pos, captured, to);
        } else {
            const bool whiteVictim = captured == kEpTakesWhitePawn;
            const int victim = whiteVictim ? to + 8 : to - 8;
            const int pawn = whiteVictim ? kWhitePawn : kBlackPawn;
            pos.board[to] = 0;
            pos.board[victim] = uint8_t(pawn);
            restorePiece(pos, pawn, victim);
        }
    }

    switch (kind) {
    case kBlackKing:
    case kWhiteKing:
        p[kind] ^= moved;
        toggleMen(pos, pieceColour(kind), moved);
        pos.kingSquare[pieceColour(kind)] = uint8_t(from);
        break;
    case kBlackCastles:
    case kWhiteCastles: {
        const int colour = pieceColour(kind);
        const CastlingRight& c = castlingOf(pos, colour, move);
        toggleCastle(pos, colour, c);
        pos.kingSquare[colour] = uint8_t(from);
        // Both arrival squares are emptied before the old ones are filled, since in Chess960 they
        // may be the same squares.
        pos.board[c.kingTo] = 0;
        pos.board[c.rookTo] = 0;
        pos.board[c.rookFrom] = uint8_t(pieceCode(kRook, colour));
        pos.board[from] = uint8_t(pieceCode(kKing, colour));
        break;
    }
    case kBlackPromotes:
    case kWhitePromotes: {
        const int colour = pieceColour(kind);
        const int pawn = pieceCode(kPawn, colour);
        const int piece = pieceCode(kPromotionType[movePromotion(move)], colour);
        pos.board[from] = uint8_t(pawn);
        p[pawn] ^= SquareBit[from];
        toggleMen(pos, colour, moved);
        ++pos.pieceCount[pawn];
        pos.materialSignature[colour] |= kSignaturePawn;
        p[piece] ^= SquareBit[to];
        if (--pos.pieceCount[piece] == 0) pos.materialSignature[colour] &= ~kSignatureBit[pieceType(piece)];
        break;
    }
    // Covers pawns too: what a pawn move changed in the record needs no undoing.
    default:
        p[kind] ^= moved;
        toggleMen(pos, pieceColour(kind), moved);
        break;
    }

    --pos.game.historyLength;
    refreshEmptySquares(pos);
}

void makeNullMove(Position& pos, PlyRecord* old) {
    PlyRecord* rec = old + 1;
    startRecord(old, rec);
    // The rights stay, so their part of the key needs no change.
    rec->castleRights = old->castleRights;
    // The next list starts where this record's list does, so a list already generated for this
    // record would be overwritten.
    rec->listStart = old->listStart;
    rec->halfmoveClock = 0;
    pushKey(pos, rec->key);
    scanPinsAndChecks(pos, rec);
}

// No man has moved, so only the key is dropped.
void unmakeNullMove(Position& pos) { --pos.game.historyLength; }
