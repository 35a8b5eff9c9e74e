/*
 * Gives the evaluation tests one engine and one position, and turns FEN texts into scores, traces
 * and mirrored FENs. A global test environment builds the engine before the first test runs; until
 * then the engine pointer is null, so the accessors must not be used during static initialisation.
 * Each setUp overwrites the same position, so a root record obtained earlier then shows the new
 * board. The worker's caches and counters carry over between tests, which therefore compare
 * counters with an earlier copy.
 */
#include "helpers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "base/clock.h"
#include "board/attacks.h"
#include "engine/context.h"
#include "engine/startup.h"
#include "eval/endgame.h"
#include "eval/pawns.h"
#include "eval/tables.h"

namespace {

EngineContext* engine = nullptr;

class EvalEnvironment : public testing::Environment {
public:
    void SetUp() override {
        startClock();
        // The build folder holds the generated kpk.bit, wherever the tests are started.
        ASSERT_EQ(chdir(QUILLON_BUILD_DIR), 0);
        // Has to follow chdir, because kpk.bit is opened by its bare name in the current folder.
        engine = buildEngine(1000000);
        ASSERT_NE(engine, nullptr);
    }
};

// Registers the environment before main runs; GoogleTest owns and deletes the object.
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new EvalEnvironment);

}  // namespace

EngineContext& testEngine() { return *engine; }

EvalWorker& testEval() { return testEngine().worker.eval; }

Position& testPosition() {
    static std::unique_ptr<Position> position(new Position());
    return *position;
}

PlyRecord& setUp(const char* fen) {
    setBoard(testPosition(), fen);
    return testPosition().ply[0];
}

EvalPly& evalRecord(int ply) { return testEval().plies[ply]; }

int32_t evalFen(const char* fen, int32_t* kind) {
    PlyRecord& root = setUp(fen);
    int32_t score = evaluateAnew(testEval(), testPosition(), root, evalRecord());
    if (kind) *kind = evalRecord().kind;
    return score;
}

EvalTrace traceFen(const char* fen) {
    PlyRecord& root = setUp(fen);
    EvalTrace trace;
    evaluateTraced(testEval(), testPosition(), root, evalRecord(), trace);
    return trace;
}

EvalTraceRow traceRow(const EvalTrace& trace, const char* name) {
    for (int i = 0; i < trace.rowCount; ++i)
        if (std::strcmp(trace.rows[i].name, name) == 0) return trace.rows[i];
    // ADD_FAILURE does not stop the test, so the caller still gets an empty row back.
    ADD_FAILURE() << "no trace row " << name;
    return EvalTraceRow{};
}

std::string mirrorFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string board, side, castling, ep, rest;
    in >> board >> side >> castling >> ep;
    std::getline(in, rest);
    std::vector<std::string> ranks;
    std::stringstream ranksIn(board);
    for (std::string rank; std::getline(ranksIn, rank, '/');) ranks.push_back(rank);
    std::string mirrored;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
        for (char c : *it) mirrored += std::isalpha(c) ? char(std::isupper(c) ? std::tolower(c) : std::toupper(c)) : c;
        if (it + 1 != ranks.rend()) mirrored += '/';
    }
    std::string rights;
    // Walking the rights in the order kqKQ and swapping case writes them in the usual KQkq order.
    for (char c : std::string("kqKQ"))
        if (castling.find(c) != std::string::npos) rights += char(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    // Reflects the rank digit and keeps the file: e3 becomes e6.
    if (ep != "-") ep[1] = char('1' + '8' - ep[1]);
    return mirrored + (side == "w" ? " b " : " w ") + (rights.empty() ? "-" : rights) + " " + ep + rest;
}
