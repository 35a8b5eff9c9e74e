// Fuzz target: a sequence of GUI lines through the front end while the
// engine thread runs, each line whole as the front-end loop reads it. Each input starts with the front end as at start-up
// and the engine idle in the start position with its default limits (the
// engine's UCI mode and the option values stay as earlier inputs left
// them). Lines that only make a run long are kept short: a "Hash" option and
// xboard's memory command (a table of up to 1 GB) are left out and perft is
// limited to depth 5. "quit" simply ends the line's handling, and end of
// input is never reached, so the process never exits; a search still running
// when the input ends is stopped before the next input.

#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text.h"
#include "engine/mailbox.h"
#include "engine/startup.h"
#include "fuzz_support.h"
#include "protocol/frontend.h"
#include "protocol/handlers.h"

namespace {

constexpr long kMaxPerftDepth = 5;

void resetFrontEnd() {
    guiLink.protocol = kXboard1;
    guiLink.debugText = false;
    frontEnd = FrontEndState{};
    frontEnd.editColour = 1;
}

// Stops whatever the engine does and restores its start-up state. Each
// command waits until the previous one has been served.
void resetEngine() {
    sendCommand("abort");
    sendCommand("setboard %s", kStartFen);
    sendCommand("noponder");
    sendCommand("nopost");
    sendCommand("sd 0");
    sendCommand("sn 0");
    sendCommand("mate 0");
    sendCommand("searchmoves");
    sendCommand("st 2000");
}

// The line as it is handled: false to leave it out; a deep perft is cut to depth 5.
bool shortRunForm(std::string& line) {
    std::string copy(line.c_str());
    copy.resize(std::strcspn(copy.c_str(), "\n"));
    char* tokens[4];
    int count = splitTokens(copy.data(), tokens, 4);
    if (count >= 3 && std::strcmp(tokens[0], "setoption") == 0 && strcasecmp(tokens[2], "hash") == 0) return false;
    if (count >= 2 && std::strcmp(tokens[0], "option") == 0 && strncasecmp(tokens[1], "hash", 4) == 0) return false;
    if (count >= 1 && std::strcmp(tokens[0], "memory") == 0) return false;
    if (count >= 2 && std::strcmp(tokens[0], "perft") == 0 && std::strtol(tokens[1], nullptr, 10) > kMaxPerftDepth)
        line = "perft 5";
    return true;
}

// The engine thread never ends, so the exit-time destructors of the mailbox
// would wait for it for ever: the process ends at once instead, like main.
void endAtOnce() { _exit(0); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceEngineOutput();
    signal(SIGPIPE, SIG_IGN);
    resetFrontEnd();
    static char program[] = "quillon";
    static char* argv[] = {program, nullptr};
    if (!engineStart(1, argv)) std::abort();
    std::atexit(endAtOnce);
    resetEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line;
    size_t at = 0;
    while (at < size) {
        line.clear();
        while (at < size) {
            char c = static_cast<char>(data[at++]);
            line.push_back(c);
            if (c == '\n') break;
        }
        if (shortRunForm(line)) frontEndLine(line.data());
    }
    resetEngine();
    resetFrontEnd();
    return 0;
}
