/*
 * Recognizes simple endings by their material and settles them as draws or with a special score,
 * or only scales one side's advantage. initRecognizers enters each function under black's and
 * white's signatures. In the templates S is the side playing for the win and D is its opponent;
 * each function first checks the exact piece counts and returns false when they do not fit. A true
 * result carries a kind and a score, and its certain flag says whether the verdict also holds in a
 * position that isQuiet rejects.
 */
#include "eval/recognizers.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "board/attacks.h"
#include "eval/endgame.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "eval/pawns.h"
#include "eval/ranks.h"
#include "eval/tables.h"

Recognizer recognizerTable[32][32];
uint32_t recognizerMask[32];

namespace {

constexpr int kNone = 0;
constexpr int kB = kSignatureBishop, kN = kSignatureKnight, kQ = kSignatureQueen, kR = kSignatureRook,
              kP = kSignaturePawn;

// A signature tells which piece types are present but not how many, so the recognizers check the
// numbers themselves through this.
int count(const Position& pos, int type, int colour) { return pos.pieceCount[pieceCode(type, colour)]; }
// Gives the lowest square of the type, which is the piece's own square only when there is exactly
// one. An empty set would give 64, outside every square table, so the count is checked first.
int squareOf(const Position& pos, int type, int colour) {
    return std::countr_zero(pos.pieces[pieceCode(type, colour)]);
}

// A score of S's view, turned to the side to move's view.
bool settle(const PlyRecord& record, RecognizerResult& result, int strong, int32_t kind, int32_t score) {
    // Neither certain nor scale is touched. A score of 200 becomes -200 when the weaker side is to
    // move.
    result.kind = kind;
    result.score = record.side == strong ? score : -score;
    return true;
}

bool draw(RecognizerResult& result, bool certain) {
    // A draw scores 0 from either view, so no side to move is needed here.
    result.kind = kEvalExact;
    result.score = 0;
    result.certain = certain;
    return true;
}

// All of S's pawns on one rook file with the defending king next to its promotion square.
bool rookPawnsHeld(const Position& pos, int strong) {
    int promotion = rookPawnPromotion(pos, strong);
    // A negative promotion square means the pawns do not qualify and must not be used as an index.
    // A distance of 0, the king on the corner itself, also holds.
    return promotion >= 0 && distance[pos.kingSquare[strong ^ 1]][promotion] <= 1;
}

bool kk(EvalWorker&, const Position&, const PlyRecord&, RecognizerResult& result) {
    // Neither bare king can win, so both advantages are scaled to nothing.
    result.scale[0] = result.scale[1] = 0;
    return draw(result, true);
}

template <int S>
bool kbk(EvalWorker&, const Position& pos, const PlyRecord&, RecognizerResult& result) {
    // Two or more bishops share this signature and can win, so they are left to the ordinary
    // evaluation.
    if (count(pos, kBishop, S) != 1) return false;
    result.scale[S] = 0;
    return draw(result, true);
}

template <int S>
bool knk(EvalWorker&, const Position& pos, const PlyRecord&, RecognizerResult& result) {
    int knights = count(pos, kKnight, S);
    if (knights > 2) return false;
    result.scale[S] = 0;
    // One knight can never mate. Two cannot force it, but mating positions exist, so that verdict
    // is not certain.
    return draw(result, knights == 1);
}

template <int S>
bool kpk(EvalWorker&, const Position& pos, const PlyRecord& record, RecognizerResult& result) {
    // A single pawn goes to kpkRule. With more pawns only the blocked rook-file case is settled,
    // and then not as certain.
    if (count(pos, kPawn, S) == 1) return kpkRule(pos, record, S, result);
    return rookPawnsHeld(pos, S) && draw(result, false);
}

template <int S>
bool kbpk(EvalWorker&, const Position& pos, const PlyRecord&, RecognizerResult& result) {
    // rookPawnsHeld has to come first: once it holds, rookPawnPromotion gives a real square for
    // the colour test below.
    if (count(pos, kBishop, S) != 1 || !rookPawnsHeld(pos, S)) return false;
    // A bishop of the corner's colour can drive the king out. With white pawns on the a file the
    // corner a8 is light, so a dark-squared bishop cannot do so and the position is drawn.
    if (isDarkSquare(squareOf(pos, kBishop, S)) == isDarkSquare(rookPawnPromotion(pos, S))) return false;
    return draw(result, true);
}

// S has only pawns, D a single bishop or knight.
template <int S, int MinorType>
bool pawnsAgainstMinor(EvalWorker&, const Position& pos, const PlyRecord& record, RecognizerResult& result) {
    constexpr int D = S ^ 1;
    if (count(pos, MinorType, D) != 1) return false;
    // This holds for any number of pawns; the rest of the function needs exactly one.
    if (rookPawnsHeld(pos, S)) return draw(result, true);
    if (count(pos, kPawn, S) != 1) return false;
    const int pawn = squareOf(pos, kPawn, S), strongKing = pos.kingSquare[S], weakKing = pos.kingSquare[D];
    const Bitboard front = frontFileSpan[S][pawn];
    const int32_t toGo = ranksToGo(S, pawn);
    if (MinorType == kBishop) {
        // A bishop that hits a square on the pawn's path can stop it or give itself up for it. The
        // verdict is not certain, since a capture may remove the bishop first.
        if (bishopAttacks(squareOf(pos, kBishop, D), pos.pieces[kOccupied]) & front) return draw(result, false);
        if (front & squareBit(weakKing)) return draw(result, true);
        // With the strong king next to the pawn and two ranks to go: 50 - 3 - 12 = 35.
        return settle(record, result, S, kEvalRecognised, 50 - 3 * distance[strongKing][pawn] - 6 * toGo);
    }
    if (front & squareBit(weakKing)) return draw(result, true);
    // Against a knight the defending king's distance counts as well: with that king 4 away, the
    // strong king adjacent and two ranks to go, 75 - 3 + 32 - 12 = 92. The knight's own square
    // plays no part.
    return settle(record, result, S, kEvalRecognised,
                  75 - 3 * distance[strongKing][pawn] + 8 * distance[weakKing][pawn] - 6 * toGo);
}

template <int S>
bool kqkp(EvalWorker&, const Position& pos, const PlyRecord& record, RecognizerResult& result) {
    constexpr int D = S ^ 1;
    if (count(pos, kQueen, S) != 1 || count(pos, kPawn, D) != 1) return false;
    const int pawn = squareOf(pos, kPawn, D), weakKing = pos.kingSquare[D];
    // Only a pawn one step from promotion, with its king within two ranks of the promotion rank,
    // is handled here.
    if (relativeRank(D, pawn) != 6 || std::abs(rankOf(weakKing) - promotionRank(D)) > 2) return false;
    // The strong king's distance weighs most: with it 5 squares from the pawn and the defending
    // king adjacent, 200 + 5 - 50 = 155.
    return settle(record, result, S, kEvalRecognised,
                  200 + 5 * distance[weakKing][pawn] - 10 * distance[pos.kingSquare[S]][pawn]);
}

bool kbkb(EvalWorker&, const Position& pos, const PlyRecord&, RecognizerResult& result) {
    int black = count(pos, kBishop, kBlack), white = count(pos, kBishop, kWhite);
    if (black >= 3 || white >= 3) return false;
    if (black == 1 && white == 1) return draw(result, false);
    // With two bishops on at least one side the score keeps its starting value of 0, but only as
    // an evaluation and not as an exact draw.
    result.kind = kEvalRecognised;
    return true;
}

// One piece of the type each: a level ending.
template <int Type>
bool levelPair(EvalWorker&, const Position& pos, const PlyRecord&, RecognizerResult& result) {
    if (count(pos, Type, kBlack) != 1 || count(pos, Type, kWhite) != 1) return false;
    // The score is not written, so the caller must pass a freshly initialised result for the
    // ending to count as level.
    result.kind = kEvalRecognised;
    return true;
}

template <int S>
bool kqkr(EvalWorker&, const Position& pos, const PlyRecord& record, RecognizerResult& result) {
    constexpr int D = S ^ 1;
    if (count(pos, kQueen, S) != 1 || count(pos, kRook, D) != 1) return false;
    const int weakKing = pos.kingSquare[D];
    // The score grows as the defending king leaves the centre, loses touch with its rook and is
    // approached by the strong king. Each step between the kings costs 8.
    int32_t score = 500 - centreTable[weakKing] + 2 * distance[weakKing][squareOf(pos, kRook, D)] -
                    8 * distance[weakKing][pos.kingSquare[S]];
    // checkCount belongs to the side to move, hence the test that S is that side.
    if (record.side == S && record.checkCount) score -= 10;
    return settle(record, result, S, kEvalRecognised, score);
}

template <int S>
bool krkb(EvalWorker&, const Position& pos, const PlyRecord& record, RecognizerResult& result) {
    constexpr int D = S ^ 1;
    if (count(pos, kRook, S) != 1 || count(pos, kBishop, D) != 1) return false;
    const int weakKing = pos.kingSquare[D];
    // One corner table serves both bishop colours: flipping the file turns a1 (0) into h1 (7), a
    // square of the other colour.
    int corner = isDarkSquare(squareOf(pos, kBishop, D)) ? weakKing : weakKing ^ 7;
    // The division keeps the score close to a draw: with the kings 4 apart and a corner value of
    // 0, (70 - 16) / 6 = 9.
    return settle(record, result, S, kEvalRecognised,
                  (70 - 4 * distance[pos.kingSquare[S]][weakKing] - kbnCorner[corner]) / 6);
}

template <int S>
bool krkn(EvalWorker&, const Position& pos, const PlyRecord& record, RecognizerResult& result) {
    constexpr int D = S ^ 1;
    if (count(pos, kRook, S) != 1 || count(pos, kKnight, D) != 1) return false;
    const int weakKing = pos.kingSquare[D];
    // A knight far from its king is the main chance: each square between them adds 4 before the
    // division by 8.
    return settle(record, result, S, kEvalRecognised,
                  (40 - centreTable[weakKing] - distance[pos.kingSquare[S]][weakKing] +
                   4 * distance[squareOf(pos, kKnight, D)][weakKing]) /
                      8);
}

// Extra for a rook that cuts the defending king off along a rank or a file.
int32_t rookCutOff(int rook, int pawn, int weakKing, int strongKing, int strong) {
    // r is the pawn's rank from its own side, counted from 0, so r = 5 means the sixth rank.
    const int toGo = ranksToGo(strong, pawn), r = 7 - toGo;
    int32_t extra = 0;
    int low = std::min(rankOf(weakKing), rankOf(pawn)), high = std::max(rankOf(weakKing), rankOf(pawn));
    // The rank cut needs the defending king behind the pawn and the rook's rank strictly between
    // the two. A pawn on the fifth rank, with 3 to go, gives 100 - 15 = 85.
    if (relativeRank(strong, weakKing) < relativeRank(strong, pawn) && rankOf(rook) > low && rankOf(rook) < high)
        extra += 100 - 5 * toGo;
    int fileLow = std::min(fileOf(pawn), fileOf(weakKing)), fileHigh = std::max(fileOf(pawn), fileOf(weakKing));
    // n is the rook's distance in files from the pawn, or 0 unless it stands strictly between pawn
    // and king. With a pawn on d, the king on g and the rook on f, n = 2.
    int n = fileOf(rook) > fileLow && fileOf(rook) < fileHigh ? std::abs(fileOf(rook) - fileOf(pawn)) : 0;
    // Rook pawns earn nothing for a file cut, but keep what the rank cut gave.
    if (n == 0 || fileOf(pawn) == 0 || fileOf(pawn) == 7) return extra;
    const int32_t bonus = 150 - 5 * toGo;
    // A pawn on the sixth or seventh rank counts only with its king beside it. On the sixth the
    // bonus is 140, and up to 268 with the king cut off widely and the rook on its fourth to sixth
    // rank.
    if (distance[pawn][strongKing] <= 1 && r >= 5) {
        int rookRank = relativeRank(strong, rook);
        extra += bonus + (n >= 2 ? 64 : 0) + (rookRank >= 3 && rookRank <= 5 ? 64 : 0);
    } else if (r == 3 || r == 4) {
        bool centre = fileOf(pawn) >= 2 && fileOf(pawn) <= 5;
        // A c to f pawn needs two files between it and the rook on the fifth rank and three on the
        // fourth; a b or g pawn needs three on either. The strong king's place does not matter
        // here.
        if (centre ? (n >= 2 && r == 4) || (n >= 3 && r == 3) : n >= 3) extra += bonus;
    }
    return extra;
}

template <int S>
bool krpkr(EvalWorker&, const Position& pos, const PlyRecord& record, RecognizerResult& result) {
    constexpr int D = S ^ 1;
    if (count(pos, kRook, S) != 1 || count(pos, kPawn, S) != 1 || count(pos, kRook, D) != 1) return false;
    const int pawn = squareOf(pos, kPawn, S), rook = squareOf(pos, kRook, S);
    const int strongKing = pos.kingSquare[S], weakKing = pos.kingSquare[D];
    // With the pawn on the sixth rank, its king adjacent and the defending king 3 away: 50 + 18 -
    // 5 - 12 = 51, before any cut-off extra. The defending rook must exist, but its square is not
    // used.
    int32_t score = 50 + 6 * distance[pawn][weakKing] - 5 * distance[pawn][strongKing] - 6 * ranksToGo(S, pawn);
    score += rookCutOff(rook, pawn, weakKing, strongKing, S);
    return settle(record, result, S, kEvalRecognised, score);
}

template <int S>
bool kbpkb(EvalWorker& eval, const Position& pos, const PlyRecord& record, RecognizerResult& result) {
    constexpr int D = S ^ 1;
    if (count(pos, kBishop, S) != 1 || count(pos, kBishop, D) != 1) return false;
    const PawnSide& side = evaluatePawns(eval, pos, record).side[S];
    // Doubled pawns may pass, since only the number of files is tested. That is why the lowest
    // pawn is enough to find the promotion square.
    if (std::popcount(unsigned(side.pawnFiles)) != 1) return false;
    const Bitboard pawns = pos.pieces[pieceCode(kPawn, S)];
    const int pawn = std::countr_zero(pawns), promotion = squareAt(fileOf(pawn), promotionRank(S));
    const int strongKing = pos.kingSquare[S], weakKing = pos.kingSquare[D];
    const int ownBishop = squareOf(pos, kBishop, S), enemyBishop = squareOf(pos, kBishop, D);
    // The most advanced pawn is the highest bit for white and the lowest for black.
    const int leader = S == kWhite ? 63 - std::countl_zero(pawns) : std::countr_zero(pawns);
    // The defending king blocks the foremost pawn on a square the strong bishop can never attack,
    // so it cannot be driven away.
    if ((frontFileSpan[S][leader] & squareBit(weakKing)) && isDarkSquare(weakKing) != isDarkSquare(ownBishop))
        return draw(result, false);
    if (distance[weakKing][promotion] <= 2 && distance[strongKing][promotion] > 3) {
        // Halves S's advantage (128 of 256). Returning false leaves the score to the ordinary
        // evaluation, with this scale applied.
        result.scale[S] = 128;
        return false;
    }
    if (std::popcount(pawns) > 1) return false;
    // A pawn on the fifth rank with its king adjacent gives 8 + 24 - 3 = 29. A distant king can
    // push w below 0: on the second rank and 7 away it is -7.
    int32_t w = 8 + 6 * relativeRank(S, pawn) - 3 * distance[pawn][strongKing];
    if (!(bishopAttacks(enemyBishop, pos.pieces[kOccupied]) & frontFileSpan[S][pawn]))
        return settle(record, result, S, kEvalRecognised, w);
    // The enemy bishop covers the path here. With bishops of the same colour S can still challenge
    // it and keeps half, 29 becoming 14; with opposite colours the result is a draw.
    if (isDarkSquare(enemyBishop) == isDarkSquare(ownBishop)) return settle(record, result, S, kEvalRecognised, w / 2);
    return draw(result, false);
}

// One row per material pair: black's signature, white's signature, recognizer.
struct RecognizerRow {
    int black;
    int white;
    Recognizer recognizer;
};

// Uneven pairs appear twice with the colours swapped, and S names the side with the winning
// chances. Pairs that are alike for both sides need one row, because their functions treat the
// colours the same.
constexpr RecognizerRow kRecognizerRows[] = {
    {kNone, kNone, kk},
    {kNone, kB, kbk<kWhite>},
    {kB, kNone, kbk<kBlack>},
    {kNone, kN, knk<kWhite>},
    {kN, kNone, knk<kBlack>},
    {kNone, kP, kpk<kWhite>},
    {kP, kNone, kpk<kBlack>},
    {kNone, kB | kP, kbpk<kWhite>},
    {kB | kP, kNone, kbpk<kBlack>},
    {kB, kP, pawnsAgainstMinor<kWhite, kBishop>},
    {kP, kB, pawnsAgainstMinor<kBlack, kBishop>},
    {kN, kP, pawnsAgainstMinor<kWhite, kKnight>},
    {kP, kN, pawnsAgainstMinor<kBlack, kKnight>},
    {kP, kQ, kqkp<kWhite>},
    {kQ, kP, kqkp<kBlack>},
    {kB, kB, kbkb},
    {kR, kR, levelPair<kRook>},
    {kQ, kQ, levelPair<kQueen>},
    {kR, kQ, kqkr<kWhite>},
    {kQ, kR, kqkr<kBlack>},
    {kB, kR, krkb<kWhite>},
    {kR, kB, krkb<kBlack>},
    {kN, kR, krkn<kWhite>},
    {kR, kN, krkn<kBlack>},
    {kR, kR | kP, krpkr<kWhite>},
    {kR | kP, kR, krpkr<kBlack>},
    {kB, kB | kP, kbpkb<kWhite>},
    {kB | kP, kB, kbpkb<kBlack>},
};
static_assert(std::size(kRecognizerRows) == 28);

}  // namespace

void initRecognizers() {
    std::memset(recognizerTable, 0, sizeof recognizerTable);
    std::memset(recognizerMask, 0, sizeof recognizerMask);
    for (const RecognizerRow& row : kRecognizerRows) {
        // A second row for the same pair would silently replace the first. The table and the mask
        // must be set together, since the mask is defined to show exactly the filled cells.
        recognizerTable[row.black][row.white] = row.recognizer;
        recognizerMask[row.black] |= 1u << row.white;
    }
}

bool hasCapture(const Position& pos, int colour) {
    const int enemy = colour ^ 1;
    const Bitboard targets = pos.pieces[colourSet(enemy)], occupied = pos.pieces[kOccupied];
    // Attacks alone count here, even if the capture would expose the own king. This can only make
    // a position look less quiet than it is.
    for (Bitboard set = pos.pieces[kBlackKnight + colour]; set; set &= set - 1)
        if (KnightAttacks[std::countr_zero(set)] & targets) return true;
    // Queens appear in both slider loops, once for their diagonals and once for their ranks and
    // files.
    for (Bitboard set = pos.pieces[kBlackBishop + colour] | pos.pieces[kBlackQueen + colour]; set; set &= set - 1)
        if (bishopAttacks(std::countr_zero(set), occupied) & targets) return true;
    for (Bitboard set = pos.pieces[kBlackRook + colour] | pos.pieces[kBlackQueen + colour]; set; set &= set - 1)
        if (rookAttacks(std::countr_zero(set), occupied) & targets) return true;
    for (Bitboard set = KingAttacks[pos.kingSquare[colour]] & targets; set; set &= set - 1)
        if (!isAttacked(pos, std::countr_zero(set), enemy)) return true;
    const Bitboard pawns = pos.pieces[kBlackPawn + colour];
    if (pawnAttackSet(pawns, colour) & targets) return true;
    // Only pawns one step from promotion are kept before the shift: the seventh rank for white and
    // the second for black.
    const Bitboard pushes = colour == kWhite ? (pawns & 0x00FF000000000000ull) << 8 : (pawns & 0xFF00ull) >> 8;
    // A push counts only when the square ahead is empty. It is treated like a capture because
    // promotion changes the material.
    return pushes & pos.pieces[kEmptySquares];
}

bool isQuiet(const Position& pos, const PlyRecord& record) {
    return record.checkCount == 0 && !hasCapture(pos, kBlack) && !hasCapture(pos, kWhite);
}
