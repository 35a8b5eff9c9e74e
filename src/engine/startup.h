#pragma once

#include <cstdint>

#include "base/options.h"

struct EngineContext;

// StartupSettings: what the command line decides; every value starts at its
// default, which its switch changes.
//   bookFile      book file name (-bf; parseCommandLine starts it at the default)
//   egbbDir       endgame bitbase folder (-bs)
//   useBook       open the book at start-up (-b)
//   maxHash       transposition table megabytes (-ht)
//   maxPawnHash   pawn hash bytes (-hp)
//   resign        the resign flag (-r)
//   lowPriority   -p was given
//   profileFen    -t position ("" = no profile run); profileTime in ms
struct StartupSettings {
    char bookFile[kOptionTextSize] = {};  // as long as the option it sets
    char egbbDir[kOptionTextSize] = ".";
    long useBook = 1;
    long maxHash = 32;
    long maxPawnHash = 1000000;
    long resign = 1;
    bool lowPriority = false;
    char profileFen[256] = "";
    long profileTime = 1;
};

// Reads the command line into the settings; false on a usage error.
bool parseCommandLine(int argc, char** argv, StartupSettings& settings);

// Reads the settings and the command line, builds every table, sets up the
// start position and runs the move-generator self-test. Returns the context,
// or null when the program must stop (usage error, allocation failure).
// Profile mode (-t) searches one position and ends the process.
EngineContext* startupConfigure(int argc, char** argv);

// Builds what a search needs: the shared tables, a context whose worker has
// an evaluation cache and a pawn hash of the given size, and the endgame
// knowledge the current options ask for. Start-up, the developer tools and
// the tests build their engine with it; null when memory is short.
EngineContext* buildEngine(int64_t pawnHashBytes);

// Starts the engine thread on the configured context; false when start-up failed.
bool engineStart(int argc, char** argv);
