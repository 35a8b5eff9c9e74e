// Fuzz target: FEN set-up. The first line of the input is a FEN text, the
// words after it are game moves; each input is read once in standard chess
// and once in Chess960. Any text goes through the raw parser; a
// text the set-up accepts must give a position whose generated moves are all
// legal and whose make and unmake restore the board exactly, and whose game
// moves, take-backs, notation, perft and evaluation run safely.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/options.h"
#include "base/text.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/perft.h"
#include "engine/context.h"
#include "engine/validate.h"
#include "eval/evaluate.h"
#include "fuzz_support.h"

namespace {

constexpr int kMaxMoveWords = 64;

EngineContext* engine = nullptr;
Position raw;

// Every listed move leaves its own king safe, and unmaking it restores the board.
void checkMoves(Position& pos) {
    PlyRecord* root = pos.ply;
    MoveEntry* end = genAllMoves(pos, root);
    static uint8_t board[64];
    static Bitboard pieces[17];
    std::memcpy(board, pos.board, sizeof board);
    std::memcpy(pieces, pos.pieces, sizeof pieces);
    const int mover = root->side;
    for (MoveEntry* entry = root->listStart; entry < end; ++entry) {
        SanRecord san;
        char text[kSanTextSize];
        prepareSan(pos, root, entry, san);
        sanToText(san, text);
        makeMove(pos, root, entry->move);
        if (isAttacked(pos, pos.kingSquare[mover], mover ^ 1)) std::abort();
        unmakeMove(pos, root, entry->move);
        if (std::memcmp(board, pos.board, sizeof board) || std::memcmp(pieces, pos.pieces, sizeof pieces))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceEngineOutput();
    engine = buildEngine(1 << 20);
    return 0;
}

namespace {

void runInput(const std::string& fen, std::string moves, bool chess960) {
    const CastlingRules rules = chess960 ? CastlingRules::kChess960 : CastlingRules::kStandard;
    setOptionCheck(Option::kChess960, chess960);
    parseFen(raw, raw.ply, fen.c_str(), rules);
    if (!setValidatedBoard((*engine), fen.c_str())) return;
    Position& pos = engine->worker.pos;
    checkMoves(pos);
    perftCount(pos, pos.ply, 2);
    evaluateAnew(engine->worker.eval, pos, pos.ply[0], engine->worker.eval.plies[0]);

    std::replace(moves.begin(), moves.end(), '\n', ' ');
    char* words[kMaxMoveWords];
    int count = splitTokens(moves.data(), words, kMaxMoveWords);
    for (int i = 0; i < count; ++i) FAdvance(pos, words[i]);
    checkMoves(pos);
    evaluateAnew(engine->worker.eval, pos, pos.ply[0], engine->worker.eval.plies[0]);
    undoLastMove(pos);
    undoLastMove(pos);
    checkMoves(pos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    input.resize(std::strlen(input.c_str()));
    size_t newline = input.find('\n');
    std::string fen = input.substr(0, newline);
    std::string moves = newline == std::string::npos ? "" : input.substr(newline + 1);
    runInput(fen, moves, false);
    runInput(fen, moves, true);
    return 0;
}
