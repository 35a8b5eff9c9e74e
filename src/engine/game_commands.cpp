// Engine handlers that set up, change or inspect the game: setboard, chess960,
// move, undo, remove, perft and showbook.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/output.h"
#include "board/notation.h"
#include "engine/perft_command.h"
#include "engine/apply_options.h"
#include "engine/book.h"
#include "engine/commands.h"
#include "engine/context.h"
#include "engine/validate.h"

namespace {

// Sets up a position when it is a legal one; a refusal names the FEN.
void setUpPosition(EngineContext& ctx, const char* fen) {
    ctx.drawOffered = false;
    ctx.positionValid = setValidatedBoard(ctx, fen);
    if (!ctx.positionValid) guiSend("tellusererror Illegal position %s", fen);
}

// Plays one move of the GUI's, or refuses it when the position was refused
// or the move is not legal here.
void playGuiMove(EngineContext& ctx, const char* move) {
    if (!ctx.positionValid || !FAdvance(ctx.worker.pos, move)) guiSend("Illegal move: %s", move);
}

// The set-up in force, set up again in the castling rules the GUI has
// chosen, its moves dropped (the GUI sends a position next).
void setUpAgain(EngineContext& ctx) {
    if (!ctx.positionValid) return;
    char fen[kSetupFenSize];
    std::snprintf(fen, sizeof fen, "%s", ctx.worker.pos.game.setupFen);
    setValidatedBoard(ctx, fen);
}

}  // namespace

QUILLON_ENGINE_HANDLER(cmdSetboard) {
    if (fthinking) return 1;
    char fen[kCommandTextSize];  // the fields of one command
    std::snprintf(fen, sizeof fen, "%s %s %s %s %s %s", tokens[1], tokens[2], tokens[3], tokens[4], tokens[5],
                  tokens[6]);
    setUpPosition(ctx, fen);
    releaseSlot();
    return 0;
}

// "editboard PLACEMENT CASTLING": the board of xboard's edit mode, set up
// with the side to move of the engine's position.
QUILLON_ENGINE_HANDLER(cmdEditboard) {
    if (fthinking) return 1;
    char fen[kCommandTextSize];  // the fields of one command
    std::snprintf(fen, sizeof fen, "%s %c %s - 0 1", tokens[1], ctx.worker.pos.ply[0].side == kWhite ? 'w' : 'b',
                  tokens[2]);
    setUpPosition(ctx, fen);
    releaseSlot();
    return 0;
}

void takeNewCastlingRules(EngineContext& ctx) {
    if (ctx.worker.pos.game.setupRules != castlingRules()) setUpAgain(ctx);
}

// The castling rules have changed ("UCI_Chess960"); later set-ups read them
// too. A search in progress goes on, and the set-up waits until it has answered.
QUILLON_ENGINE_HANDLER(cmdChess960) {
    if (!fthinking) setUpAgain(ctx);
    releaseSlot();
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdMove) {
    if (fthinking) return 1;
    playGuiMove(ctx, tokens[1]);
    releaseSlot();
    return 0;
}

// A whole move list at once; each move is played or refused in turn, as
// single moves are.
QUILLON_ENGINE_HANDLER(cmdMoves) {
    if (fthinking) return 1;
    const std::string& list = postedMoves();
    std::string move;
    for (size_t at = list.find_first_not_of(' '); at != std::string::npos; at = list.find_first_not_of(' ', at)) {
        size_t end = list.find(' ', at);
        move.assign(list, at, end == std::string::npos ? std::string::npos : end - at);
        playGuiMove(ctx, move.c_str());
        at = end;
    }
    releaseSlot();
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdUndo) {
    if (fthinking) return 1;
    if (ctx.positionValid) undoLastMove(ctx.worker.pos);
    releaseSlot();
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdRemove) {
    if (fthinking) return 1;
    if (ctx.positionValid) {
        undoLastMove(ctx.worker.pos);
        undoLastMove(ctx.worker.pos);
    }
    releaseSlot();
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdPerft) {
    if (fthinking) return 1;
    releaseSlot();
    perftCommand(ctx, count > 1 ? static_cast<int>(std::strtol(tokens[1], nullptr, 10)) : 4);
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdShowbook) {
    if (fthinking) return 1;
    releaseSlot();
    showBook(ctx, &ctx.worker.pos.ply[0]);
    return 0;
}
