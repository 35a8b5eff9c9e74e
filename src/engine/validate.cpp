#include "engine/validate.h"

#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/position.h"
#include "engine/apply_options.h"
#include "engine/context.h"

namespace {

constexpr size_t kMaxFenLength = 255;

// FenBoard: the placement field read into squares, for the checks that the
// parser itself does not make. Cells hold the FEN letter or 0 when empty.
struct FenBoard {
    char cell[64];
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the placement field; false unless it is 8 ranks of exactly 8 files
// of known letters and single digits (the set-up reads a run of digits as one
// number: "34K" would be a rank of 34 files and lose its king).
bool readPlacement(const char* field, size_t length, FenBoard& board) {
    std::memset(board.cell, 0, sizeof board.cell);
    int rank = 7, file = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = field[i];
        if (c == '/') {
            if (file != 8 || rank == 0) return false;
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            if (i > 0 && isDigit(field[i - 1])) return false;
            file += c - '0';
            if (file > 8) return false;
        } else if (std::strchr("pnbrqkPNBRQK", c)) {
            if (file >= 8) return false;
            board.cell[rank * 8 + file++] = c;
        } else {
            return false;
        }
    }
    return rank == 0 && file == 8;
}

bool materialIsLegal(const FenBoard& board) {
    int kings[2] = {0, 0}, pawns[2] = {0, 0}, men[2] = {0, 0};
    for (int square = 0; square < 64; ++square) {
        char c = board.cell[square];
        if (!c) continue;
        int colour = c >= 'A' && c <= 'Z' ? kWhite : kBlack;
        ++men[colour];
        if (c == 'k' || c == 'K') ++kings[colour];
        if (c == 'p' || c == 'P') {
            ++pawns[colour];
            if (rankOf(square) == 0 || rankOf(square) == 7) return false;
        }
    }
    for (int colour = 0; colour < 2; ++colour)
        if (kings[colour] != 1 || pawns[colour] > 8 || men[colour] > 16) return false;
    return true;
}

// Splits off the next blank-separated field; false when there is none.
bool nextField(const char*& cursor, const char*& field, size_t& length) {
    while (*cursor == ' ') ++cursor;
    if (!*cursor) return false;
    field = cursor;
    while (*cursor && *cursor != ' ') ++cursor;
    length = static_cast<size_t>(cursor - field);
    return true;
}

// The file of the colour's king on its back rank, -1 when it stands elsewhere.
int backRankKingFile(const FenBoard& board, int colour) {
    const int rank = colour == kWhite ? 0 : 7;
    for (int file = 0; file < 8; ++file)
        if (board.cell[rank * 8 + file] == (colour == kWhite ? 'K' : 'k')) return file;
    return -1;
}

// Whether the castling field names one side of a king twice ("GH", "KH",
// "ABGH", "KK"): each colour has one right a side, so such a field is
// malformed whatever rights the board allows. K and Q name their side, a
// file letter the side of the king it stands on.
bool namesASideTwice(const char* field, size_t length, const FenBoard& board) {
    bool named[2][2] = {};
    for (size_t i = 0; i < length; ++i) {
        const int letter = static_cast<unsigned char>(field[i]);
        const int colour = std::isupper(letter) ? kWhite : kBlack;
        const int lower = std::tolower(letter), kingFile = backRankKingFile(board, colour);
        int kingSide;
        if (lower == 'k' || lower == 'q')
            kingSide = lower == 'k';
        else if (lower >= 'a' && lower <= 'h' && kingFile >= 0 && lower - 'a' != kingFile)
            kingSide = lower - 'a' > kingFile;
        else
            continue;
        if (named[colour][kingSide]) return true;
        named[colour][kingSide] = true;
    }
    return false;
}

// Builds the cleaned FEN text; false when the text is no legal position.
bool cleanFen(const char* fen, char* out, size_t size) {
    if (std::strlen(fen) > kMaxFenLength) return false;
    const char* cursor = fen;
    const char* placement;
    const char* side;
    size_t placementLength, sideLength;
    if (!nextField(cursor, placement, placementLength) || !nextField(cursor, side, sideLength)) return false;
    FenBoard board;
    if (!readPlacement(placement, placementLength, board) || !materialIsLegal(board)) return false;
    if (sideLength != 1 || (side[0] != 'w' && side[0] != 'b')) return false;
    const char* castling;
    size_t castlingLength;
    const char* rest = cursor;
    if (nextField(rest, castling, castlingLength) && namesASideTwice(castling, castlingLength, board)) return false;

    std::snprintf(out, size, "%.*s %c%s", static_cast<int>(placementLength), placement, side[0], cursor);
    return true;
}

bool opponentInCheck(const Position& pos) {
    int side = pos.ply[0].side;
    return isAttacked(pos, pos.kingSquare[side ^ 1], side);
}

bool isSlider(int square, const Position& pos) {
    int type = pieceType(pos.board[square]);
    return type == kQueen || type == kRook || type == kBishop;
}

// Whether a pawn of the colour can step or take from `from` to `to`.
bool pawnCouldGo(const Position& pos, int colour, int from, int to) {
    if (rankOf(from) == 0 || rankOf(from) == 7) return false;
    int forward = colour == kWhite ? 8 : -8, startRank = colour == kWhite ? 1 : 6;
    bool doubleStep = rankOf(from) == startRank && to == from + 2 * forward &&
                      !(pos.pieces[kOccupied] & SquareBit[from + forward]);
    return to == from + forward || doubleStep || (PawnAttacks[colour][from] & SquareBit[to]);
}

// Whether the man on `to` can have come there from the empty square `from`
// in one move, a promotion included. The squares it crossed are as empty
// now as they were then: the move changed only its own two squares.
bool couldHaveComeFrom(const Position& pos, int from, int to) {
    int code = pos.board[to], colour = pieceColour(code);
    Bitboard target = SquareBit[to], occupied = pos.pieces[kOccupied];
    bool promoted = rankOf(to) == (colour == kWhite ? 7 : 0) && pawnCouldGo(pos, colour, from, to);
    switch (pieceType(code)) {
    case kKnight: return promoted || (KnightAttacks[from] & target);
    case kBishop: return promoted || (bishopAttacks(from, occupied) & target);
    case kRook: return promoted || (rookAttacks(from, occupied) & target);
    case kQueen: return promoted || (queenAttacks(from, occupied) & target);
    case kPawn: return pawnCouldGo(pos, colour, from, to);
    default: return false;
    }
}

// Whether the slider's check on the king can have been uncovered by the
// checker on `mover` leaving a square between them.
bool uncoveredBy(const Position& pos, int king, int slider, int mover) {
    if (!isSlider(slider, pos)) return false;
    for (Bitboard gap = Between[slider][king]; gap; gap &= gap - 1)
        if (couldHaveComeFrom(pos, lsbIndex(gap), mover)) return true;
    return false;
}

// Whether an en-passant capture can have uncovered both sliders' checks:
// it empties, side by side on its fifth rank, the square the pawn left (on
// the first slider's line) and the square of the pawn it took (on the
// second's), and its pawn stands in front of the second.
bool enPassantUncovered(const Position& pos, int king, int first, int second) {
    if (!isSlider(first, pos) || !isSlider(second, pos)) return false;
    int colour = pieceColour(pos.board[first]);
    int fifthRank = colour == kWhite ? 4 : 3, forward = colour == kWhite ? 8 : -8;
    for (Bitboard left = Between[first][king]; left; left &= left - 1)
        for (Bitboard taken = Between[second][king]; taken; taken &= taken - 1) {
            int from = lsbIndex(left), capture = lsbIndex(taken);
            if (rankOf(from) == fifthRank && rankOf(capture) == fifthRank &&
                (fileOf(from) - fileOf(capture) == 1 || fileOf(capture) - fileOf(from) == 1) &&
                (pos.pieces[pieceCode(kPawn, colour)] & SquareBit[capture + forward]))
                return true;
        }
    return false;
}

}  // namespace

bool checksReachable(const Position& pos, int side) {
    int king = pos.kingSquare[side];
    Bitboard checkers = attackersOf(pos, king) & pos.pieces[colourSet(side ^ 1)];
    if (std::popcount(checkers) != 2) return std::popcount(checkers) < 2;
    int one = lsbIndex(checkers), other = lsbIndex(checkers & (checkers - 1));
    return uncoveredBy(pos, king, one, other) || uncoveredBy(pos, king, other, one) ||
           enPassantUncovered(pos, king, one, other) || enPassantUncovered(pos, king, other, one);
}

bool setValidatedBoard(EngineContext& ctx, const char* fen) {
    char cleaned[kMaxFenLength + 16];
    if (!cleanFen(fen, cleaned, sizeof cleaned)) return false;
    const CastlingRules rules = castlingRules();
    Position& trial = ctx.setupTrial;
    setBoard(trial, cleaned, rules);
    if (opponentInCheck(trial) || !checksReachable(trial, trial.ply[0].side)) return false;
    setBoard(ctx.worker.pos, cleaned, rules);
    return true;
}
