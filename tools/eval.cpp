// Static evaluation of FEN positions, for tests, tuning and benchmarks.
//
//   quillon-eval [-t]            one FEN per input line; prints "<score> <kind>"
//                                (score from the side to move's view); with -t
//                                a breakdown follows on lines beginning "#"
//   quillon-eval -b PASSES       reads the FENs, then evaluates all of them
//                                PASSES times with cold caches and prints the
//                                full evaluations per second
//   quillon-eval -r COUNT SEED   prints COUNT FENs taken from seeded random games
//
// Invalid lines get "error: <reason>" (or are skipped with -b) and exit
// status 1 at the end.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/clock.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "engine/context.h"
#include "engine/startup.h"
#include "engine/validate.h"
#include "eval/endgame.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/tables.h"

namespace {

const char* const kKindNames[5] = {"plain", "lower", "upper", "exact", "recognised"};
const char* const kColourNames[2] = {"black", "white"};

// Start-up of the evaluation with its debug lines sent to standard error.
EngineContext* initEvaluation() {
    int saved = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    startClock();
    EngineContext* ctx = buildEngine(1000000);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return ctx;
}

// Reads one line without its line end; false at the end of input.
bool readLine(std::string& line) {
    line.clear();
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') line += char(c);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return c != EOF || !line.empty();
}

void printBreakdown(const EvalTrace& trace) {
    std::printf("# %-16s %8s %8s %8s %8s\n", "term", "white.mid", "white.end", "black.mid", "black.end");
    for (int i = 0; i < trace.rowCount; ++i) {
        const EvalTraceRow& row = trace.rows[i];
        std::printf("# %-16s %8d %8d %8d %8d\n", row.name, row.mid[kWhite], row.end[kWhite], row.mid[kBlack],
                    row.end[kBlack]);
    }
    const EvalWork& w = trace.work;
    for (int c : {kWhite, kBlack})
        std::printf(
            "# %s: mid %d end %d mobility %d trapped %d phaseCount %d scale %d attackers %d weight %d "
            "kingSafety %d base %d total %d\n",
            kColourNames[c], w.midScore[c], w.endScore[c], w.mobilitySum[c], w.trappedPenalty[c], w.phaseCount[c],
            w.materialScale[c], w.attackerCount[c], w.attackWeight[c], w.kingSafety[c], trace.base[c],
            trace.total[c]);
    std::printf("# tempo %d difference %d\n", w.tempoBonus, trace.difference);
}

int evaluateLines(EngineContext& ctx, bool breakdown) {
    int status = 0;
    std::string line;
    while (readLine(line)) {
        if (line.empty()) continue;
        if (!setValidatedBoard(ctx, line.c_str())) {
            std::printf("error: not a legal position: %s\n", line.c_str());
            status = 1;
            continue;
        }
        const PlyRecord& root = ctx.worker.pos.ply[0];
        EvalPly& result = ctx.worker.eval.plies[0];
        EvalTrace trace;
        int32_t score = breakdown ? evaluateTraced(ctx.worker.eval, ctx.worker.pos, root, result, trace)
                                  : evaluateAnew(ctx.worker.eval, ctx.worker.pos, root, result);
        std::printf("%d %s\n", score, kKindNames[result.kind]);
        if (breakdown && trace.complete) printBreakdown(trace);
    }
    return status;
}

// The board part of a position that the evaluation reads, and its root record.
struct BenchPosition {
    uint8_t board[64];
    Bitboard pieces[17];
    uint8_t kingSquare[2];
    uint8_t materialSignature[2];
    uint8_t pieceCount[16];
    PlyRecord root;
};

void saveBoard(const Position& pos, BenchPosition& saved) {
    std::memcpy(saved.board, pos.board, sizeof saved.board);
    std::memcpy(saved.pieces, pos.pieces, sizeof saved.pieces);
    std::memcpy(saved.kingSquare, pos.kingSquare, sizeof saved.kingSquare);
    std::memcpy(saved.materialSignature, pos.materialSignature, sizeof saved.materialSignature);
    std::memcpy(saved.pieceCount, pos.pieceCount, sizeof saved.pieceCount);
    saved.root = pos.ply[0];
}

void restoreBoard(const BenchPosition& saved, Position& pos) {
    std::memcpy(pos.board, saved.board, sizeof saved.board);
    std::memcpy(pos.pieces, saved.pieces, sizeof saved.pieces);
    std::memcpy(pos.kingSquare, saved.kingSquare, sizeof saved.kingSquare);
    std::memcpy(pos.materialSignature, saved.materialSignature, sizeof saved.materialSignature);
    std::memcpy(pos.pieceCount, saved.pieceCount, sizeof saved.pieceCount);
}

int benchmark(EngineContext& ctx, int passes) {
    std::vector<BenchPosition> list;
    std::string line;
    while (readLine(line)) {
        if (line.empty() || !setValidatedBoard(ctx, line.c_str())) continue;
        list.emplace_back();
        saveBoard(ctx.worker.pos, list.back());
    }
    int64_t evaluations = 0, checksum = 0;
    auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < passes; ++pass) {
        evalCacheClear(ctx.worker.eval.cache);
        clearPawnHash(ctx.worker.eval.pawnHash);
        for (BenchPosition& saved : list) {
            restoreBoard(saved, ctx.worker.pos);
            checksum += evaluateAnew(ctx.worker.eval, ctx.worker.pos, saved.root, ctx.worker.eval.plies[0]);
            ++evaluations;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("positions %zu passes %d evaluations %lld seconds %.3f checksum %lld\n", list.size(), passes,
                static_cast<long long>(evaluations), seconds, static_cast<long long>(checksum));
    std::printf("%.0f evaluations per second\n", seconds > 0 ? double(evaluations) / seconds : 0.0);
    return list.empty() ? 1 : 0;
}

// The position of the record as FEN text.
std::string toFen(const Position& pos, const PlyRecord& record) {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            int s = squareAt(file, rank);
            if (!(pos.pieces[kOccupied] & SquareBit[s])) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty), empty = 0;
            int code = pos.board[s];
            char letter = kPieceLetter[pieceType(code)];
            fen += pieceColour(code) == kWhite ? letter : char(letter - 'A' + 'a');
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    fen += record.side == kWhite ? " w " : " b ";
    std::string rights;
    const char letters[4] = {'K', 'Q', 'k', 'q'};
    for (int bit = 0; bit < 4; ++bit)
        if (record.castleRights & (1 << bit)) rights += letters[bit];
    fen += rights.empty() ? "-" : rights;
    char tail[32];
    if (record.epSquare)
        std::snprintf(tail, sizeof tail, " %c%c %d 1", 'a' + fileOf(record.epSquare), '1' + rankOf(record.epSquare),
                      record.halfmoveClock);
    else
        std::snprintf(tail, sizeof tail, " - %d 1", record.halfmoveClock);
    return fen + tail;
}

// Random games from the start position; every position after the eighth ply
// that is not in check is printed, at most one in three.
int randomPositions(EngineContext& ctx, int count, unsigned seed) {
    std::mt19937 random(seed);
    int printed = 0;
    while (printed < count) {
        setValidatedBoard(ctx, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        Position& pos = ctx.worker.pos;
        for (int ply = 0; ply < 100 && printed < count; ++ply) {
            PlyRecord* rec = &pos.ply[ply];
            MoveEntry* end = genAllMoves(pos, rec);
            int moves = int(end - rec->listStart);
            if (moves == 0) break;
            if (ply >= 8 && !rec->checkCount && random() % 3 == 0) {
                std::printf("%s\n", toFen(pos, *rec).c_str());
                ++printed;
            }
            if (ply + 2 >= kMaxPly) break;
            makeMove(pos, rec, rec->listStart[random() % moves].move);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Static, so that the engine's tables stay reachable until the process ends.
    static EngineContext* ctx = initEvaluation();
    if (!ctx) {
        std::fprintf(stderr, "quillon-eval: not enough memory for the evaluation tables\n");
        return 1;
    }
    int status;
    if (argc == 3 && std::strcmp(argv[1], "-b") == 0)
        status = benchmark(*ctx, std::max(1, std::atoi(argv[2])));
    else if (argc == 4 && std::strcmp(argv[1], "-r") == 0)
        status = randomPositions(*ctx, std::atoi(argv[2]), unsigned(std::strtoul(argv[3], nullptr, 10)));
    else if (argc == 1 || (argc == 2 && std::strcmp(argv[1], "-t") == 0))
        status = evaluateLines(*ctx, argc == 2);
    else {
        std::fprintf(stderr, "usage: quillon-eval [-t] | -b PASSES | -r COUNT SEED  (FEN lines on standard input)\n");
        status = 2;
    }
    std::fflush(stdout);
    return status;
}
