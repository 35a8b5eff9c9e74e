#pragma once

#include "base/options.h"
#include "protocol/frontend.h"

// Front-end handlers of the xboard and UCI rows. Each gets the line, its
// tokens, their count and the table row; all return 1 except quit.
#define QUILLON_FE_HANDLER(name)                                                                  \
    int name([[maybe_unused]] const char* line, [[maybe_unused]] char** tokens, [[maybe_unused]] int count, \
             [[maybe_unused]] const FrontEndEntry& row)

// The line from token `from` to its end, blanks inside kept: the tokens lie
// in a copy of the line at the offsets they have in it.
const char* restOfLine(const char* line, char** tokens, int from);

// Sets up a FEN given as 4 to 6 fields; missing move counters are 0 and 1.
void sendSetboard(char** fields, int count);

// Posts what a set option's change asks of the engine at once, if anything.
void postOptionChange(Option option);

// Asks for empty hash tables before the next search (never during one), saying so.
void clearHashTables();

QUILLON_FE_HANDLER(feProtover);
QUILLON_FE_HANDLER(feXboard);
QUILLON_FE_HANDLER(feRelay);  // commands that pass on one internal command
QUILLON_FE_HANDLER(feNew);
QUILLON_FE_HANDLER(feVariant);
QUILLON_FE_HANDLER(feQuit);
QUILLON_FE_HANDLER(feForce);
QUILLON_FE_HANDLER(feUnimplemented);
QUILLON_FE_HANDLER(feWhite);
QUILLON_FE_HANDLER(feBlack);
QUILLON_FE_HANDLER(feLevel);
QUILLON_FE_HANDLER(feSt);
QUILLON_FE_HANDLER(feSd);
QUILLON_FE_HANDLER(feTime);
QUILLON_FE_HANDLER(feOtim);
QUILLON_FE_HANDLER(feDot);
QUILLON_FE_HANDLER(feToggleColour);
QUILLON_FE_HANDLER(fePing);
QUILLON_FE_HANDLER(fePassLine);
QUILLON_FE_HANDLER(feSetboard);
QUILLON_FE_HANDLER(feEdit);
QUILLON_FE_HANDLER(feUndo);
QUILLON_FE_HANDLER(feAnalyze);
QUILLON_FE_HANDLER(feExit);
QUILLON_FE_HANDLER(feRating);
QUILLON_FE_HANDLER(fePerft);
QUILLON_FE_HANDLER(feOption);
QUILLON_FE_HANDLER(feMemory);
QUILLON_FE_HANDLER(feEgtpath);
QUILLON_FE_HANDLER(feCores);

QUILLON_FE_HANDLER(feUci);
QUILLON_FE_HANDLER(feNothing);
QUILLON_FE_HANDLER(feDebug);
QUILLON_FE_HANDLER(feSetoption);
QUILLON_FE_HANDLER(feUcinewgame);
QUILLON_FE_HANDLER(fePosition);
QUILLON_FE_HANDLER(feGo);
QUILLON_FE_HANDLER(fePonderhit);
QUILLON_FE_HANDLER(feSn);
QUILLON_FE_HANDLER(feNps);
