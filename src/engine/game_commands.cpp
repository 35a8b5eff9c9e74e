// Engine handlers that set up, change or inspect the game: setboard, move,
// undo, remove, perft and showbook.

#include <cstdio>
#include <cstdlib>

#include "base/output.h"
#include "board/notation.h"
#include "engine/perft_command.h"
#include "engine/book.h"
#include "engine/commands.h"
#include "engine/context.h"
#include "engine/validate.h"

bool positionValid = true;

QUILLON_ENGINE_HANDLER(cmdSetboard) {
    if (fthinking) return 1;
    char fen[1024];
    std::snprintf(fen, sizeof fen, "%s %s %s %s %s %s", tokens[1], tokens[2], tokens[3], tokens[4], tokens[5],
                  tokens[6]);
    ctx.drawOffered = false;
    positionValid = setValidatedBoard(ctx, fen);
    if (!positionValid) guiSend("tellusererror Illegal position");
    releaseSlot();
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdMove) {
    if (fthinking) return 1;
    if (!positionValid || !FAdvance(ctx.worker.pos, tokens[1])) guiSend("Illegal move: %s", tokens[1]);
    releaseSlot();
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdUndo) {
    if (fthinking) return 1;
    if (positionValid) undoLastMove(ctx.worker.pos);
    releaseSlot();
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdRemove) {
    if (fthinking) return 1;
    if (positionValid) {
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
