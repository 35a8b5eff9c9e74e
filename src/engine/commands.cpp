// The engine command table and the handlers that only set flags, limits or print.

#include "engine/commands.h"

#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "base/output.h"
#include "engine/context.h"

namespace {

long number(const char* text) { return std::strtol(text, nullptr, 10); }

// Releases the slot when idle; asks for the command to be repeated after a running search.
int deferOrRelease(bool fthinking) {
    if (fthinking) return 1;
    releaseSlot();
    return 0;
}

int released() {
    releaseSlot();
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdAbort) { return deferOrRelease(fthinking); }

QUILLON_ENGINE_HANDLER(cmdHint) {
    if (fthinking && ctx.control.engineState == kPondering && ctx.ponderMoveText[0]) guiSend("Hint: %s", ctx.ponderMoveText);
    return released();
}

QUILLON_ENGINE_HANDLER(cmdBk) {
    guiSend("%s", "");
    return released();
}

QUILLON_ENGINE_HANDLER(cmdPost) {
    ctx.control.postEnabled = true;
    return released();
}

QUILLON_ENGINE_HANDLER(cmdNopost) {
    ctx.control.postEnabled = false;
    return released();
}

QUILLON_ENGINE_HANDLER(cmdMovenow) {
    if (fthinking) {
        ctx.control.canStop = true;
        ctx.control.softDeadline = ctx.control.hardDeadline = ctx.control.searchStart;
    }
    return released();
}

QUILLON_ENGINE_HANDLER(cmdDraw) {
    ctx.drawOffered = true;
    return released();
}

QUILLON_ENGINE_HANDLER(cmdPonder) {
    if (fthinking) return 1;
    ctx.ponderEnabled = true;
    return released();
}

QUILLON_ENGINE_HANDLER(cmdNoponder) {
    if (fthinking) return 1;
    ctx.ponderEnabled = false;
    return released();
}

QUILLON_ENGINE_HANDLER(cmdResult) { return deferOrRelease(fthinking); }

QUILLON_ENGINE_HANDLER(cmdSd) {
    if (fthinking) return 1;
    ctx.control.depthLimit = static_cast<int32_t>(number(tokens[1]));
    return released();
}

QUILLON_ENGINE_HANDLER(cmdStatus) {
    if (fthinking) {
        long elapsed = msClock() - ctx.control.searchStart;
        guiSend("stat01: %lu %llu %d %d %d %s", static_cast<unsigned long>(elapsed / 10),
                static_cast<unsigned long long>(ctx.worker.nodeCount), ctx.worker.iterDepth,
                ctx.worker.rootMoveCount - ctx.worker.currentMoveNumber, ctx.worker.rootMoveCount, ctx.worker.currentMoveSan);
    }
    return released();
}

QUILLON_ENGINE_HANDLER(cmdComputer) {
    if (!fthinking) guiDebug("Opponent is a computer.");
    return released();
}

QUILLON_ENGINE_HANDLER(cmdName) {
    if (!fthinking) {
        const char* rest = text + std::strspn(text, " ");
        rest += std::strcspn(rest, " ");
        rest += std::strspn(rest, " ");
        guiDebug("Opponent is: %s", rest);
    }
    return released();
}

QUILLON_ENGINE_HANDLER(cmdRating) {
    if (!fthinking) guiDebug("My rating is %ld; opponent's rating is %ld.", number(tokens[1]), number(tokens[2]));
    return released();
}

QUILLON_ENGINE_HANDLER(cmdIcs) {
    if (!fthinking && std::strcmp(tokens[1], "-") != 0) guiDebug("I am playing on: %s", tokens[1]);
    return released();
}

QUILLON_ENGINE_HANDLER(cmdUci) {
    if (fthinking) return 1;
    ctx.control.uciMode = true;
    return released();
}

QUILLON_ENGINE_HANDLER(cmdIsready) {
    if (fthinking) return 1;
    releaseSlot();
    guiSend("readyok");
    return 0;
}

QUILLON_ENGINE_HANDLER(cmdNodeLimit) {
    if (fthinking) return 1;
    ctx.control.nodeLimit = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(number(tokens[1]))));
    return released();
}

}  // namespace

const CommandEntry engineCommands[] = {
    {"setboard", 7, 7, cmdSetboard},
    {"think", 3, 4, FEcmdThink},
    {"move", 2, 2, cmdMove},
    {"remove", 1, 1, cmdRemove},
    {"abort", 1, 1, cmdAbort},
    {"hint", 1, 1, cmdHint},
    {"bk", 1, 1, cmdBk},
    {"analyze", 1, 2, cmdAnalyze},
    {"post", 1, 1, cmdPost},
    {"nopost", 1, 1, cmdNopost},
    {"level", 4, 4, cmdLevel},
    {"movenow", 1, 1, cmdMovenow},
    {"draw", 1, 1, cmdDraw},
    {"undo", 1, 1, cmdUndo},
    {"ponder", 1, 1, cmdPonder},
    {"noponder", 1, 1, cmdNoponder},
    {"result", 1, 256, cmdResult},
    {"st", 2, 2, cmdSt},
    {"sd", 2, 2, cmdSd},
    {"status", 1, 1, cmdStatus},
    {"computer", 1, 1, cmdComputer},
    {"name", 2, 256, cmdName},
    {"rating", 3, 3, cmdRating},
    {"ics", 2, 2, cmdIcs},
    {"perft", 1, 2, cmdPerft},
    {"showbook", 1, 1, cmdShowbook},
    {"uci", 1, 1, cmdUci},
    {"isready", 1, 1, cmdIsready},
    {"sn", 2, 2, cmdNodeLimit},
    {"nps", 2, 2, cmdNodeLimit},
    {"eval", 1, 1, cmdEval},
    {nullptr, 0, 0, nullptr},
};
