#include "board/position.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include "board/attacks.h"
#include "board/keys.h"
#include "board/makemove.h"

namespace {

// Reads a FEN text without ever passing its terminating zero.
struct FenReader {
    const char* at;

    char peek() const { return *at; }
    char take() { return *at ? *at++ : '\0'; }
    void skipOne() { take(); }

    // A decimal digit run, kept below `cap`; `found` tells whether there was one.
    int number(int cap, bool& found) {
        int value = 0;
        found = false;
        while (std::isdigit(static_cast<unsigned char>(*at))) {
            found = true;
            value = value * 10 + (*at++ - '0');
            if (value > cap) value = cap;
        }
        return value;
    }
};

int pieceTypeOfLetter(char letter) {
    switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'k': return kKing;
    case 'q': return kQueen;
    case 'r': return kRook;
    case 'b': return kBishop;
    case 'n': return kKnight;
    case 'p': return kPawn;
    default: return -1;
    }
}

void clearRoot(Position& pos, PlyRecord* root) {
    root->epSquare = 0;
    root->castleRights = 0;
    root->checkCount = 0;
    root->key = 0;
    root->pawnKey = 0;
    root->pinned = 0;
    root->pinners = 0;
    root->ownMaterial = root->oppMaterial = 0;
    root->ownPawnMaterial = root->oppPawnMaterial = 0;
    root->halfmoveClock = 0;
    root->lastCaptureSquare = -1;
    root->evalPartial = 0;
    root->evalValid = 0;
    std::memset(pos.board, 0, sizeof pos.board);
    std::memset(pos.pieces, 0, sizeof pos.pieces);
    std::memset(pos.materialSignature, 0, sizeof pos.materialSignature);
    std::memset(pos.pieceCount, 0, sizeof pos.pieceCount);
}

// Material is collected with white's sums in the own fields.
void placePiece(Position& pos, PlyRecord* root, int code, int square) {
    const int colour = pieceColour(code);
    root->key ^= pieceSquareKey[code][square];
    pos.board[square] = uint8_t(code);
    pos.pieces[code] |= SquareBit[square];
    pos.pieces[colourSet(colour)] |= SquareBit[square];
    if (pieceType(code) == kKing) {
        pos.kingSquare[colour] = uint8_t(square);
        return;
    }
    ++pos.pieceCount[code];
    pos.materialSignature[colour] |= kSignatureBit[pieceType(code)];
    if (pieceType(code) == kPawn) {
        root->pawnKey ^= pieceSquareKey[code][square];
        (colour == kWhite ? root->ownPawnMaterial : root->oppPawnMaterial) += kPawnValue;
    } else {
        (colour == kWhite ? root->ownMaterial : root->oppMaterial) += kMaterialValue[code];
    }
}

void readRanks(FenReader& fen, Position& pos, PlyRecord* root) {
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8;) {
            const char c = fen.peek();
            if (c == '\0') return;
            if (std::isdigit(static_cast<unsigned char>(c))) {
                bool found;
                file += fen.number(8, found);
                continue;
            }
            fen.skipOne();
            const int type = pieceTypeOfLetter(c);
            const int colour = std::isupper(static_cast<unsigned char>(c)) ? kWhite : kBlack;
            if (type >= 0) placePiece(pos, root, pieceCode(type, colour), squareAt(file, rank));
            ++file;
        }
        fen.skipOne();
    }
}

void readBoard(FenReader& fen, Position& pos, PlyRecord* root) {
    readRanks(fen, pos, root);
    pos.pieces[kOccupied] = pos.pieces[kBlackPieces] | pos.pieces[kWhitePieces];
    pos.pieces[kEmptySquares] = ~pos.pieces[kOccupied];
}

// Rights whose king and rook are not on their home squares are dropped, so
// that castling never moves a piece that is not there.
int possibleRights(const Position& pos, int rights) {
    for (const CastlingHome& r : kCastlingHomes)
        if (!(pos.pieces[pieceCode(kKing, r.colour)] & SquareBit[r.kingSquare]) ||
            !(pos.pieces[pieceCode(kRook, r.colour)] & SquareBit[r.rookSquare]))
            rights &= ~r.bit;
    return rights;
}

int readCastling(FenReader& fen) {
    fen.skipOne();
    if (fen.peek() == '-') {
        fen.skipOne();
        return 0;
    }
    int rights = 0;
    while (std::isalpha(static_cast<unsigned char>(fen.peek()))) {
        switch (fen.take()) {
        case 'K': rights |= kWhiteKingSide; break;
        case 'Q': rights |= kWhiteQueenSide; break;
        case 'k': rights |= kBlackKingSide; break;
        case 'q': rights |= kBlackQueenSide; break;
        default: break;
        }
    }
    return rights;
}

// The en-passant square, kept only when the pawn that has just made its
// double step stands in front of it and a pawn of the side to move can take.
int readEnPassant(FenReader& fen, const Position& pos, const PlyRecord* root) {
    fen.skipOne();
    if (fen.peek() == '-') {
        fen.skipOne();
        return 0;
    }
    const char file = fen.peek();
    if (file < 'a' || file > 'h') return 0;
    fen.skipOne();
    const char rank = fen.peek();
    if (rank < '1' || rank > '8') return 0;
    fen.skipOne();
    const int square = squareAt(file - 'a', rank - '1');
    const int side = root->side;
    const int pusher = side == kWhite ? square - 8 : square + 8;
    if (rankOf(square) != (side == kWhite ? 5 : 2)) return 0;
    if (pos.pieces[kOccupied] & SquareBit[square]) return 0;
    if (!(pos.pieces[pieceCode(kPawn, side ^ 1)] & SquareBit[pusher])) return 0;
    if (!(PawnAttacks[side ^ 1][square] & pos.pieces[pieceCode(kPawn, side)])) return 0;
    return square;
}

// Adds the knight or pawn check to the slider checks of scanPinsAndChecks.
void addLeaperCheck(const Position& pos, PlyRecord* root) {
    const int us = root->side, them = root->otherSide, king = pos.kingSquare[us];
    if ((KnightAttacks[king] & pos.pieces[pieceCode(kKnight, them)]) ||
        (PawnAttacks[us][king] & pos.pieces[pieceCode(kPawn, them)]))
        root->checkCount += 1;
}

}  // namespace

void parseFen(Position& pos, PlyRecord* root, const char* text) {
    FenReader fen{text ? text : ""};
    clearRoot(pos, root);
    readBoard(fen, pos, root);

    root->side = fen.take() == 'w' ? kWhite : kBlack;
    root->otherSide = root->side ^ 1;
    pos.game.setupSide = root->side;
    if (root->side == kBlack) {
        root->key ^= sideKey;
        std::swap(root->ownMaterial, root->oppMaterial);
        std::swap(root->ownPawnMaterial, root->oppPawnMaterial);
    }

    root->castleRights = uint8_t(possibleRights(pos, readCastling(fen)));
    root->key ^= castleKey[root->castleRights];

    root->epSquare = uint8_t(readEnPassant(fen, pos, root));
    if (root->epSquare) root->key ^= epKey[fileOf(root->epSquare)];

    bool found;
    fen.skipOne();
    root->halfmoveClock = fen.number(1000000, found);
    fen.skipOne();
    const int fullMove = fen.number(1000000, found);
    pos.game.fullMoveNumber = fullMove > 0 ? fullMove : 1;

    scanPinsAndChecks(pos, root);
    addLeaperCheck(pos, root);
}

void resetPlyStack(Position& pos) {
    for (int n = 1; n < kMaxPly; ++n) pos.ply[n].side = pos.ply[0].side ^ (n & 1);
    pos.ply[0].inVerification = 0;
    pos.ply[0].listStart = pos.moveStack;
}

int setBoard(Position& pos, const char* fen) {
    if (!fen) fen = "";
    parseFen(pos, pos.ply, fen);
    if (fen != pos.game.setupFen) std::snprintf(pos.game.setupFen, sizeof pos.game.setupFen, "%s", fen);
    pos.game.historyLength = 0;
    resetPlyStack(pos);
    pos.game.keyHistory[0] = pos.ply[0].key;
    return 1;
}

char* moveToText(Move move, char* buffer) {
    if (move == 0) {
        std::memcpy(buffer, "0000", 5);
        return buffer;
    }
    const int from = moveFrom(move), to = moveTo(move);
    buffer[0] = char('a' + fileOf(from));
    buffer[1] = char('1' + rankOf(from));
    buffer[2] = char('a' + fileOf(to));
    buffer[3] = char('1' + rankOf(to));
    buffer[4] = isPromotion(move) ? kPromotionLetter[movePromotion(move)] : '\0';
    buffer[5] = '\0';
    return buffer;
}
