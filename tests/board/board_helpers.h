/*
 * Sets up positions, lists their moves and records their state for the board tests. The tests
 * share one Position object, so a new set-up replaces what an older reference showed. Moves are
 * generated into the position's own list and copied out as values or texts; FEN text and snapshots
 * turn a board into something that can be compared before and after a move.
 */
#pragma once

// Shared helpers of the board tests: one position with the tables built,
// a FEN writer, move lookup by text, fixture reading and board snapshots.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "board/position.h"

// The lambda runs once, on first use, so the attack tables and hash keys are filled before a board
// is set up. The object is not deleted and references to it stay valid until the program ends.
inline Position& testPosition() {
    static Position* pos = [] {
        initAttackTables();
        initHashKeys();
        return new Position{};
    }();
    return *pos;
}

// The castling rules setUp reads in; standard chess unless a test says otherwise.
inline CastlingRules& testRules() {
    static CastlingRules rules = CastlingRules::kStandard;
    return rules;
}

// Returns the shared position itself, so a test may call this again, ignore the result and go on
// with the reference it holds.
inline Position& setUp(const char* fen) {
    Position& pos = testPosition();
    setBoard(pos, fen, testRules());
    return pos;
}

constexpr const char* kStartPositionFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* kKiwipeteFen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// FEN of the board with the record's side, rights, en-passant square and clock.
inline std::string toFen(const Position& pos, const PlyRecord* rec) {
    // The pieces come from pos and the rest from rec, so rec must be the record that belongs to
    // the board as it stands, after a made move the one that move filled.
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int square = squareAt(file, rank);
            if (!(pos.pieces[kOccupied] & SquareBit[square])) {
                ++empty;
                continue;
            }
            // A run of empty squares is written before the piece that ends it. A rank with just a
            // white pawn on the e-file gives 4, then P, and the 3 is added after the loop.
            if (empty) fen += char('0' + empty);
            empty = 0;
            const int code = pos.board[square];
            const char letter = kPieceLetter[pieceType(code)];
            fen += pieceColour(code) == kWhite ? letter : char(letter - 'A' + 'a');
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    fen += rec->side == kWhite ? " w " : " b ";
    std::string rights;
    if (rec->castleRights & kWhiteKingSide) rights += 'K';
    if (rec->castleRights & kWhiteQueenSide) rights += 'Q';
    if (rec->castleRights & kBlackKingSide) rights += 'k';
    if (rec->castleRights & kBlackQueenSide) rights += 'q';
    fen += rights.empty() ? "-" : rights;
    fen += ' ';
    if (rec->epSquare) {
        fen += char('a' + fileOf(rec->epSquare));
        fen += char('1' + rankOf(rec->epSquare));
    } else {
        fen += '-';
    }
    fen += ' ';
    fen += std::to_string(rec->halfmoveClock);
    // The move number is written as 1 however long the line was, so it can differ from a real
    // game's FEN.
    fen += " 1";
    return fen;
}

// The copy lets callers make and unmake moves while looping, without relying on the position's
// list staying unchanged.
inline std::vector<Move> listMoves(Position& pos, PlyRecord* rec) {
    MoveEntry* end = genAllMoves(pos, rec);
    std::vector<Move> moves;
    for (MoveEntry* e = rec->listStart; e < end; ++e) moves.push_back(e->move);
    return moves;
}

inline std::vector<std::string> moveTexts(const MoveEntry* begin, const MoveEntry* end) {
    std::vector<std::string> texts;
    char buffer[6];
    for (const MoveEntry* e = begin; e < end; ++e) texts.push_back(moveToText(e->move, buffer));
    return texts;
}

// The legal move with this coordinate text, 0 if none.
inline Move findMove(Position& pos, PlyRecord* rec, const std::string& text) {
    // The match is exact, capital letter included: a promotion is found as a7a8Q, not as a7a8q.
    char buffer[6];
    for (Move m : listMoves(pos, rec))
        if (text == moveToText(m, buffer)) return m;
    return 0;
}

struct PerftCase {
    std::string fen;
    int depth;
    uint64_t leaves;
};

// A file that cannot be opened gives an empty list and no error, so callers need a lower bound on
// what they have checked.
inline std::vector<PerftCase> readFixture(const std::string& name) {
    std::ifstream in(std::string(QUILLON_TEST_DATA) + "/" + name);
    std::vector<PerftCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The separator is three characters long. With a FEN of 50 characters followed by " ; 4 ;
        // 197281", first is 50 and second 54, so the depth is the 54 - 50 - 3 = 1 character at 53.
        const size_t first = line.find(" ; "), second = line.find(" ; ", first + 3);
        cases.push_back({line.substr(0, first), std::stoi(line.substr(first + 3, second - first - 3)),
                         std::stoull(line.substr(second + 3))});
    }
    return cases;
}

// Every position of a perft fixture (at least `minimum` of them) counts its
// stated leaves.
inline void expectFixtureCounts(const std::string& name, size_t minimum) {
    const std::vector<PerftCase> cases = readFixture(name);
    // A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_GE(cases.size(), minimum) << name;
    for (const PerftCase& c : cases) {
        Position& pos = setUp(c.fen.c_str());
        EXPECT_EQ(perftCount(pos, pos.ply, c.depth), c.leaves) << c.fen;
    }
}

// The board arrays that unmakeMove must restore (the scratch set excluded).
struct BoardSnapshot {
    uint8_t board[64];
    Bitboard pieces[16];
    uint8_t kingSquare[2];
    uint8_t pieceCount[16];
    uint8_t materialSignature[2];
    int32_t historyLength;

    // The ply record is not copied, so tests that care about the key compare it themselves.
    explicit BoardSnapshot(const Position& pos) {
        std::memcpy(board, pos.board, sizeof board);
        std::memcpy(pieces, pos.pieces, sizeof pieces);
        std::memcpy(kingSquare, pos.kingSquare, sizeof kingSquare);
        std::memcpy(pieceCount, pos.pieceCount, sizeof pieceCount);
        std::memcpy(materialSignature, pos.materialSignature, sizeof materialSignature);
        historyLength = pos.game.historyLength;
    }

    // Members are compared one by one because padding bytes in the struct have no defined value.
    bool operator==(const BoardSnapshot& other) const {
        return std::memcmp(board, other.board, sizeof board) == 0 &&
               std::memcmp(pieces, other.pieces, sizeof pieces) == 0 &&
               std::memcmp(kingSquare, other.kingSquare, sizeof kingSquare) == 0 &&
               std::memcmp(pieceCount, other.pieceCount, sizeof pieceCount) == 0 &&
               std::memcmp(materialSignature, other.materialSignature, sizeof materialSignature) == 0 &&
               historyLength == other.historyLength;
    }
};
