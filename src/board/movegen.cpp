/*
 * Generates moves from the bitboards without playing them, already filtered for pins and for
 * attacks on the king. generate reads position and record into a Frame, runs the generator of the
 * side to move and stores the list's end as the next record's listStart. The record's pins and
 * check count must be current, as scanPinsAndChecks leaves them. Pinned pieces are handled one by
 * one along their pin line, the others by whole target sets. captures and quiets share out the
 * moves of a side not in check, while evasions alone serves a side in check.
 */
#include "board/movegen.h"

#include <bit>
#include <cstddef>

#if defined(__AVX512VBMI2__)
#include <immintrin.h>
#endif

#include "board/attacks.h"

namespace {

constexpr Bitboard kFileA = 0x0101010101010101ULL;
constexpr Bitboard kFileH = kFileA << 7;
constexpr Bitboard rankMask(int rank) { return Bitboard(0xFF) << (8 * rank); }
constexpr Bitboard fileMask(int file) { return kFileA << file; }

template <int D>
constexpr Bitboard shiftBy(Bitboard b) {
    // A negative D turns into a right shift, since a negative shift count is undefined. Steps that
    // wrap round the board's sides are not caught here: callers mask those files off first.
    return D > 0 ? b << D : b >> -D;
}

// Promotion orders by promotion index.
constexpr int kQueenOnly[] = {kPromoteQueen};
// Queen promotions go with the captures and these three with the quiets, so the two lists together
// hold each promotion once.
constexpr int kUnderPromotions[] = {kPromoteKnight, kPromoteRook, kPromoteBishop};
constexpr int kAllPromotions[] = {kPromoteQueen, kPromoteKnight, kPromoteRook, kPromoteBishop};

// Colour-relative geometry of the side to move. The first capture direction
// is +7 for white and -7 for black, the second +9 and -9.
template <int Us>
struct Side {
    static constexpr int kThem = Us ^ 1;
    static constexpr int kUp = Us == kWhite ? 8 : -8;
    static constexpr int kFirst = Us == kWhite ? 7 : -7;
    static constexpr int kSecond = Us == kWhite ? 9 : -9;
    // From the a-file a step of +7 stays on the same rank: a2 (8) + 7 = 15, h2. Pawns on the file
    // named here must be left out before the shift.
    static constexpr Bitboard kNoFirst = Us == kWhite ? kFileA : kFileH;
    static constexpr Bitboard kNoSecond = Us == kWhite ? kFileH : kFileA;
    static constexpr Bitboard kStartRank = rankMask(Us == kWhite ? 1 : 6);
    // A pawn whose single step lands here came from its start rank, so this mask picks out the
    // double steps.
    static constexpr Bitboard kThirdRank = rankMask(Us == kWhite ? 2 : 5);
    static constexpr Bitboard kSixthRank = rankMask(Us == kWhite ? 5 : 2);
    static constexpr Bitboard kSeventhRank = rankMask(Us == kWhite ? 6 : 1);
    static constexpr Bitboard kLastRank = rankMask(Us == kWhite ? 7 : 0);
    static constexpr int kOwnPawn = pieceCode(kPawn, Us);
    static constexpr int kPromotes = kBlackPromotes | Us;
    static constexpr int kCastles = kBlackCastles | Us;
    // Goes into the move's captured field, from which makeMove learns that the victim is not on
    // the target square.
    static constexpr int kEpCapture = kEpTakesWhitePawn | Us;
};

template <int Type>
inline Bitboard attacksOf(int square, Bitboard occupied) {
    if constexpr (Type == kQueen) return queenAttacks(square, occupied);
    if constexpr (Type == kRook) return rookAttacks(square, occupied);
    if constexpr (Type == kBishop) return bishopAttacks(square, occupied);
    return KnightAttacks[square];
}

// For pinned pieces, whose type is read from the board; the other loops fix the type at compile
// time. Call it for sliders and knights only: a king or pawn would get knight attacks.
Bitboard pieceAttacks(int type, int square, Bitboard occupied) {
    switch (type) {
    case kQueen: return attacksOf<kQueen>(square, occupied);
    case kRook: return attacksOf<kRook>(square, occupied);
    case kBishop: return attacksOf<kBishop>(square, occupied);
    default: return attacksOf<kKnight>(square, occupied);
    }
}

// Moves to every target, the move to square `to` being
// base + to * (64 + FromStep) + (board[to] << 16): base holds the kind and the
// from-square (FromStep 0), or the kind less the pawns' step, each pawn moving
// from to - step (FromStep 1); the captured code is read from the board, and
// without a board (null: the targets are empty squares) none is. Where the
// processor compresses bytes (AVX-512 VBMI2), eight moves at a time: the
// targets' square numbers gathered, their board codes looked up in one
// permutation, both widened to whole entries (their score 0) and stored together.
#if defined(__AVX512VBMI2__)
template <int FromStep>
inline MoveEntry* addTargets(MoveEntry* out, Bitboard targets, int64_t base, const uint8_t* board) {
    static_assert(sizeof(MoveEntry) == 8 && offsetof(MoveEntry, move) == 0, "an entry is one lane, move below");
    constexpr int kLanes = 8;
    alignas(64) static constexpr uint8_t kSquareNumbers[64] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
        44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
    const int count = std::popcount(targets);
    // Packs the numbers of the set squares into the lowest bytes in ascending order: targets {3,
    // 10} give 3, 10 and then zeros.
    __m512i squares = _mm512_maskz_compress_epi8(targets, _mm512_load_si512(kSquareNumbers));
    // The zero bytes behind the last target look up square 0; the store mask below keeps those
    // codes out of the list.
    __m512i captured =
        board ? _mm512_permutexvar_epi8(squares, _mm512_loadu_si512(board)) : _mm512_setzero_si512();
    const __m512i baseLanes = _mm512_set1_epi64(base);
    for (int done = 0; done < count; done += kLanes) {
        const __m512i to = _mm512_cvtepu8_epi64(_mm512_castsi512_si128(squares));
        __m512i moves = _mm512_add_epi64(baseLanes, _mm512_slli_epi64(to, 6));
        if constexpr (FromStep == 1) moves = _mm512_add_epi64(moves, to);
        if (board) {
            const __m512i code = _mm512_cvtepu8_epi64(_mm512_castsi512_si128(captured));
            moves = _mm512_add_epi64(moves, _mm512_slli_epi64(code, 16));
        }
        // With 11 targets the first round stores eight entries. In the second, 3 are left, so the
        // mask is 0b111 and the five entries behind them stay untouched.
        _mm512_mask_storeu_epi64(out + done, __mmask8(_bzhi_u32(0xFF, unsigned(count - done))), moves);
        // Widening reads the lowest eight bytes only; moving everything down one 64-bit lane
        // brings up the next eight.
        squares = _mm512_alignr_epi64(_mm512_setzero_si512(), squares, 1);
        if (board) captured = _mm512_alignr_epi64(_mm512_setzero_si512(), captured, 1);
    }
    return out + count;
}
#else
// One move at a time, in the same ascending order. Only the move of an entry is written here, so
// its score keeps whatever it held.
template <int FromStep>
inline MoveEntry* addTargets(MoveEntry* out, Bitboard targets, int64_t base, const uint8_t* board) {
    for (; targets; targets &= targets - 1) {
        const int to = lsbIndex(targets);
        (out++)->move = Move(base + to * (64 + FromStep) + (board ? board[to] << 16 : 0));
    }
    return out;
}
#endif

// Moves from one square to every target; the board as for addTargets.
inline MoveEntry* addMoves(MoveEntry* out, int from, Bitboard targets, int kind, const uint8_t* board) {
    // Target and captured code are packed as 0, which leaves those fields free for addTargets to
    // add into.
    return addTargets<0>(out, targets, packMove(from, 0, kind, 0), board);
}

// Moves from one square to empty targets.
inline MoveEntry* addQuiets(MoveEntry* out, int from, Bitboard targets, int kind) {
    return addMoves(out, from, targets, kind, nullptr);
}

template <size_t N>
inline MoveEntry* addPromotions(MoveEntry* out, int from, int to, int kind, int captured, const int (&order)[N]) {
    for (int promotion : order) (out++)->move = packMove(from, to, kind, captured, promotion);
    return out;
}

// Pawn moves onto every target set square, each from target - D; the board
// as for addMoves.
template <int D>
inline MoveEntry* addPawnMoves(MoveEntry* out, Bitboard targets, int kind, const uint8_t* board) {
    // For a white push D is 8: target 28 adds 28 * 65 = 1820, and less 8 that is 1812 = 28 * 64 +
    // 20, so the from field reads 20. Until the target is added, a positive D borrows from the
    // kind's bits, hence the signed 64-bit base.
    return addTargets<1>(out, targets, int64_t(packMove(0, 0, kind, 0)) - D, board);
}

template <int D, size_t N>
inline MoveEntry* addPawnPromotions(MoveEntry* out, Bitboard targets, int kind, const uint8_t* board,
                                    const int (&order)[N]) {
    for (; targets; targets &= targets - 1) {
        const int to = lsbIndex(targets);
        // The board is read for pushes as well; their target is empty and gives code 0.
        out = addPromotions(out, to - D, to, kind, board[to], order);
    }
    return out;
}

// What every generator reads of the position and the record. The piece
// loops leave the pinned pieces out by masking with `pinned`; the moves of
// pinned pieces come first, pinner by pinner, along their pin lines.
struct Frame {
    Position& pos;
    const PlyRecord* rec;
    const Bitboard* p;
    const uint8_t* board;
    int king;
    // Copies, whereas p and board point into the position: a frame holds only until the next move
    // is made or unmade.
    Bitboard occupied, empty, own, enemy, pinned;

    Frame(Position& position, const PlyRecord* record)
        : pos(position), rec(record), p(position.pieces), board(position.board),
          king(position.kingSquare[record->side]), occupied(p[kOccupied]), empty(p[kEmptySquares]),
          own(p[colourSet(record->side)]), enemy(p[colourSet(record->otherSide)]), pinned(record->pinned) {}

    // The caller gives the occupancy, so that a king or rook about to leave its square can be
    // taken out of it.
    bool safe(int square, Bitboard occupancy) const { return !isAttackedWith(pos, square, rec->otherSide, occupancy); }

    Bitboard safeSquares(Bitboard squares, Bitboard occupancy) const {
        Bitboard result = 0;
        for (; squares; squares &= squares - 1)
            if (safe(lsbIndex(squares), occupancy)) result |= squares & -squares;
        return result;
    }
};

// Calls visit(from, code, pinLine, pinner) for each pinned piece, pinner by pinner.
template <typename Visit>
inline void forEachPinned(const Frame& f, Visit visit) {
    for (Bitboard pinners = f.rec->pinners; pinners; pinners &= pinners - 1) {
        const int pinner = lsbIndex(pinners);
        // Between leaves out both ends, so the line does not contain the pinner: visitors have to
        // test its capture separately.
        const Bitboard line = Between[pinner][f.king];
        const Bitboard piece = f.pinned & line;
        if (piece) visit(lsbIndex(piece), int(f.board[lsbIndex(piece)]), line, pinner);
    }
}

// Every unpinned piece of the type to the targets that `targets(from, attacks)`
// selects; the board as for addMoves.
template <int Us, int Type, typename Targets>
inline MoveEntry* addPieceMoves(const Frame& f, MoveEntry* out, Targets targets, const uint8_t* board) {
    constexpr int code = pieceCode(Type, Us);
    for (Bitboard pieces = f.p[code] & ~f.pinned; pieces; pieces &= pieces - 1) {
        const int from = lsbIndex(pieces);
        out = addMoves(out, from, targets(from, attacksOf<Type>(from, f.occupied)), code, board);
    }
    return out;
}

// Every unpinned piece of the type: the capture of the checker, then the blocks.
template <int Us, int Type>
inline MoveEntry* addPieceEvasions(const Frame& f, MoveEntry* out, int checker, Bitboard blocks) {
    constexpr int code = pieceCode(Type, Us);
    // Pinned pieces are left out because none can answer a check: that check comes along another
    // line, and meeting it would mean leaving the pin.
    for (Bitboard pieces = f.p[code] & ~f.pinned; pieces; pieces &= pieces - 1) {
        const int from = lsbIndex(pieces);
        const Bitboard attacks = attacksOf<Type>(from, f.occupied);
        if (attacks & SquareBit[checker]) (out++)->move = packMove(from, checker, code, f.board[checker]);
        out = addQuiets(out, from, attacks & blocks, code);
    }
    return out;
}

// The castling move of one right, when its squares are empty and the king's
// path is safe. The path is judged without the king and the castling rook,
// which leave their squares: a rook may shield the king's destination from
// an enemy rook or queen on the rank only until it moves.
template <int Us>
MoveEntry* addCastle(const Frame& f, MoveEntry* out, bool kingSide) {
    const int index = castlingIndex(Us, kingSide);
    const CastlingRight& c = f.pos.castling[index];
    // The two cheap tests come first, so attacks are looked up only for a right still held whose
    // squares are clear.
    if (!(f.rec->castleRights & (1 << index)) || (f.occupied & c.mustBeEmpty)) return out;
    const Bitboard occupancy = f.occupied & ~c.castlers;
    for (Bitboard path = c.kingPath; path; path &= path - 1)
        if (!f.safe(lsbIndex(path), occupancy)) return out;
    (out++)->move = c.move;
    return out;
}

template <int Us>
MoveEntry* addCastling(const Frame& f, MoveEntry* out, bool kingSide, bool queenSide) {
    if (kingSide) out = addCastle<Us>(f, out, true);
    if (queenSide) out = addCastle<Us>(f, out, false);
    return out;
}

// A pinned pawn's pushes along its pin line: two squares, then one.
template <int Us>
MoveEntry* addPinnedPawnPushes(const Frame& f, MoveEntry* out, int from, Bitboard line) {
    using S = Side<Us>;
    // Without this test `front` would lie off the board and outside SquareBit.
    if (SquareBit[from] & S::kLastRank) return out;  // only in set-ups with pawns on the last rank
    const int front = from + S::kUp;
    // The front square is on the line only if the pin runs along the file. It is then empty, the
    // pawn being the only man between pinner and king, and it is not on the last rank, because one
    // of those two stands beyond it. So no promotion can arise here.
    if (!(line & SquareBit[front])) return out;
    // The second square needs no test against the line: being empty, it is neither the pinner nor
    // the king, so it still lies between them.
    if ((SquareBit[from] & S::kStartRank) && (f.empty & SquareBit[front + S::kUp]))
        (out++)->move = packMove(from, front + S::kUp, S::kOwnPawn, 0);
    (out++)->move = packMove(from, front, S::kOwnPawn, 0);
    return out;
}

template <int Us>
MoveEntry* captures(const Frame& f, MoveEntry* out) {
    using S = Side<Us>;
    const int ep = f.rec->epSquare;
    forEachPinned(f, [&](int from, int code, Bitboard line, int pinner) {
        const Bitboard pinnerBit = SquareBit[pinner];
        switch (pieceType(code)) {
        // A queen moves along lines of both sorts and so reaches its pinner whatever the pin; a
        // rook or bishop does so only if the pin runs its way.
        case kQueen: (out++)->move = packMove(from, pinner, code, f.board[pinner]); break;
        case kRook:
            if (RookRays[from] & pinnerBit) (out++)->move = packMove(from, pinner, code, f.board[pinner]);
            break;
        case kBishop:
            if (BishopRays[from] & pinnerBit) (out++)->move = packMove(from, pinner, code, f.board[pinner]);
            break;
        case kPawn:
            if (PawnAttacks[Us][from] & pinnerBit) {
                if (pinnerBit & S::kLastRank)
                    out = addPromotions(out, from, pinner, S::kPromotes, f.board[pinner], kQueenOnly);
                else
                    (out++)->move = packMove(from, pinner, code, f.board[pinner]);
            }
            // The en-passant square must lie on the pin line, so that the pawn still covers its
            // king after taking.
            if (ep && (PawnAttacks[Us][from] & line & SquareBit[ep]))
                (out++)->move = packMove(from, ep, code, S::kEpCapture);
            break;
        // A knight's jump leaves any line, so a pinned knight has no move.
        default: break;
        }
    });

    auto onEnemy = [&](int, Bitboard attacks) { return attacks & f.enemy; };
    out = addPieceMoves<Us, kKnight>(f, out, onEnemy, f.board);
    out = addPieceMoves<Us, kBishop>(f, out, onEnemy, f.board);
    out = addPieceMoves<Us, kRook>(f, out, onEnemy, f.board);
    out = addPieceMoves<Us, kQueen>(f, out, onEnemy, f.board);
    // The full occupancy will do, since this generator serves a side not in check: no enemy
    // slider's line reaches the king and could run on behind him.
    out = addMoves(out, f.king, f.safeSquares(KingAttacks[f.king] & f.enemy, f.occupied), pieceCode(kKing, Us),
                   f.board);

    const Bitboard pawns = f.p[S::kOwnPawn] & ~f.pinned;
    // A push to the last rank is no capture, but its queen promotion is listed here; quiets adds
    // only the other three.
    out = addPawnPromotions<S::kUp>(out, shiftBy<S::kUp>(pawns & S::kSeventhRank) & f.empty, S::kPromotes, f.board,
                                    kQueenOnly);
    const Bitboard first = shiftBy<S::kFirst>(pawns & ~S::kNoFirst) & f.enemy;
    out = addPawnMoves<S::kFirst>(out, first & ~S::kLastRank, S::kOwnPawn, f.board);
    out = addPawnPromotions<S::kFirst>(out, first & S::kLastRank, S::kPromotes, f.board, kQueenOnly);
    const Bitboard second = shiftBy<S::kSecond>(pawns & ~S::kNoSecond) & f.enemy;
    out = addPawnMoves<S::kSecond>(out, second & ~S::kLastRank, S::kOwnPawn, f.board);
    out = addPawnPromotions<S::kSecond>(out, second & S::kLastRank, S::kPromotes, f.board, kQueenOnly);

    if (ep) {
        const int victim = ep - S::kUp;
        const Bitboard enemyRooks = f.p[pieceCode(kQueen, S::kThem)] | f.p[pieceCode(kRook, S::kThem)];
        // The squares from which our pawns attack ep are those an enemy pawn on ep would attack.
        for (Bitboard takers = PawnAttacks[S::kThem][ep] & pawns; takers; takers &= takers - 1) {
            const int from = lsbIndex(takers);
            // En passant takes two men off one rank, which the pin scan does not foresee. White
            // king a5 (32), pawn e5 (36), black pawn d5 (35), black rook h5 (39): two men stand
            // between, so neither is pinned, but with 36 and 35 cleared and d6 (43) filled the
            // rook reaches the king and the move is dropped.
            const Bitboard after = (f.occupied ^ SquareBit[from] ^ SquareBit[victim]) | SquareBit[ep];
            if (!(rookAttacks(f.king, after) & enemyRooks))
                (out++)->move = packMove(from, ep, S::kOwnPawn, S::kEpCapture);
        }
    }
    return out;
}

template <int Us>
MoveEntry* quiets(const Frame& f, MoveEntry* out) {
    using S = Side<Us>;
    forEachPinned(f, [&](int from, int code, Bitboard line, int pinner) {
        const int type = pieceType(code);
        if (type == kQueen || type == kRook || type == kBishop) {
            // The line does the filtering: the attacks of a rook pinned on a diagonal do not meet
            // it, so it gets no move.
            out = addQuiets(out, from, pieceAttacks(type, from, f.occupied) & line & f.empty, code);
        } else if (type == kPawn) {
            // The queen promotion of this capture is left to captures.
            if ((SquareBit[from] & S::kSeventhRank) && (PawnAttacks[Us][from] & SquareBit[pinner]))
                out = addPromotions(out, from, pinner, S::kPromotes, f.board[pinner], kUnderPromotions);
            out = addPinnedPawnPushes<Us>(f, out, from, line);
        }
    });

    auto toEmpty = [&](int, Bitboard attacks) { return attacks & f.empty; };
    out = addPieceMoves<Us, kKnight>(f, out, toEmpty, nullptr);
    out = addPieceMoves<Us, kBishop>(f, out, toEmpty, nullptr);
    out = addPieceMoves<Us, kRook>(f, out, toEmpty, nullptr);
    out = addPieceMoves<Us, kQueen>(f, out, toEmpty, nullptr);
    out = addQuiets(out, f.king, f.safeSquares(KingAttacks[f.king] & f.empty, f.occupied), pieceCode(kKing, Us));
    out = addCastling<Us>(f, out, true, true);

    const Bitboard pawns = f.p[S::kOwnPawn] & ~f.pinned;
    // One shift serves all single steps. The part on the last rank becomes promotions, the rest
    // plain moves, and the part on the third rank is the start for the double steps.
    const Bitboard single = shiftBy<S::kUp>(pawns) & f.empty;
    out = addPawnMoves<S::kUp>(out, single & ~S::kLastRank, S::kOwnPawn, nullptr);
    out = addPawnPromotions<S::kUp>(out, single & S::kLastRank, S::kPromotes, f.board, kUnderPromotions);
    // A pawn on e2 (12) reaches 20 and then 28; the step of 16 leads back to 12. Testing both
    // squares for emptiness in turn keeps a pawn from jumping over a man.
    out = addPawnMoves<2 * S::kUp>(out, shiftBy<S::kUp>(single & S::kThirdRank) & f.empty, S::kOwnPawn, nullptr);
    out = addPawnPromotions<S::kFirst>(out, shiftBy<S::kFirst>(pawns & ~S::kNoFirst) & f.enemy & S::kLastRank,
                                       S::kPromotes, f.board, kUnderPromotions);
    out = addPawnPromotions<S::kSecond>(out, shiftBy<S::kSecond>(pawns & ~S::kNoSecond) & f.enemy & S::kLastRank,
                                        S::kPromotes, f.board, kUnderPromotions);
    return out;
}

template <int Us>
MoveEntry* evasions(const Frame& f, MoveEntry* out) {
    using S = Side<Us>;
    // The king is lifted off the board so that squares behind him on a checking line count as
    // attacked: with a rook on e8 and the king on e4, e3 would otherwise look shielded.
    const Bitboard withoutKing = f.occupied ^ SquareBit[f.king];
    out = addMoves(out, f.king, f.safeSquares(KingAttacks[f.king] & f.enemy, withoutKing), pieceCode(kKing, Us),
                   f.board);
    out = addQuiets(out, f.king, f.safeSquares(KingAttacks[f.king] & f.empty, withoutKing), pieceCode(kKing, Us));
    // A count of 1 is a knight or pawn, 2 one slider, and 3 or more two checkers at once, which
    // only a king move can answer.
    if (f.rec->checkCount >= 3) return out;

    const Bitboard checkers = attackersOf(f.pos, f.king) & f.enemy;
    if (!checkers) return out;
    // Double checks have left above, so the lowest bit is the one checker.
    const int checker = lsbIndex(checkers);
    const Bitboard checkerBit = SquareBit[checker];
    // Only a slider's check can be blocked; against a knight or pawn the set stays empty and
    // captures alone remain.
    const Bitboard blocks = f.rec->checkCount == 2 ? Between[checker][f.king] : 0;

    out = addPieceEvasions<Us, kKnight>(f, out, checker, blocks);
    out = addPieceEvasions<Us, kBishop>(f, out, checker, blocks);
    out = addPieceEvasions<Us, kRook>(f, out, checker, blocks);
    out = addPieceEvasions<Us, kQueen>(f, out, checker, blocks);

    const Bitboard pawns = f.p[S::kOwnPawn] & ~f.pinned;
    for (Bitboard takers = PawnAttacks[S::kThem][checker] & pawns; takers; takers &= takers - 1) {
        const int from = lsbIndex(takers);
        // All four promotions are listed at once, as no second generator completes a list of
        // evasions.
        if (checkerBit & S::kLastRank)
            out = addPromotions(out, from, checker, S::kPromotes, f.board[checker], kAllPromotions);
        else
            (out++)->move = packMove(from, checker, S::kOwnPawn, f.board[checker]);
    }
    const int ep = f.rec->epSquare;
    // En passant removes a man who is not on the target square, so it answers the check only when
    // the checker is the pawn that has just made a double step.
    if (ep && checker == ep - S::kUp)
        for (Bitboard takers = PawnAttacks[S::kThem][ep] & pawns; takers; takers &= takers - 1)
            (out++)->move = packMove(lsbIndex(takers), ep, S::kOwnPawn, S::kEpCapture);

    const Bitboard single = shiftBy<S::kUp>(pawns) & f.empty;
    out = addPawnMoves<S::kUp>(out, single & blocks & ~S::kLastRank, S::kOwnPawn, nullptr);
    out = addPawnPromotions<S::kUp>(out, single & blocks & S::kLastRank, S::kPromotes, f.board, kAllPromotions);
    // The square passed over needs only to be empty, while the landing square has to block, so
    // `blocks` is applied after the second shift.
    out = addPawnMoves<2 * S::kUp>(out, shiftBy<S::kUp>(single & S::kThirdRank) & f.empty & blocks, S::kOwnPawn,
                                   nullptr);
    return out;
}

template <int Us>
MoveEntry* quietChecks(const Frame& f, MoveEntry* out) {
    using S = Side<Us>;
    const int enemyKing = f.pos.kingSquare[S::kThem];
    const Bitboard queens = f.p[pieceCode(kQueen, Us)];
    // Own men standing alone between an own slider and the enemy king: one that leaves the line
    // uncovers a check.
    Bitboard candidates = 0;
    for (Bitboard sliders = ((queens | f.p[pieceCode(kRook, Us)]) & RookRays[enemyKing]) |
                            ((queens | f.p[pieceCode(kBishop, Us)]) & BishopRays[enemyKing]);
         sliders; sliders &= sliders - 1) {
        const Bitboard between = Between[lsbIndex(sliders)][enemyKing] & f.occupied;
        if (between && !(between & (between - 1)) && (between & f.own)) candidates |= between;
    }
    // Attacks work both ways: the empty squares a bishop on the enemy king's square would reach
    // are those from which a bishop checks him. The same holds for rook and knight below.
    const Bitboard bishopChecks = bishopAttacks(enemyKing, f.occupied) & f.empty;
    const Bitboard rookChecks = rookAttacks(enemyKing, f.occupied) & f.empty;
    const Bitboard knightChecks = KnightAttacks[enemyKing] & f.empty;
    // Indexed by piece type, in the order queen, rook, bishop, knight from entry 1 on.
    const Bitboard checksOf[6] = {0, bishopChecks | rookChecks, rookChecks, bishopChecks, knightChecks, 0};

    forEachPinned(f, [&](int from, int code, Bitboard line, int) {
        const int type = pieceType(code);
        if (type == kQueen || type == kRook || type == kBishop)
            out = addQuiets(out, from, pieceAttacks(type, from, f.occupied) & line & checksOf[type], code);
        else if (type == kPawn)
            out = addPinnedPawnPushes<Us>(f, out, from, line);
    });

    // The king uncovers a check by leaving the line he blocks. Every square on a line of the enemy
    // king is excluded, which also rules out a step along that same line.
    if (candidates & SquareBit[f.king])
        out = addQuiets(out, f.king,
                        f.safeSquares(KingAttacks[f.king] & f.empty & ~(RookRays[enemyKing] | BishopRays[enemyKing]),
                                      f.occupied),
                        pieceCode(kKing, Us));
    // Castling can check along the rook's new file, so the king's side is tried with the enemy
    // king on the f-file (5) and the queen's side with him on the d-file (3).
    out = addCastling<Us>(f, out, fileOf(enemyKing) == 5, fileOf(enemyKing) == 3);

    auto checking = [&](Bitboard checks) {
        // `checks` is captured by value, because the returned lambda outlives the parameter; what
        // it takes by reference lives until quietChecks ends.
        return [&, checks](int from, Bitboard attacks) {
            // A candidate may go to any empty square. A knight leaves every line, and a bishop or
            // rook able to move along the line it blocks would already be attacking the enemy
            // king.
            return attacks & (candidates & SquareBit[from] ? f.empty : checks);
        };
    };
    out = addPieceMoves<Us, kKnight>(f, out, checking(knightChecks), nullptr);
    out = addPieceMoves<Us, kBishop>(f, out, checking(bishopChecks), nullptr);
    out = addPieceMoves<Us, kRook>(f, out, checking(rookChecks), nullptr);
    // Queens need no candidate case: a queen alone on such a line would already be giving check.
    out = addPieceMoves<Us, kQueen>(f, out, [&](int, Bitboard attacks) { return attacks & checksOf[kQueen]; }, nullptr);

    const Bitboard pawns = f.p[S::kOwnPawn] & ~f.pinned;
    // A pawn on the enemy king's file stays on it when pushed and uncovers nothing; pushed from a
    // rank or diagonal it opens the line.
    const Bitboard offFile = ~fileMask(fileOf(enemyKing));
    const Bitboard pawnChecks = PawnAttacks[S::kThem][enemyKing];
    // The two groups do not overlap, so a push that both uncovers a check and gives one itself is
    // listed once.
    const Bitboard discovering = pawns & candidates, others = pawns & ~candidates;
    out = addPawnMoves<S::kUp>(out, shiftBy<S::kUp>(discovering) & f.empty & offFile & ~S::kLastRank, S::kOwnPawn,
                               nullptr);
    out = addPawnMoves<S::kUp>(out, shiftBy<S::kUp>(others) & f.empty & pawnChecks & ~S::kLastRank, S::kOwnPawn, nullptr);
    auto doublePushes = [&](Bitboard movers) {
        // The start rank is masked before the first shift, and each of the two squares must be
        // empty.
        return shiftBy<S::kUp>(shiftBy<S::kUp>(movers & S::kStartRank) & f.empty) & f.empty;
    };
    out = addPawnMoves<2 * S::kUp>(out, doublePushes(discovering) & offFile, S::kOwnPawn, nullptr);
    out = addPawnMoves<2 * S::kUp>(out, doublePushes(others) & pawnChecks, S::kOwnPawn, nullptr);
    return out;
}

template <int Us>
MoveEntry* pushesTo7th(const Frame& f, MoveEntry* out) {
    using S = Side<Us>;
    forEachPinned(f, [&](int from, int code, Bitboard line, int) {
        // A pinned pawn may step forward only if the pin runs along its file. The square ahead
        // needs no test for emptiness, the pawn being the only man on the line.
        if (code == S::kOwnPawn && (SquareBit[from] & S::kSixthRank) && (line & SquareBit[from + S::kUp]))
            (out++)->move = packMove(from, from + S::kUp, code, 0);
    });
    const Bitboard pawns = f.p[S::kOwnPawn] & ~f.pinned & S::kSixthRank;
    return addPawnMoves<S::kUp>(out, shiftBy<S::kUp>(pawns) & f.empty, S::kOwnPawn, nullptr);
}

// A ply's list that starts within the stack's capacity is always complete,
// even when two more generators extend it; nothing is written past the margin.
bool hasRoom(const Position& pos, const MoveEntry* start) {
    // A list may take kMaxListLength entries, so the last start allowed lies that far before the
    // end of the margin.
    return start <= pos.moveStack + kMoveStackSize + kMoveStackMargin - kMaxListLength;
}

// Runs the generator for the side to move and closes the list.
template <MoveEntry* (*White)(const Frame&, MoveEntry*), MoveEntry* (*Black)(const Frame&, MoveEntry*)>
MoveEntry* generate(Position& pos, PlyRecord* rec, MoveEntry* start) {
    // The next record gets its listStart even if nothing is generated, and a further generator on
    // the same record moves it on. Without room the end equals the start, which a caller cannot
    // tell from a position that has no such moves.
    MoveEntry* end = start;
    if (hasRoom(pos, start)) {
        const Frame frame(pos, rec);
        end = rec->side == kWhite ? White(frame, start) : Black(frame, start);
    }
    (rec + 1)->listStart = end;
    return end;
}

}  // namespace

MoveEntry* genCaptures(Position& pos, PlyRecord* rec, MoveEntry* start) {
    return generate<captures<kWhite>, captures<kBlack>>(pos, rec, start);
}

MoveEntry* genQuiets(Position& pos, PlyRecord* rec, MoveEntry* start) {
    return generate<quiets<kWhite>, quiets<kBlack>>(pos, rec, start);
}

MoveEntry* genEvasions(Position& pos, PlyRecord* rec, MoveEntry* start) {
    // A null start stands for the record's own listStart.
    return generate<evasions<kWhite>, evasions<kBlack>>(pos, rec, start ? start : rec->listStart);
}

MoveEntry* genQuietChecks(Position& pos, PlyRecord* rec, MoveEntry* start) {
    return generate<quietChecks<kWhite>, quietChecks<kBlack>>(pos, rec, start);
}

MoveEntry* genPawnPushesTo7th(Position& pos, PlyRecord* rec, MoveEntry* start) {
    return generate<pushesTo7th<kWhite>, pushesTo7th<kBlack>>(pos, rec, start);
}

MoveEntry* genAllMoves(Position& pos, PlyRecord* rec) {
    if (rec->checkCount) return genEvasions(pos, rec, rec->listStart);
    // The inner call runs first and its end is the start of the outer one, so captures and quiets
    // form one unbroken list and the next record's listStart ends up behind both.
    return genQuiets(pos, rec, genCaptures(pos, rec, rec->listStart));
}
