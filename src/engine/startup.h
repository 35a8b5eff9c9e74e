#pragma once

struct EngineContext;

// Reads the settings and the command line, builds every table, sets up the
// start position and runs the move-generator self-test. Returns the context,
// or null when the program must stop (usage error, allocation failure).
// Profile mode (-t) searches one position and ends the process.
EngineContext* startupConfigure(int argc, char** argv);

// Starts the engine thread on the configured context; false when start-up failed.
bool engineStart(int argc, char** argv);
