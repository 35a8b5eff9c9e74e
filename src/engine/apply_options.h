#pragma once

#include "base/options.h"
#include "board/position.h"
#include "eval/bitbase.h"

struct EngineContext;

// The castling rules set-ups read, as the GUI chose them ("UCI_Chess960",
// which xboard's variant sets as well).
CastlingRules castlingRules();

// The bitbase options as the evaluation takes them.
BitbaseSettings bitbaseSettings();

// Loads the bitbases the options ask for and empties the worker's evaluation
// cache, whose small endings change with them.
void reloadBitbases(EngineContext& ctx);

// Engine thread, between searches: carries out at once what a change of the
// option does, if one waits (a new hash size, new Syzygy folders).
void applyChangeNow(EngineContext& ctx, Option option);

// Engine thread, at the start of every think: carries out the pending option
// changes (priority, hash size, book, bitbases, Syzygy tables) and any hash-clear request,
// and hands the search its settings (the move overhead among them, and the
// forms the GUI's protocol asks for).
void applyOptionChanges(EngineContext& ctx);
