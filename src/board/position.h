#pragma once

#include <cstdint>
#include <vector>

// Board representation: square, colour and piece coding, the move word, the
// per-ply records, the game record and the one Position of the engine.

using Bitboard = uint64_t;
using Move = uint32_t;

// Squares: rank index * 8 + file index, a1 = 0 ... h8 = 63.
enum Square : int {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
};

constexpr int fileOf(int square) { return square & 7; }
constexpr int rankOf(int square) { return square >> 3; }
constexpr int squareAt(int file, int rank) { return rank * 8 + file; }

// Colours: 1 white, 0 black.
constexpr int kBlack = 0;
constexpr int kWhite = 1;

// Piece types; a piece code is 2 * type + colour.
constexpr int kKing = 0;
constexpr int kQueen = 1;
constexpr int kRook = 2;
constexpr int kBishop = 3;
constexpr int kKnight = 4;
constexpr int kPawn = 5;

constexpr int pieceCode(int type, int colour) { return 2 * type + colour; }
constexpr int pieceType(int code) { return code >> 1; }
constexpr int pieceColour(int code) { return code & 1; }

constexpr int kBlackKing = 0;
constexpr int kWhiteKing = 1;
constexpr int kBlackQueen = 2;
constexpr int kWhiteQueen = 3;
constexpr int kBlackRook = 4;
constexpr int kWhiteRook = 5;
constexpr int kBlackBishop = 6;
constexpr int kWhiteBishop = 7;
constexpr int kBlackKnight = 8;
constexpr int kWhiteKnight = 9;
constexpr int kBlackPawn = 10;
constexpr int kWhitePawn = 11;

// Move kinds beyond the piece codes.
constexpr int kBlackCastles = 12;
constexpr int kWhiteCastles = 13;
constexpr int kBlackPromotes = 14;
constexpr int kWhitePromotes = 15;

// Capture-field codes of en-passant captures.
constexpr int kEpTakesWhitePawn = 12;  // made by black
constexpr int kEpTakesBlackPawn = 13;  // made by white

// Promotion indexes of the move word.
constexpr int kPromoteQueen = 0;
constexpr int kPromoteRook = 1;
constexpr int kPromoteBishop = 2;
constexpr int kPromoteKnight = 3;

// Piece type of each promotion index.
constexpr int kPromotionType[4] = {kQueen, kRook, kBishop, kKnight};

// Indexes of Position::pieces beyond the piece codes.
constexpr int kOccupied = 12;
constexpr int kEmptySquares = 13;
constexpr int kBlackPieces = 14;
constexpr int kWhitePieces = 15;

constexpr int colourSet(int colour) { return kBlackPieces + colour; }

// Castling-rights bits.
constexpr int kWhiteKingSide = 1;
constexpr int kWhiteQueenSide = 2;
constexpr int kBlackKingSide = 4;
constexpr int kBlackQueenSide = 8;

// CastlingHome: a castling right with its FEN letter and the home squares
// its king and rook must stand on, in FEN order (K, Q, k, q).
struct CastlingHome {
    int bit;
    char letter;
    int colour;
    int kingSquare;
    int rookSquare;
};
constexpr CastlingHome kCastlingHomes[4] = {{kWhiteKingSide, 'K', kWhite, E1, H1},
                                            {kWhiteQueenSide, 'Q', kWhite, E1, A1},
                                            {kBlackKingSide, 'k', kBlack, E8, H8},
                                            {kBlackQueenSide, 'q', kBlack, E8, A8}};

// Index of a castling right in Position::castling (its bit is 1 << index).
constexpr int castlingIndex(int colour, bool kingSide) { return (colour == kWhite ? 0 : 2) + (kingSide ? 0 : 1); }

// CastlingRight: the squares of one castling right, found when the position
// is set up, so that generating and making a castling move looks nothing up.
//
//   kingFrom, rookFrom   where the king and the rook stand
//   kingTo, rookTo       where they go: g1/f1 or c1/d1 (g8/f8, c8/d8)
//   move                 the castling move: its to-field is the king's
//                        destination in standard chess, the rook's square
//                        (and kChess960Castle set) in Chess960
//   mustBeEmpty          the squares the king and the rook cross or land on,
//                        the two of them left out
//   kingPath             the squares the king crosses or lands on, its
//                        destination always included: none may be attacked
//   castlers             the king and the rook
struct CastlingRight {
    uint8_t kingFrom;
    uint8_t rookFrom;
    uint8_t kingTo;
    uint8_t rookTo;
    Move move;
    Bitboard mustBeEmpty;
    Bitboard kingPath;
    Bitboard castlers;
};

// Material-signature bits.
constexpr int kSignatureBishop = 1;
constexpr int kSignatureKnight = 2;
constexpr int kSignatureQueen = 4;
constexpr int kSignatureRook = 8;
constexpr int kSignaturePawn = 16;

// Signature bit of each piece type (the king has none).
constexpr uint8_t kSignatureBit[6] = {0, kSignatureQueen, kSignatureRook, kSignatureBishop, kSignatureKnight,
                                      kSignaturePawn};

// Material values.
constexpr int32_t kQueenValue = 975;
constexpr int32_t kRookValue = 500;
constexpr int32_t kBishopValue = 325;
constexpr int32_t kKnightValue = 324;
constexpr int32_t kPawnValue = 100;

// Material value by piece code; read by a move's capture field, codes 12 and
// 13 are the pawn taken en passant (codes 14 and 15: 0).
constexpr int32_t kMaterialValue[16] = {0,          0,          kQueenValue,  kQueenValue,  kRookValue,   kRookValue,
                                        kBishopValue, kBishopValue, kKnightValue, kKnightValue, kPawnValue, kPawnValue,
                                        kPawnValue, kPawnValue, 0,            0};

// Piece letters by type, and promotion letters by promotion index.
constexpr char kPieceLetter[7] = "KQRBNP";
constexpr char kPromotionLetter[9] = "QRBN0000";

// The FEN of the standard start position.
constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Capacities.
constexpr int kMaxPly = 128;                 // ply records
constexpr int kMoveStackSize = 16384;        // move entries for the lists of all plies
constexpr int kMaxListLength = 64 * 27;      // bound on the moves one generator call can list
constexpr int kMoveStackMargin = 3 * kMaxListLength;  // room for up to three lists chained past the end
constexpr int kReservedGameMoves = 2048;     // game moves the record holds before it first grows
constexpr int kKeyHistoryMargin = kMaxPly + 64;  // keys past the game's own: search line and margin
constexpr int kSetupFenSize = 256;

// The rules a set-up reads castling rights in: standard chess (the king of
// e1 or e8 with a corner rook) or Chess960 (any king and rook of the back rank).
enum class CastlingRules : uint8_t { kStandard, kChess960 };

// Move word:
//   bits  0-5   from square
//   bits  6-11  to square (the king's destination for castling)
//   bits 12-15  kind: piece code of the mover 0-11; 12/13 black/white castles;
//               14/15 black/white pawn promotes
//   bits 16-19  captureField: 0 none; 2-11 captured piece code; 12/13
//               en-passant capture of a white/black pawn
//   bits 20-21  promotion: 0 queen, 1 rook, 2 bishop, 3 knight
//   bits 23-31  always 0
//   bit   22    a castling move of a Chess960 set-up (its to-field is the rook's square)
// The value 0 is the null move.
constexpr int moveFrom(Move m) { return m & 63; }
constexpr int moveTo(Move m) { return (m >> 6) & 63; }
constexpr int moveKind(Move m) { return (m >> 12) & 15; }
constexpr int moveCaptureField(Move m) { return (m >> 16) & 15; }
constexpr int movePromotion(Move m) { return (m >> 20) & 3; }

constexpr Move packMove(int from, int to, int kind, int captureField, int promotion = 0) {
    return Move(from) | Move(to) << 6 | Move(kind) << 12 | Move(captureField) << 16 | Move(promotion) << 20;
}

constexpr Move kChess960Castle = Move(1) << 22;

// A castling move goes to the king's side when its to-field (the king's
// destination or the rook's square) lies beyond the king's square.
constexpr bool castlesKingSide(Move m) { return moveTo(m) > moveFrom(m); }

constexpr bool isPromotion(Move m) { return moveKind(m) >= kBlackPromotes; }
constexpr bool isCastling(Move m) { return (moveKind(m) & 14) == 12; }

// A pawn move onto its seventh rank (white's rank 7, black's rank 2).
constexpr bool isPawnToSeventh(Move m) {
    return (moveKind(m) == kWhitePawn && rankOf(moveTo(m)) == 6) || (moveKind(m) == kBlackPawn && rankOf(moveTo(m)) == 1);
}

// MoveEntry: the move and its ordering score (written by the move ordering;
// a generator leaves the score 0 or untouched).
struct MoveEntry {
    Move move;
    int32_t score;
};

// PlyRecord: the board state of one ply of the ply stack; record n + 1 is
// the position after the move made from record n. Copied forward, never
// undone. What the search and the evaluation keep for a ply lives in their
// own workers' records (SearchPly, EvalPly), one for each record here. A
// record fills one cache line, so that the search finds a ply's records by
// its index without a division.
//
//   key                hash key of the position
//   pawnKey            XOR of the piece-square keys of the pawns only
//   pinned             side-to-move pieces alone between their king and an enemy slider
//   pinners            squares of the sliders that pin them
//   side, otherSide    side to move (1 white, 0 black) and side ^ 1
//   ownMaterial        non-pawn material of the side to move; oppMaterial of the other side
//   ownPawnMaterial    100 * pawns of the side to move; oppPawnMaterial of the other side
//   listStart          first entry of this ply's move list; the list ends at
//                      the next record's listStart
//   halfmoveClock      plies since the last capture or pawn move (0 after a null move)
//   lastCaptureSquare  to-square of the capture that led here, -1 if none
//   epSquare           en-passant target, 0 = none
//   castleRights       1 white king-side, 2 white queen-side, 4 black king-side, 8 black queen-side
//   checkCount         0 no check; 1 for a knight or pawn check plus 2 per checking slider
struct alignas(64) PlyRecord {
    uint64_t key;
    uint64_t pawnKey;
    Bitboard pinned;
    Bitboard pinners;
    int32_t side;
    int32_t otherSide;
    int16_t ownMaterial;
    int16_t oppMaterial;
    int16_t ownPawnMaterial;
    int16_t oppPawnMaterial;
    MoveEntry* listStart;
    int32_t halfmoveClock;
    int8_t lastCaptureSquare;
    uint8_t epSquare;
    uint8_t castleRights;
    uint8_t checkCount;
};
static_assert(sizeof(PlyRecord) == 64, "a ply record fills one cache line");

// GameRecord: the game since the last set-up. The two lists have room for
// kReservedGameMoves moves from the start; FAdvance grows them when a game
// gets longer, so that the search line always fits behind the game's keys
// and a search never allocates.
//
//   setupFen        FEN text of the last set-up, zero-terminated
//   setupRules      the castling rules it was read in, for replaying the game
//   gameMoves       entry k - 1 is the k-th move made since the set-up
//   keyHistory      entry 0 the set-up key, entry k the key after the k-th ply
//                   since the set-up, plies of the search line included;
//                   kKeyHistoryMargin entries longer than gameMoves
//   historyLength   plies made since the set-up (game plus search line)
//   fullMoveNumber  the sixth FEN field (at least 1)
//   setupSide       side to move of the set-up position
struct GameRecord {
    char setupFen[kSetupFenSize];
    CastlingRules setupRules;
    std::vector<MoveEntry> gameMoves = std::vector<MoveEntry>(kReservedGameMoves);
    std::vector<uint64_t> keyHistory = std::vector<uint64_t>(kReservedGameMoves + kKeyHistoryMargin);
    int32_t historyLength;
    int32_t fullMoveNumber;
    int32_t setupSide;
};

// Position: a board and its history, the game's own in the main worker and a
// copy of it in each helper worker.
//
//   board              piece code on each square (an empty square holds 0,
//                      like the black king: occupancy comes from the bitboards)
//   pieces             0-11 by piece code; 12 occupied; 13 empty; 14 black;
//                      15 white; 16 scratch of the pawn generators
//   kingSquare         by colour
//   ply                the ply stack; record 0 is the current game position
//   moveStack          move lists of all plies, back to back; each position
//                      lists into its own (copyPosition leaves it out)
//   materialSignature  by colour: 1 bishop, 2 knight, 4 queen, 8 rook, 16 pawn
//   pieceCount         by piece code (kings and 12-15 stay 0)
//   castling           the squares of each castling right, by castlingIndex
//   castleMask         by square: the rights kept by a move from or to it
//   castleKeys         by castling-rights byte: its hash key, each right's rook file included
//   game               the game record
struct Position {
    uint8_t board[64];
    Bitboard pieces[17];
    uint8_t kingSquare[2];
    PlyRecord ply[kMaxPly];
    MoveEntry moveStack[kMoveStackSize + kMoveStackMargin];
    uint8_t materialSignature[2];
    uint8_t pieceCount[16];
    CastlingRight castling[4];
    uint8_t castleMask[64];
    uint64_t castleKeys[16];
    GameRecord game;
};

// Fills the hash-key tables; once at start-up, after the attack tables.
void initHashKeys();

// Sets up the position from a FEN text and starts a new game record.
// Castling letters are X-FEN's (K, Q: the outermost rook on that side of the
// king; a file letter: the rook on that file) or Shredder-FEN's (file letters
// only). A right is kept when its colour's king and that rook stand on their
// back rank; in standard chess only the king of e1 or e8 with the rook of
// its corner. Returns 1.
int setBoard(Position& pos, const char* fen, CastlingRules rules = CastlingRules::kStandard);

// Reads a FEN text into the board and the root record. Any text is read
// safely; whatever is not FEN is skipped or taken as its default.
void parseFen(Position& pos, PlyRecord* root, const char* fen, CastlingRules rules = CastlingRules::kStandard);

// Assigns the side to move of every record from the root's and points the
// root's move list at the start of the move stack.
void resetPlyStack(Position& pos);

// Makes `to` the position `from` stands in: its board, castling set-up, root
// record and game record; the search line past the root and the move lists
// are not copied, the root's list starts on `to`'s own move stack.
void copyPosition(Position& to, const Position& from);

// How Chess960 castling is written: as the king taking its own rook (e1h1,
// as UCI writes it) or as "O-O" and "O-O-O" (as xboard does).
enum class CastlingNotation : uint8_t { kKingTakesRook, kCastlingWords };

// Room for a move in coordinate notation and its terminating zero.
constexpr int kMoveTextSize = 8;

// Coordinate notation ("e2e4", "e7e8N", "0000"); buffer of kMoveTextSize.
// Castling is the king's move (e1g1) in standard chess; in Chess960 it is
// written in the notation asked for. Returns buffer.
char* moveToText(Move move, char* buffer, CastlingNotation notation = CastlingNotation::kKingTakesRook);
