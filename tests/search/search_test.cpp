// Whole searches through the think driver: mates, game ends, stop rules,
// limits, commands during the search, draws and resigning, and the
// deepest plies of the ply stack.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "search/quiesce.h"
#include "engine/think.h"
#include "search/think.h"
#include "search_helpers.h"

namespace {

// Serves as the fixed time per move and as both clocks. It is long enough that the rule under
// test, and not the time, ends the search.
constexpr int32_t kLongClock = 600000;

// The whole text is kept for checks on order and on parts of lines, the split lines for exact
// matches.
struct Outcome {
    std::string output;
    std::vector<std::string> lines;
};

// Runs one think (or analysis) on the position and captures what it writes.
Outcome think(EngineContext& ctx, SearchKind kind = SearchKind::kPlay) {
    // The capture spans the entire driver call, so the lines hold the thinking output, the move
    // and the result, in the order they were written.
    testing::internal::CaptureStdout();
    thinkDriver(ctx, kind);
    Outcome out;
    out.output = testing::internal::GetCapturedStdout();
    out.lines = outputLines(out.output);
    return out;
}

EngineContext& position(const char* fen, int32_t depthLimit = 0) {
    // setUpEngine clears the draw offer, the node limit and the ponder switch, allows resigning
    // and selects xboard. Tests must therefore change these after calling position, and again
    // after each further call.
    EngineContext& ctx = setUpEngine(fen);
    // Anything written while the time control is set up is captured and thrown away, so it cannot
    // mix with the output of the search.
    testing::internal::CaptureStdout();
    // setUpEngine does not touch the time control, so it starts from default values here;
    // otherwise a clock changed by an earlier test would remain.
    ctx.timeControl = TimeControl{};
    setFixedMoveTime(ctx.timeControl, kLongClock);
    ctx.timeControl.ownClock = ctx.timeControl.oppClock = kLongClock;
    testing::internal::GetCapturedStdout();
    ctx.limits.depthLimit = depthLimit;
    return ctx;
}

// Posts an engine command, as the front end would, once the search has
// reached an iteration depth: at its first look at the commands from then on.
class PostAtDepth {
public:
    PostAtDepth(EngineContext& ctx, const char* command, int depth)
        : ctx(ctx), command(command), depth(depth), engineHooks(ctx.main.hooks) {
        // The engine's own hooks were saved in the initializer list, before this line replaces
        // them. The new hook holds a pointer to this object, so the object must stay in place and
        // outlive the search.
        ctx.main.hooks = {&PostAtDepth::poll, this};
    }
    ~PostAtDepth() {
        // Restoring the hooks here is why the tests put the object in a block of its own: the
        // engine polls normally again before the deferred command is drained.
        ctx.main.hooks = engineHooks;
        // Without this check, a search that ended early would pass its test although the command
        // was never sent.
        EXPECT_TRUE(posted) << "the search ended before depth " << depth;
    }

private:
    static void poll(void* owner) {
        PostAtDepth& self = *static_cast<PostAtDepth*>(owner);
        // The comparison is "at least", as a quick iteration may pass without a poll. The flag
        // makes sure the command goes out only once.
        if (!self.posted && self.ctx.worker.iterDepth >= self.depth) {
            // The text goes through "%s", so a percent sign in a command would not be taken as a
            // format.
            sendCommand("%s", self.command);
            self.posted = true;
        }
        // The engine's own poll runs after the posting, so it can find the new command in the same
        // call.
        self.engineHooks.poll(self.engineHooks.owner);
    }
    EngineContext& ctx;
    const char* command;
    int depth;
    SearchHooks engineHooks;
    bool posted = false;
};

// A deferred command stays in the mailbox after the search: carry it out now.
void drainDeferred(EngineContext& ctx) { receiveCommand(ctx); }

// One line of the tactics table: the position, its best move and its mate distance (0 if none).
struct Tactic {
    std::string fen;
    std::string move;
    int mateIn;
};

std::string opcode(const std::string& line, const std::string& name) {
    // The blanks on both sides keep the name from matching inside a longer word. In " dm 3; c0
    // ..." the value starts at + 4, after both blanks and the two letters, and runs up to the
    // semicolon: "3".
    size_t at = line.find(" " + name + " ");
    if (at == std::string::npos) return "";
    size_t start = at + name.size() + 2, end = line.find(';', start);
    std::string value = line.substr(start, end - start);
    // Text operands stand in quotes, which are cut off: the length drops by two, one for each
    // quote.
    if (!value.empty() && value.front() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

std::vector<Tactic> readTactics() {
    std::ifstream in(std::string(QUILLON_TEST_DATA) + "/tactics.epd");
    std::vector<Tactic> tactics;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Moves to the fourth blank, which ends the board, side to move, castling and en passant
        // fields. An EPD line has no move counters, so " 0 1" is added below to make a full FEN.
        size_t fields = 0, at = 0;
        while (fields < 4 && (at = line.find(' ', at + 1)) != std::string::npos) fields++;
        std::string dm = opcode(line, "dm");
        // A position without a "dm" operand gets mate distance 0, which the mate test skips.
        tactics.push_back({line.substr(0, at) + " 0 1", opcode(line, "c0"), dm.empty() ? 0 : std::stoi(dm)});
    }
    return tactics;
}

TEST(Mates, ShortMatesOfTheTacticsTableWithTheirExactScores) {
    std::vector<Tactic> tactics = readTactics();
    // An unreadable file gives an empty list and no error, so the size is checked before the loop.
    ASSERT_GE(tactics.size(), 30u);
    int checked = 0;
    for (const Tactic& t : tactics) {
        // Longer mates are left out, since the depth limit of 12 may not be enough to prove their
        // exact distance.
        if (t.mateIn == 0 || t.mateIn > 3) continue;
        EngineContext& ctx = position(t.fen.c_str(), 12);
        Outcome out = think(ctx);
        // Each further move to the mate costs two points, one per ply: with 32766 for mate in one,
        // mate in three scores 32762.
        EXPECT_EQ(ctx.main.lastScore, kMateBase - 2 * t.mateIn) << t.fen;
        EXPECT_TRUE(hasLine(out.lines, "move " + t.move)) << t.fen << "\n" << out.output;
        checked++;
    }
    // Guards against a table whose entries were all skipped, where the loop would pass without
    // checking anything.
    EXPECT_GE(checked, 8);
}

TEST(Mates, MateInOneEndsTheSearchAndIsAnnounced) {
    EngineContext& ctx = position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    Outcome out = think(ctx);
    // No depth limit is set, so stopping at iteration 1 is the work of the mate score alone.
    EXPECT_EQ(ctx.worker.iterDepth, 1);
    EXPECT_TRUE(hasLine(out.lines, "move a1a8"));
    EXPECT_TRUE(hasLine(out.lines, "1-0 {White mates}")) << out.output;
}

TEST(Mates, RepeatedMateScoreEndsAPlayingSearch) {
    EngineContext& ctx = position("2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1");
    think(ctx);
    // By the two points per move this is mate in three. There is no depth limit here either, so it
    // is the mate score, found again by a later iteration, that ends the search before depth 12.
    EXPECT_EQ(ctx.main.lastScore, 32762);
    EXPECT_LT(ctx.worker.iterDepth, 12);
}

// The losing side does not stop early on a mate score: all 30 iterations must run. The score
// -32759 means mated in four, as (32767 - 32759) / 2 is 4. The node ceiling checks that iterations
// which only confirm the known mate stay cheap.
TEST(Mates, BeingMatedDeepensWithoutDoublingTheWork) {
    EngineContext& ctx = position("4k3/8/8/8/8/8/Q7/R3K3 b - - 0 1", 30);
    think(ctx);
    EXPECT_EQ(ctx.worker.iterDepth, 30);
    EXPECT_EQ(ctx.main.lastScore, -32759);
    EXPECT_LT(ctx.worker.nodeCount, 12000000u) << "iteration 30 alone took 22 million nodes when the work doubled";
}

TEST(GameEnd, CheckmatedOrStalematedAtTheRoot) {
    EngineContext& ctx = position("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    Outcome out = think(ctx);
    EXPECT_TRUE(hasLine(out.lines, "1-0 {White mates}")) << out.output;
    // This also excludes "bestmove ", since the searched text is part of it.
    EXPECT_EQ(out.output.find("move "), std::string::npos);
    // Mated with no move left to play: the lowest score, distance 0.
    EXPECT_EQ(ctx.main.lastScore, -32767);

    position("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    out = think(ctx);
    EXPECT_TRUE(hasLine(out.lines, "1/2-1/2 {Stalemate}")) << out.output;
    EXPECT_EQ(out.output.find("move "), std::string::npos);
}

TEST(GameEnd, UciAlwaysAnswersWithOneBestmove) {
    EngineContext& ctx = position("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    // Set after position, which puts the protocol back to xboard.
    guiLink.protocol = kUci;
    Outcome out = think(ctx);
    // UCI needs an answer to every search, so the null move is sent where there is no legal one.
    EXPECT_TRUE(hasLine(out.lines, "bestmove 0000")) << out.output;

    position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3);
    guiLink.protocol = kUci;
    out = think(ctx);
    int bestmoves = 0;
    // The comparison is true only for lines starting with "bestmove" and adds 1 for each of them.
    for (const std::string& line : out.lines) bestmoves += line.rfind("bestmove", 0) == 0;
    EXPECT_EQ(bestmoves, 1) << out.output;
    // The exact line also shows that no ponder move is added: after mate there is no reply to
    // expect.
    EXPECT_TRUE(hasLine(out.lines, "bestmove a1a8")) << out.output;
    guiLink.protocol = kXboard2;
}

TEST(StopRules, SingleLegalMoveStopsAfterIterationSixWhenPlaying) {
    // The rook on a2 covers the whole second rank, which leaves the king on h1 only the move to
    // g1.
    EngineContext& ctx = position("k7/8/8/8/8/8/r7/7K w - - 0 1");
    Outcome out = think(ctx);
    EXPECT_EQ(ctx.worker.rootMoves.count, 1);
    EXPECT_EQ(ctx.worker.iterDepth, 6);
    EXPECT_TRUE(hasLine(out.lines, "move h1g1"));
}

TEST(StopRules, SingleLegalMoveDoesNotStopAnAnalysis) {
    EngineContext& ctx = position("k7/8/8/8/8/8/r7/7K w - - 0 1");
    Outcome out;
    {
        // An analysis has no rule here that would end it, so it is stopped by a command, at a
        // depth safely beyond the 6 at which a playing search gives up.
        PostAtDepth stopper(ctx, "abort", 8);
        out = think(ctx, SearchKind::kAnalyse);
    }
    drainDeferred(ctx);
    EXPECT_GT(ctx.worker.iterDepth, 6);
    EXPECT_EQ(out.output.find("move "), std::string::npos) << "an analysis plays nothing";
    // The length of the game history counts the moves played, so 0 means that the board is still
    // at the start position.
    EXPECT_EQ(ctx.worker.pos.game.historyLength, 0);
}

TEST(StopRules, DepthLimitStopsAPlayingSearchButNotAnAnalysis) {
    EngineContext& ctx = position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 3);
    Outcome out = think(ctx);
    EXPECT_EQ(ctx.worker.iterDepth, 3);
    EXPECT_EQ(ctx.worker.pos.game.historyLength, 1) << "the move is played into the game";

    position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 3);
    {
        // The limit of 3 is set, but the command is posted only from depth 5 on. If the limit did
        // end the analysis, the destructor of the stopper would report it.
        PostAtDepth stopper(ctx, "abort", 5);
        think(ctx, SearchKind::kAnalyse);
    }
    drainDeferred(ctx);
    EXPECT_GT(ctx.worker.iterDepth, 3);
}

TEST(StopRules, NodeLimitEndsAPlayingSearchAfterIterationOne) {
    EngineContext& ctx = position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    ctx.limits.nodeLimit = 30000;
    Outcome out = think(ctx);
    EXPECT_GT(ctx.worker.nodeCount, 30000u);
    // The search may run somewhat past its limit before it notices, so the count is checked
    // against a range and not an exact number.
    EXPECT_LT(ctx.worker.nodeCount, 45000u);
    EXPECT_GE(ctx.worker.iterDepth, 2);
    EXPECT_NE(out.output.find("move "), std::string::npos);
    ctx.limits.nodeLimit = 0;
}

TEST(StopRules, MovenowPlaysTheBestMoveSoFar) {
    EngineContext& ctx = position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    Outcome out;
    {
        PostAtDepth mover(ctx, "movenow", 4);
        out = think(ctx);
    }
    EXPECT_LE(ctx.worker.iterDepth, 5) << "the long clock would have searched far deeper";
    // The line break in front ties the match to the start of a line.
    EXPECT_NE(out.output.find("\nmove "), std::string::npos) << out.output;
}

TEST(StopRules, AbortPlaysNothing) {
    EngineContext& ctx = position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    Outcome out;
    {
        PostAtDepth stopper(ctx, "abort", 3);
        out = think(ctx);
    }
    // The abort ends the search but is carried out only here; the mode is checked after that.
    drainDeferred(ctx);
    EXPECT_EQ(out.output.find("move "), std::string::npos);
    EXPECT_EQ(ctx.worker.pos.game.historyLength, 0);
    EXPECT_EQ(ctx.settings.mode, kIdle);
}

// One playing pass straight through the search, its outcome as it hands it up.
SearchOutcome playingPass(EngineContext& ctx) {
    // Goes around the think driver, which would play the move and announce the result. The steps
    // keep their order: the mode, a fresh pass, the time for it, then the iterations. The mode is
    // set back to idle at the end, as no driver does it here.
    ctx.settings.mode = kThinking;
    testing::internal::CaptureStdout();
    startPass(ctx.worker);
    allocateTime(ctx, false);
    SearchOutcome outcome = runIterations(ctx.worker);
    testing::internal::GetCapturedStdout();
    ctx.settings.mode = kIdle;
    return outcome;
}

std::string moveText(Move move) {
    char text[8] = "";
    // A move of 0 gives the empty text without calling moveToText. The result is copied into the
    // string before the local buffer goes away.
    return move ? moveToText(move, text) : "";
}

TEST(Outcome, TheSearchHandsUpItsMoveScoreAndEnd) {
    struct Row {
        const char* fen;
        uint64_t nodeLimit;
        const char* best;
        int32_t score;
        SearchEnd end;
    };
    // Both searches end by themselves. The mated side hands up no move, so its text is empty, but
    // the score still tells that it was mate.
    const Row rows[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 0, "a1a8", kMateInOne, kSearchFinished},
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 0, "", kMatedAtRoot, kSearchFinished},
    };
    for (const Row& row : rows) {
        EngineContext& ctx = position(row.fen, 6);
        SearchOutcome outcome = playingPass(ctx);
        EXPECT_EQ(moveText(outcome.best), row.best) << row.fen;
        EXPECT_EQ(outcome.score, row.score) << row.fen;
        EXPECT_EQ(outcome.end, row.end) << row.fen;
        EXPECT_EQ(ctx.worker.pos.game.historyLength, 0) << "the search plays nothing itself";
    }
}

TEST(Outcome, TheNodeLimitEndsItOutOfTimeWithAMoveAndItsReply) {
    EngineContext& ctx = position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    ctx.limits.nodeLimit = 30000;
    SearchOutcome outcome = playingPass(ctx);
    ctx.limits.nodeLimit = 0;
    // Reaching the node limit is reported in the same way as running out of time.
    EXPECT_EQ(outcome.end, kSearchOutOfTime);
    // The best move and the expected reply are the first two moves of the root's principal
    // variation.
    EXPECT_EQ(outcome.best, ctx.worker.plies[0].pv[0].move);
    EXPECT_EQ(outcome.ponder, ctx.worker.plies[0].pv[1].move);
    EXPECT_NE(outcome.ponder, 0u);
    EXPECT_EQ(outcome.score, ctx.main.lastScore);
}

TEST(Outcome, AStopEndsItStopped) {
    EngineContext& ctx = position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    // Declared outside the block so that it is still there after the stopper has restored the
    // hooks.
    SearchOutcome outcome;
    {
        PostAtDepth stopper(ctx, "abort", 3);
        outcome = playingPass(ctx);
    }
    drainDeferred(ctx);
    EXPECT_EQ(outcome.end, kSearchStopped);
}

TEST(Draws, FiftyMoveRuleScoresZeroInsideTheSearch) {
    // The halfmove clock stands at 99 and White has neither a pawn move nor a capture, so any move
    // brings it to 100 and the draw. With the clock at 0 the same position scores as a rook ahead.
    EngineContext& ctx = position("4k3/8/8/8/8/8/8/R3K3 w - - 99 80", 3);
    think(ctx);
    EXPECT_EQ(ctx.main.lastScore, 0);
    position("4k3/8/8/8/8/8/8/R3K3 w - - 0 80", 3);
    think(ctx);
    EXPECT_GT(ctx.main.lastScore, 300);
}

TEST(Draws, OfferedWithABareKingNotWhenWinning) {
    EngineContext& ctx = position("4k3/8/8/8/8/8/8/R3K3 b - - 0 1", 3);
    // The offer comes from the opponent. The bare king answers with an offer of its own and still
    // plays a move, and the pending offer is cleared.
    ctx.drawOffered = true;
    Outcome out = think(ctx);
    EXPECT_TRUE(hasLine(out.lines, "offer draw")) << out.output;
    EXPECT_NE(out.output.find("\nmove "), std::string::npos);
    EXPECT_FALSE(ctx.drawOffered);

    // The same material with the side ahead to move: the offer gets no answer, but the move is
    // played.
    position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 3);
    ctx.drawOffered = true;
    out = think(ctx);
    EXPECT_FALSE(hasLine(out.lines, "offer draw"));
    EXPECT_NE(out.output.find("\nmove "), std::string::npos);
}

TEST(Resign, LostPositionsAreResignedWhenAllowed) {
    // A bare king against queen and rook. Resigning prints the result in place of a move.
    const char* lost = "4k3/8/8/8/8/8/Q7/R3K3 b - - 0 1";
    EngineContext& ctx = position(lost, 4);
    Outcome out = think(ctx);
    EXPECT_TRUE(hasLine(out.lines, "1-0 {Black resigns}")) << out.output;
    EXPECT_EQ(out.output.find("move "), std::string::npos);

    position(lost, 4);
    ctx.resign = false;
    out = think(ctx);
    EXPECT_FALSE(hasLine(out.lines, "1-0 {Black resigns}"));
    EXPECT_NE(out.output.find("\nmove "), std::string::npos);

    // No resigning with the opponent short of time.
    position(lost, 4);
    // Changed after position, which gives both sides the long clock of 600000.
    ctx.timeControl.oppClock = 20000;
    out = think(ctx);
    EXPECT_EQ(out.output.find("resigns"), std::string::npos);
}

TEST(Pondering, PondersOnTheExpectedReplyAndTakesItBack) {
    EngineContext& ctx = position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 3);
    ctx.ponderEnabled = true;
    ctx.settings.showThinking = true;
    Outcome out = think(ctx);
    EXPECT_TRUE(hasLine(out.lines, "# switching to ponder mode, previous mode was=0")) << out.output;
    size_t hint = out.output.find("\nHint: ");
    size_t move = out.output.find("\nmove ");
    ASSERT_NE(hint, std::string::npos);
    // The engine's own move must be sent before it starts thinking about the reply.
    EXPECT_LT(move, hint);
    // The one move left in the history is the engine's own.
    EXPECT_EQ(ctx.worker.pos.game.historyLength, 1) << "the pondered move is taken back";
    // Four characters are a plain coordinate move without a promotion letter.
    EXPECT_EQ(std::strlen(ctx.ponderMoveText), 4u);
    EXPECT_EQ(ctx.settings.mode, kIdle);
}

TEST(Pondering, NotUnderUci) {
    EngineContext& ctx = position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 3);
    ctx.ponderEnabled = true;
    // Pondering is enabled as well, so only the protocol keeps the driver from starting it by
    // itself.
    guiLink.protocol = kUci;
    Outcome out = think(ctx);
    EXPECT_EQ(out.output.find("switching to ponder mode"), std::string::npos);
    EXPECT_NE(out.output.find("\nbestmove "), std::string::npos);
    guiLink.protocol = kXboard2;
}

// The search's records of a ply follow the moves it makes: the move is the
// node's current move, the child is a new node not evaluated yet, and after
// a null move it may not pass again.
TEST(SearchRecords, AMoveOrANullMoveStartsTheChildsRecords) {
    EngineContext& ctx = position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    SearchWorker& worker = ctx.worker;
    PlyRecord* root = worker.pos.ply;
    // This value and the evaluation on the next line are planted as leftovers of an earlier node
    // at ply 1. playMove has to clear both, or the new child would use them.
    worker.plies[1].inVerification = 1;
    worker.eval.plies[1] = {12345, kEvalExact, 0, 1};
    Move move = findMove(ctx, root, "f1b5");
    playMove(worker, root, move);
    EXPECT_EQ(worker.plies[0].currentMove, move);
    EXPECT_EQ(worker.plies[1].inVerification, 0);
    EXPECT_EQ(worker.eval.plies[1].valid, 0);
    // The score 12345 serves as a marker: getting it back would mean that the old evaluation was
    // used again.
    int32_t score = evaluateNode(worker, root + 1);
    EXPECT_NE(score, 12345);
    EXPECT_EQ(worker.eval.plies[1].valid, 1);

    worker.eval.plies[2] = {12345, kEvalExact, 0, 1};
    // Gives the ply a current move that playNullMove must replace with 0.
    worker.plies[1].currentMove = move;
    playNullMove(worker, root + 1);
    EXPECT_EQ(worker.plies[1].currentMove, 0u);
    EXPECT_EQ(worker.plies[2].inVerification, 1);
    EXPECT_EQ(worker.eval.plies[2].valid, 0);
    EXPECT_NE(evaluateNode(worker, root + 2), 12345);
    // Taken back in reverse order, the null move first, so that the history is empty again.
    unmakeNullMove(worker.pos);
    unmakeMove(worker.pos, root, move);
    EXPECT_EQ(worker.pos.game.historyLength, 0);
}

// Plays pseudo-random legal moves through the search's own records.
// Returns the record reached, from `from` towards `to`.
int playOut(EngineContext& ctx, int from, int to, uint32_t seed) {
    Position& pos = ctx.worker.pos;
    int made = from;
    for (; made < to; made++) {
        PlyRecord* record = pos.ply + made;
        MoveEntry* end = genAllMoves(pos, record);
        int count = int(end - record->listStart);
        if (count == 0) break;
        // The sequence depends on the seed alone, so a failing run can be repeated. Unsigned
        // arithmetic wraps without error. The index is taken from seed >> 8 because the lowest
        // bits of such a generator repeat after very few steps.
        seed = seed * 1103515245u + 12345u;
        // Prefer quiet moves so that material stays on the board.
        Move move = record->listStart[(seed >> 8) % count].move;
        // Up to four new draws replace a capture; after that the last draw is played even if it
        // captures.
        for (int tries = 0; tries < 4 && moveCaptureField(move) != 0; tries++) {
            seed = seed * 1103515245u + 12345u;
            move = record->listStart[(seed >> 8) % count].move;
        }
        // playMove also notes the move as the current move of its ply, which takeBack reads later.
        playMove(ctx.worker, record, move);
    }
    // Less than the goal when a position without legal moves came up on the way.
    return made;
}

void takeBack(EngineContext& ctx, int plies) {
    // Relies on currentMove still holding the moves made, so the plies below the given count must
    // not have been searched in between.
    for (int i = plies - 1; i >= 0; i--) unmakeMove(ctx.worker.pos, ctx.worker.pos.ply + i, ctx.worker.plies[i].currentMove);
}

TEST(DeepPlies, TheLastRecordsOfThePlyStackAreSearchedSafely) {
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    EngineContext& ctx = position(fen);
    ctx.worker.iterDepth = 100;
    uint32_t seed = 1;
    int made = 0;
    // A random game may end before ply 122. It is then taken back, the board is set up afresh and
    // the next seed is tried until one lasts long enough.
    while ((made = playOut(ctx, 0, kMaxPly - 7, seed)) < kMaxPly - 7) {
        takeBack(ctx, made);
        setBoard(ctx.worker.pos, fen);
        seed++;
    }
    PlyRecord* deep = ctx.worker.pos.ply + made;  // ply 122
    // Copies all move lists below the deep record, to be compared after the searches, which write
    // their own lists further up the same stack.
    std::vector<MoveEntry> below(ctx.worker.pos.moveStack, deep->listStart);
    ctx.worker.plies[made].depth = 4;
    int32_t zw = zwSearch(ctx.worker, deep, -1, 0);
    // Set again so that the second search does not depend on what the first left there.
    ctx.worker.plies[made].depth = 4;
    int32_t pv = pvSearch(ctx.worker, deep, -kInfinity, kInfinity);
    EXPECT_LT(std::abs(zw), kInfinity);
    EXPECT_LT(std::abs(pv), kInfinity);
    // From ply 122 there are 129 - 122 = 7 records up to the end of the stack, and the variation
    // must not be longer.
    EXPECT_LE(ctx.worker.plies[made].pvLength, kMaxPly - made);

    // On to the last record, ply 128.
    int reached = playOut(ctx, made, kMaxPly - 1, seed);
    EXPECT_EQ(reached, kMaxPly - 1);
    // The check above does not end the test, so without this condition a game that stopped short
    // would be searched with a record that does not belong to the board.
    if (reached == kMaxPly - 1) {
        PlyRecord* last = ctx.worker.pos.ply + kMaxPly - 1;
        ctx.worker.plies[kMaxPly - 1].depth = 3;
        EXPECT_LT(std::abs(pvSearch(ctx.worker, last, -kInfinity, kInfinity)), kInfinity);
        EXPECT_LT(std::abs(zwSearch(ctx.worker, last, -1, 0)), kInfinity);
        EXPECT_LT(std::abs(quiesce(ctx.worker, last, -kInfinity, kInfinity, true)), kInfinity);
    }
    // Undoes only the moves added since the deep record, so that the stack is compared before
    // takeBack undoes the rest.
    for (int i = reached - 1; i >= made; i--) unmakeMove(ctx.worker.pos, ctx.worker.pos.ply + i, ctx.worker.plies[i].currentMove);
    EXPECT_TRUE(std::equal(below.begin(), below.end(), ctx.worker.pos.moveStack,
                           [](const MoveEntry& a, const MoveEntry& b) { return a.move == b.move; }))
        << "the lists of the records below are untouched";
    takeBack(ctx, made);
    EXPECT_EQ(ctx.worker.pos.game.historyLength, 0);
    setBoard(ctx.worker.pos, fen);
}

}  // namespace
