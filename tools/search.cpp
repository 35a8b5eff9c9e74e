// Developer tool: searches positions to a fixed depth and prints the nodes,
// the time and the move for each, then the totals (the node total is the
// search's signature).
//
//   quillon-search [-d depth] [-t threads] [FEN ...]     positions from the arguments or, one a line, from standard input
//
// A line may hold four FEN fields (EPD) or six; anything after them is ignored.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "base/options.h"
#include "engine/bench.h"

namespace {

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

void writeLine(int number, const char* fen, const BenchResult& r) {
    std::printf("%3d  depth %2d  nodes %10llu  time %7d ms  score %6d  move %-5s  %s\n", number, r.depth,
                (unsigned long long)r.nodes, int(r.ms), r.score, r.move, fen);
}

}  // namespace

int main(int argc, char** argv) {
    int depth = kBenchDefaultDepth;
    int threads = 1;
    std::vector<std::string> fens;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-d") == 0 && i + 1 < argc)
            depth = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "-t") == 0 && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else
            fens.push_back(fenOf(argv[i]));
    }
    if (fens.empty()) {
        std::string line;
        while (std::getline(std::cin, line))
            if (!line.empty() && line[0] != '#') fens.push_back(fenOf(line));
    }
    if (depth < 1 || depth > 64 || threads < 1 || threads > 256 || fens.empty()) {
        std::fprintf(stderr, "usage: %s [-d depth 1-64] [-t threads 1-256] [FEN ...]  (or FENs on standard input)\n",
                     argv[0]);
        return 2;
    }
    static EngineContext& ctx = benchEngine();  // static: its tables stay reachable until the end
    setOptionSpin(Option::kThreads, threads);
    std::vector<const char*> fenTexts;
    for (const std::string& fen : fens) fenTexts.push_back(fen.c_str());
    BenchTotals totals = benchRun(ctx, fenTexts.data(), int(fenTexts.size()), depth, writeLine);
    double seconds = totals.ms / 1000.0;
    std::printf("positions %zu  depth %d\n", fens.size(), depth);
    std::printf("total nodes %llu\n", (unsigned long long)totals.nodes);
    std::printf("total time %.3f s (time to depth %d: %.1f ms per position)\n", seconds, depth,
                double(totals.ms) / fens.size());
    std::printf("nodes per second %.0f\n", seconds > 0 ? totals.nodes / seconds : 0.0);
    return 0;
}
