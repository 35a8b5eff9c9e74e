#include "engine/validate.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/position.h"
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

// The castling field with the rights whose king and rook are not at home left out.
void keepPossibleRights(const char* field, size_t length, const FenBoard& board, char* out) {
    size_t used = 0;
    for (const CastlingHome& right : kCastlingHomes) {
        if (!std::memchr(field, right.letter, length)) continue;
        char king = right.colour == kWhite ? 'K' : 'k', rook = right.colour == kWhite ? 'R' : 'r';
        if (board.cell[right.kingSquare] == king && board.cell[right.rookSquare] == rook) out[used++] = right.letter;
    }
    if (used == 0) out[used++] = '-';
    out[used] = '\0';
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

    const char* castling = "-";
    size_t castlingLength = 1;
    nextField(cursor, castling, castlingLength);
    char rights[8];
    keepPossibleRights(castling, castlingLength, board, rights);
    std::snprintf(out, size, "%.*s %c %s%s", static_cast<int>(placementLength), placement, side[0], rights, cursor);
    return true;
}

bool opponentInCheck(const Position& pos) {
    int side = pos.ply[0].side;
    return isAttacked(pos, pos.kingSquare[side ^ 1], side);
}

Position scratch;

}  // namespace

bool setValidatedBoard(EngineContext& ctx, const char* fen) {
    char cleaned[kMaxFenLength + 16];
    if (!cleanFen(fen, cleaned, sizeof cleaned)) return false;
    setBoard(scratch, cleaned);
    if (opponentInCheck(scratch)) return false;
    setBoard(ctx.worker.pos, cleaned);
    return true;
}
