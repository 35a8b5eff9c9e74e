#pragma once

#include <cstdint>

#include "base/gui_link.h"

// FrontEndState: the main thread's protocol state (the protocol itself,
// which the engine thread shares, is in base/gui_link.h; the side to move is
// the engine's position's alone). It starts as below.
//
//   mode        think (the engine plays its side) or analyze
//   force       force mode: a bare move is only recorded
//   editColour  colour of pieces placed in edit mode (1 white, 0 black)
//   editBoard   board built in edit mode, cell = rank * 8 + file: a kind byte
//               (0 pawn, 1 knight, 2 bishop, 3 rook, 4 queen, 5 king, 6 empty)
//               and a colour byte (1 white, 0 black, 2 none)
//   editMode    set while edit mode is active
struct EditCell {
    uint8_t kind;
    uint8_t colour;
};

enum class FrontEndMode : int32_t { kAnalyze = 0, kThink = 1 };

struct FrontEndState {
    FrontEndMode mode = FrontEndMode::kThink;
    bool force = false;
    int32_t editColour = 0;
    EditCell editBoard[64] = {};
    bool editMode = false;
};

extern FrontEndState frontEnd;

// One row of the front-end command table: name, flag (0 for protover and
// xboard, else 1; unused by the loop), token-count range counting the command
// word, and the handler (null: the line is ignored). A handler gets the line,
// the tokens, their count and its row, and returns 0 to end the loop.
struct FrontEndEntry;
using FrontEndHandler = int (*)(const char* line, char** tokens, int count, const FrontEndEntry& row);
struct FrontEndEntry {
    const char* name;
    int32_t flag;
    int32_t minTokens;
    int32_t maxTokens;
    FrontEndHandler handler;
};

// Handles one GUI line (cut at its newline, if any); false when the loop
// must end (quit).
bool frontEndLine(char* line);

// Reads GUI lines, each whole whatever its length, until a handler returns
// 0 or until end of input, when it waits for the answer of the search in
// progress. A line too long to read (over 4 MB) gets an error line and is
// skipped.
void frontEndLoop();
