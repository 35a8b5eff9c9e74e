#pragma once

#include <atomic>
#include <cstdint>

// FrontEndState: the main thread's protocol state. The engine thread reads
// `protocol` to choose its reply format and, under protocol 1, flips
// `sideToMove` after announcing its move.
//
//   mode        1 think (the engine plays its side), 0 analyze; other values ignore bare moves
//   force       force mode: a bare move is only recorded
//   myTime      the engine's clock (ms) as last reported by the GUI
//   oppTime     the opponent's clock (ms)
//   increment   increment per move (ms) from `level`
//   protocol    1 xboard protocol 1, 2 xboard protocol 2, 3 UCI
//   sideToMove  1 white, 0 black; flipped on every forwarded move
//   editColour  colour of pieces placed in edit mode (1 white, 0 black)
//   editBoard   board built in edit mode, cell = rank * 8 + file: a kind byte
//               (0 pawn, 1 knight, 2 bishop, 3 rook, 4 queen, 5 king, 6 empty)
//               and a colour byte (1 white, 0 black, 2 none)
//   editMode    set while edit mode is active
struct EditCell {
    uint8_t kind;
    uint8_t colour;
};

struct FrontEndState {
    int32_t mode;
    bool force;
    int32_t myTime;
    int32_t oppTime;
    int32_t increment;
    std::atomic<int32_t> protocol;    // read by the engine thread
    std::atomic<int32_t> sideToMove;  // flipped by the engine thread under protocol 1
    int32_t editColour;
    EditCell editBoard[64];
    bool editMode;
};

enum Protocol : int32_t { kXboard1 = 1, kXboard2 = 2, kUci = 3 };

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

// Reads GUI lines until end of input or until a handler returns 0.
void frontEndLoop();
