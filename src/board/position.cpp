#include "board/position.h"

#include <algorithm>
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

constexpr int backRank(int colour) { return colour == kWhite ? 0 : 7; }

// The square of the colour's king when it is its only king and stands on its back rank, else -1.
int homeKing(const Position& pos, int colour) {
    const Bitboard king = pos.pieces[pieceCode(kKing, colour)];
    if (!king || (king & (king - 1))) return -1;
    const int square = lsbIndex(king);
    return rankOf(square) == backRank(colour) ? square : -1;
}

bool rookOn(const Position& pos, int colour, int square) {
    return pos.pieces[pieceCode(kRook, colour)] & SquareBit[square];
}

// The rook a castling letter names, -1 when there is none: K or Q (k, q)
// the outermost rook on that side of the king, a file letter (X-FEN's for an
// inner rook, Shredder-FEN's for any) the rook on that file.
int castlingRook(const Position& pos, int colour, int king, char letter) {
    const int rank = backRank(colour), kingFile = fileOf(king);
    const int lower = std::tolower(static_cast<unsigned char>(letter));
    if (lower == 'k' || lower == 'q') {
        const int step = lower == 'k' ? -1 : 1;
        for (int file = lower == 'k' ? 7 : 0; file != kingFile; file += step)
            if (rookOn(pos, colour, squareAt(file, rank))) return squareAt(file, rank);
        return -1;
    }
    if (lower < 'a' || lower > 'h' || lower - 'a' == kingFile) return -1;
    return rookOn(pos, colour, squareAt(lower - 'a', rank)) ? squareAt(lower - 'a', rank) : -1;
}

// The squares of a rank from one square to another, both included.
Bitboard span(int from, int to) { return Between[from][to] | SquareBit[from] | SquareBit[to]; }

// Records the squares of a castling right and clears it from the mask of its king's and rook's squares.
void addCastlingRight(Position& pos, CastlingRules rules, int index, int king, int rook) {
    const bool kingSide = index % 2 == 0;
    const int rank = rankOf(king);
    CastlingRight& right = pos.castling[index];
    right.kingFrom = uint8_t(king);
    right.rookFrom = uint8_t(rook);
    right.kingTo = uint8_t(squareAt(kingSide ? 6 : 2, rank));
    right.rookTo = uint8_t(squareAt(kingSide ? 5 : 3, rank));
    const int colour = rank == 0 ? kWhite : kBlack;
    right.move = rules == CastlingRules::kChess960 ? packMove(king, rook, kBlackCastles | colour, 0) | kChess960Castle
                                                   : packMove(king, right.kingTo, kBlackCastles | colour, 0);
    right.castlers = SquareBit[king] | SquareBit[rook];
    right.mustBeEmpty = (span(king, right.kingTo) | span(rook, right.rookTo)) & ~right.castlers;
    right.kingPath = Between[king][right.kingTo] | SquareBit[right.kingTo];
    pos.castleMask[king] &= uint8_t(~(1 << index));
    pos.castleMask[rook] &= uint8_t(~(1 << index));
}

// A right is kept when its king stands on the back rank with the rook it
// names on the same side; in standard chess only the king of e1 (e8) with
// the rook of the corner, so that castling never moves a piece that is not there.
int readCastlingRight(Position& pos, CastlingRules rules, char letter, int rights) {
    const int colour = std::isupper(static_cast<unsigned char>(letter)) ? kWhite : kBlack;
    const int king = homeKing(pos, colour);
    if (king < 0) return rights;
    const int rook = castlingRook(pos, colour, king, letter);
    if (rook < 0) return rights;
    const bool kingSide = fileOf(rook) > fileOf(king);
    const int index = castlingIndex(colour, kingSide);
    if (rights & (1 << index)) return rights;
    if (rules == CastlingRules::kStandard && (fileOf(king) != 4 || fileOf(rook) != (kingSide ? 7 : 0))) return rights;
    addCastlingRight(pos, rules, index, king, rook);
    return rights | 1 << index;
}

// The key of every rights byte: the byte's own key and the files of its rooks.
void fillCastleKeys(Position& pos, int rights) {
    for (int byte = 0; byte < 16; ++byte) {
        uint64_t key = castleKey[byte];
        for (int index = 0; index < 4; ++index)
            if (byte & rights & (1 << index)) key ^= castleFileKey[index][fileOf(pos.castling[index].rookFrom)];
        pos.castleKeys[byte] = key;
    }
}

int readCastling(FenReader& fen, Position& pos, CastlingRules rules) {
    std::memset(pos.castling, 0, sizeof pos.castling);
    std::memset(pos.castleMask, 0xFF, sizeof pos.castleMask);
    int rights = 0;
    fen.skipOne();
    if (fen.peek() == '-') {
        fen.skipOne();
    } else {
        while (std::isalpha(static_cast<unsigned char>(fen.peek()))) rights = readCastlingRight(pos, rules, fen.take(), rights);
    }
    fillCastleKeys(pos, rights);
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

void parseFen(Position& pos, PlyRecord* root, const char* text, CastlingRules rules) {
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

    root->castleRights = uint8_t(readCastling(fen, pos, rules));
    root->key ^= pos.castleKeys[root->castleRights];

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
    pos.ply[0].listStart = pos.moveStack;
}

namespace {

// The used part of the game record: the moves made and their keys.
void copyGame(GameRecord& to, const GameRecord& from) {
    std::memcpy(to.setupFen, from.setupFen, sizeof to.setupFen);
    to.setupRules = from.setupRules;
    to.gameMoves.resize(from.gameMoves.size());
    to.keyHistory.resize(from.keyHistory.size());
    std::copy_n(from.gameMoves.begin(), from.historyLength, to.gameMoves.begin());
    std::copy_n(from.keyHistory.begin(), from.historyLength + 1, to.keyHistory.begin());
    to.historyLength = from.historyLength;
    to.fullMoveNumber = from.fullMoveNumber;
    to.setupSide = from.setupSide;
}

}  // namespace

void copyPosition(Position& to, const Position& from) {
    std::memcpy(to.board, from.board, sizeof to.board);
    std::memcpy(to.pieces, from.pieces, sizeof to.pieces);
    std::memcpy(to.kingSquare, from.kingSquare, sizeof to.kingSquare);
    std::memcpy(to.materialSignature, from.materialSignature, sizeof to.materialSignature);
    std::memcpy(to.pieceCount, from.pieceCount, sizeof to.pieceCount);
    std::memcpy(to.castling, from.castling, sizeof to.castling);
    std::memcpy(to.castleMask, from.castleMask, sizeof to.castleMask);
    std::memcpy(to.castleKeys, from.castleKeys, sizeof to.castleKeys);
    to.ply[0] = from.ply[0];
    copyGame(to.game, from.game);
    resetPlyStack(to);
}

int setBoard(Position& pos, const char* fen, CastlingRules rules) {
    if (!fen) fen = "";
    parseFen(pos, pos.ply, fen, rules);
    pos.game.setupRules = rules;
    if (fen != pos.game.setupFen) std::snprintf(pos.game.setupFen, sizeof pos.game.setupFen, "%s", fen);
    pos.game.historyLength = 0;
    resetPlyStack(pos);
    pos.game.keyHistory[0] = pos.ply[0].key;
    return 1;
}

char* moveToText(Move move, char* buffer, CastlingNotation notation) {
    if (move == 0) {
        std::memcpy(buffer, "0000", 5);
        return buffer;
    }
    if ((move & kChess960Castle) && notation == CastlingNotation::kCastlingWords) {
        std::snprintf(buffer, 6, "%s", castlesKingSide(move) ? "O-O" : "O-O-O");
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
