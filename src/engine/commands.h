#pragma once

#include "engine/mailbox.h"

// The engine's internal command table (closed by a row with a null name).
extern const CommandEntry engineCommands[];

#define QUILLON_ENGINE_HANDLER(name)                                                                  \
    int name([[maybe_unused]] EngineContext& ctx, [[maybe_unused]] const char* text,                   \
             [[maybe_unused]] char** tokens, [[maybe_unused]] int count, [[maybe_unused]] bool fthinking)

// Handlers that act on the game: set-ups, moves and take-backs.
QUILLON_ENGINE_HANDLER(cmdSetboard);
QUILLON_ENGINE_HANDLER(cmdEditboard);
QUILLON_ENGINE_HANDLER(cmdChess960);
QUILLON_ENGINE_HANDLER(cmdMove);
QUILLON_ENGINE_HANDLER(cmdMoves);
QUILLON_ENGINE_HANDLER(cmdUndo);
QUILLON_ENGINE_HANDLER(cmdRemove);
QUILLON_ENGINE_HANDLER(cmdPerft);
QUILLON_ENGINE_HANDLER(cmdShowbook);

// Handlers that start or steer a search.
QUILLON_ENGINE_HANDLER(FEcmdThink);
QUILLON_ENGINE_HANDLER(cmdPonderhit);
QUILLON_ENGINE_HANDLER(cmdClocks);
QUILLON_ENGINE_HANDLER(cmdTime);
QUILLON_ENGINE_HANDLER(cmdOtim);
QUILLON_ENGINE_HANDLER(cmdUntimed);
QUILLON_ENGINE_HANDLER(cmdNewClocks);
QUILLON_ENGINE_HANDLER(cmdAnalyze);
QUILLON_ENGINE_HANDLER(cmdLevel);
QUILLON_ENGINE_HANDLER(cmdSt);
QUILLON_ENGINE_HANDLER(cmdMovetime);
QUILLON_ENGINE_HANDLER(cmdEval);

// Engine thread, once a search has answered: a set-up read in other castling
// rules than the GUI has chosen since is set up again in them.
void takeNewCastlingRules(EngineContext& ctx);
