#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "base/output.h"
#include "base/version.h"
#include "engine/bench.h"
#include "engine/startup.h"
#include "eval/syzygy.h"
#include "protocol/frontend.h"

namespace {

const char* const kBanner[] = {
    "",
    kEngineName,
    "compiler: GCC 441",
    "Quillon is derived from Pellaw (or not)",
    "",
    "Please use a Winboard or UCI interface.  Please see the file",
    "\"readme.txt\" for details.",
    "Before you do anything, type \"protover 2\" and press the enter key.",
    ">perft n",
    ">showbook",
    "",
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "bench") == 0) {
        if (argc > 3) {
            std::fprintf(stderr, "usage: %s bench [depth]\n", argv[0]);
            return 2;
        }
        return benchCommand(argc == 3 ? argv[2] : nullptr);
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // A GUI that closes our output must not kill us with a signal; the
    // output layer ends the process cleanly instead.
    std::signal(SIGPIPE, SIG_IGN);

    for (const char* line : kBanner) guiDebug("%s", line);
    if (engineStart(argc, argv)) frontEndLoop();
    removeSyzygyLinks();
    // The engine thread may be in the middle of a search: end at once
    // rather than run exit-time destructors under its feet.
    _exit(1);
}
