// Developer tool: searches positions to a fixed depth and prints the nodes,
// the time and the move for each, then the totals (the node total is the
// search's signature).
//
//   quillon-search [-d depth] [FEN ...]     positions from the arguments or, one a line, from standard input
//
// A line may hold four FEN fields (EPD) or six; anything after them is ignored.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/options.h"
#include "board/attacks.h"
#include "board/position.h"
#include "engine/commands.h"
#include "engine/context.h"
#include "engine/mailbox.h"
#include "engine/startup.h"
#include "eval/endgame.h"
#include "eval/evalcache.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "protocol/frontend.h"
#include "search/search.h"
#include "engine/think.h"
#include "search/timeman.h"
#include "search/tt.h"

namespace {

constexpr int32_t kClock = 100000000;

// The first six FEN fields of a line; four-field EPD gets a zero clock and move 1.
std::string fenOf(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (fields.size() < 6 && at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        if (end > at) fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() >= 6 && fields[4].find_first_not_of("0123456789") != std::string::npos) fields.resize(4);
    if (fields.size() == 5) fields.resize(4);
    if (fields.size() == 4) fields.insert(fields.end(), {"0", "1"});
    std::string fen;
    for (const std::string& f : fields) fen += (fen.empty() ? "" : " ") + f;
    return fen;
}

EngineContext& initEngine() {
    buildOptions();
    EngineContext* ctx = buildEngine(2 << 20);
    if (!ctx) std::exit(1);
    startClock();
    mailboxInit(engineCommands);
    setOptionCheck("OwnBook", false);
    ctx->control.engineState = kIdle;
    guiLink.protocol = kXboard2;
    return *ctx;
}

struct Result {
    uint64_t nodes;
    int32_t ms;
    int depth;
    int32_t score;
    char move[8];
};

// One search with the engine's output sent to /dev/null.
Result searchOne(EngineContext& ctx, const std::string& fen, int depth) {
    setBoard(ctx.worker.pos, fen.c_str());
    ttClear();
    clearPawnHash(ctx.worker.eval.pawnHash);
    for (MoveEntry& e : ctx.worker.prevPV) e = MoveEntry{};
    ctx.control.depthLimit = depth;
    ctx.control.nodeLimit = 0;
    ctx.control.postEnabled = ctx.ponderEnabled = ctx.drawOffered = false;
    ctx.resign = false;
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    setTimeControl(ctx.control, 1, kClock, 0);
    int32_t start = msClock();
    thinkDriver(ctx, kClock, kClock);
    Result r{ctx.worker.nodeCount, msClock() - start, ctx.worker.iterDepth, ctx.worker.lastScore, ""};
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
    int played = ctx.worker.pos.game.historyLength;
    if (played > 0) moveToText(ctx.worker.pos.game.gameMoves[played - 1].move, r.move);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int depth = 8;
    std::vector<std::string> fens;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-d") == 0 && i + 1 < argc)
            depth = std::atoi(argv[++i]);
        else
            fens.push_back(fenOf(argv[i]));
    }
    if (fens.empty()) {
        std::string line;
        while (std::getline(std::cin, line))
            if (!line.empty() && line[0] != '#') fens.push_back(fenOf(line));
    }
    if (depth < 1 || depth > 64 || fens.empty()) {
        std::fprintf(stderr, "usage: %s [-d depth 1-64] [FEN ...]  (or FENs on standard input)\n", argv[0]);
        return 2;
    }
    static EngineContext& ctx = initEngine();  // static: its tables stay reachable until the end
    ttAllocateMegabytes(64);
    uint64_t totalNodes = 0;
    int64_t totalMs = 0;
    for (size_t i = 0; i < fens.size(); i++) {
        Result r = searchOne(ctx, fens[i], depth);
        totalNodes += r.nodes;
        totalMs += r.ms;
        std::printf("%3zu  depth %2d  nodes %10llu  time %7d ms  score %6d  move %-5s  %s\n", i + 1, r.depth,
                    (unsigned long long)r.nodes, r.ms, r.score, r.move, fens[i].c_str());
    }
    double seconds = totalMs / 1000.0;
    std::printf("positions %zu  depth %d\n", fens.size(), depth);
    std::printf("total nodes %llu\n", (unsigned long long)totalNodes);
    std::printf("total time %.3f s (time to depth %d: %.1f ms per position)\n", seconds, depth,
                double(totalMs) / fens.size());
    std::printf("nodes per second %.0f\n", seconds > 0 ? totalNodes / seconds : 0.0);
    return 0;
}
