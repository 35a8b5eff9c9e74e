// Time budgets as a user sees them: a move never later than its deadline, a
// deadline never past the clock less the move overhead, more time with more
// on the clock, the increment spent while the clock is short, st and
// movetime kept within the clock; then the time check and the score-drop
// rule.

#include <gtest/gtest.h>

#include "search_helpers.h"

namespace {

// A clock as the GUI gives it: moves per control (0 a whole game, 1 a fixed
// time per move; under UCI the moves to go), base time (xboard's level or
// st) and increment, and the engine's own time left, all in milliseconds.
struct Clock {
    const char* what;
    // Chooses the protocol in budgetFor, and with it how the number of moves is read.
    bool uci;
    int32_t moves, base, increment, own;
};

// The soft deadline ends a search only when the stop rule allows it, the hard one regardless.
// Since budgetFor starts the search at 0, both are also durations in milliseconds.
struct Budget {
    int64_t soft;
    int64_t hard;
};

// The last value is larger than some of the clocks below, such as half a second left or an st of
// 100 ms, so budgets that would go negative are covered too.
constexpr int32_t kOverheads[] = {0, 30, 1000};

// The deadlines of the time control in force, relative to a search that starts at 0.
Budget allocated(EngineContext& ctx, int32_t overhead = 0, bool ponderHit = false) {
    testing::internal::CaptureStdout();
    ctx.settings.moveOverhead = overhead;
    ctx.main.deadlines.searchStart = 0;
    allocateTime(ctx, ponderHit);
    testing::internal::GetCapturedStdout();
    return {ctx.main.deadlines.softDeadline, ctx.main.deadlines.hardDeadline};
}

// The clock as the engine's commands set it: xboard's level or st and its
// time, or the clocks of a UCI go.
void setClock(EngineContext& ctx, const Clock& clock) {
    testing::internal::CaptureStdout();
    ctx.timeControl = TimeControl{};
    if (clock.uci) {
        setGoClocks(ctx.timeControl, {clock.moves, true, clock.own, kStartClock, clock.increment});
    } else {
        setTimeControl(ctx.timeControl, clock.moves, clock.base, clock.increment);
        ctx.timeControl.ownClock = clock.own;
        ctx.timeControl.ownClockGiven = true;
    }
    testing::internal::GetCapturedStdout();
}

Budget budgetFor(EngineContext& ctx, const Clock& clock, int32_t overhead = 0, bool ponderHit = false) {
    setClock(ctx, clock);
    return allocated(ctx, overhead, ponderHit);
}

// The time a move may take at most: the clock, or a shorter fixed time per
// move, less the move overhead.
int64_t timeToSpend(const Clock& clock, int32_t overhead) {
    int64_t time = clock.moves == 1 && !clock.uci ? std::min(clock.base, clock.own) : clock.own;
    return std::max<int64_t>(0, time - overhead);
}

// Works on its own copy, so the table entry passed in stays as it was.
Clock withOwn(Clock clock, int32_t own) {
    clock.own = own;
    return clock;
}

const Clock kClocks[] = {
    {"xboard 40 moves in 5 minutes", false, 40, 300000, 0, 300000},
    {"xboard 40 moves, 1 s left", false, 40, 300000, 0, 1000},
    {"xboard 40 moves, no time left", false, 40, 300000, 0, 0},
    {"xboard 40 moves, behind on time", false, 40, 300000, 0, -3000},
    {"xboard a negative move count", false, -5, 300000, 0, 300500},
    {"xboard the largest level", false, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
    {"xboard whole game with increment", false, 0, 60000, 1000, 60000},
    {"xboard whole game, increment above the clock", false, 0, 999000, 999000, 999000},
    {"xboard whole game, half a second left", false, 0, 60000, 1000, 500},
    {"xboard whole game, a negative increment", false, 0, 60000, -3000, 60000},
    {"xboard whole game, 0.2 s + 0.002 s", false, 0, 200, 2, 200},
    {"xboard whole game, 1 s + 0.01 s at its end", false, 0, 1000, 10, 400},
    {"xboard whole game, a clock of -1 ms", false, 0, 60000, 1000, -1},
    {"xboard st 1", false, 1, 1000, 0, 123456},
    {"xboard st 2, 1 s left", false, 1, 2000, 0, 1000},
    {"xboard st 2, 0.1 s left", false, 1, 2000, 0, 100},
    {"xboard st 2, a clock of -1 ms", false, 1, 2000, 0, -1},
    {"xboard st of 100 ms", false, 1, 100, 0, 123456},
    {"xboard st 0", false, 1, 0, 0, 123456},
    {"xboard st 477219", false, 1, 477219000, 0, 123456},
    {"xboard the largest st", false, 1, INT32_MAX, 0, 123456},
    {"uci wtime with increment", true, 0, 60000, 1000, 60000},
    {"uci wtime, no increment", true, 0, 60000, 0, 60000},
    {"uci movestogo 5", true, 5, 60500, 0, 60500},
    {"uci movestogo 1", true, 1, 60000, 0, 60000},
    {"uci movestogo 1, 0.3 s left", true, 1, 300, 0, 300},
    {"uci wtime 400 winc 1000", true, 0, 400, 1000, 400},
    {"uci wtime 200 winc 2", true, 0, 200, 2, 200},
    {"uci wtime -1", true, 0, -1, 0, -1},
    {"uci wtime -1 winc 1000", true, 0, -1, 1000, -1},
    {"uci the most negative clock", true, 0, INT32_MIN, 1000, INT32_MIN},
    {"uci a negative movestogo", true, -5, 300000, 0, 300500},
    {"uci the largest clock", true, 0, INT32_MAX, INT32_MAX, INT32_MAX},
};

class TimeTest : public ::testing::Test {
protected:
    void SetUp() override { ctx = &setUpEngine("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"); }
    void TearDown() override {
        ctx->settings.moveOverhead = 0;
        ctx->timeControl = TimeControl{};
    }
    EngineContext* ctx;
};

TEST_F(TimeTest, ModeFollowsTheMovesPerControl) {
    testing::internal::CaptureStdout();
    setTimeControl(ctx->timeControl, 40, 300000, 0);
    EXPECT_EQ(ctx->timeControl.mode, ClockMode::kMovesPerControl);
    setTimeControl(ctx->timeControl, 1, 5000, 0);
    EXPECT_EQ(ctx->timeControl.mode, ClockMode::kFixedTimePerMove);
    setTimeControl(ctx->timeControl, 0, 60000, 1000);
    EXPECT_EQ(ctx->timeControl.mode, ClockMode::kWholeGame);
    setTimeControl(ctx->timeControl, -5, 300000, 0);
    EXPECT_EQ(ctx->timeControl.mode, ClockMode::kMovesPerControl);
    setFixedMoveTime(ctx->timeControl, 3000);
    EXPECT_EQ(ctx->timeControl.mode, ClockMode::kFixedTimePerMove);
    setGoClocks(ctx->timeControl, {5, true, 60000, 30000, 100});
    EXPECT_EQ(ctx->timeControl.mode, ClockMode::kMovesToGo);
    setGoClocks(ctx->timeControl, {0, true, 60000, 30000, 100});
    EXPECT_EQ(ctx->timeControl.mode, ClockMode::kWholeGame);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("#  setting time control with cmodes=40 tmbase=300000 tmincr=0\n"), std::string::npos);
    EXPECT_NE(out.find("#  setting time control with cmodes=1 tmbase=3000 tmincr=0\n"), std::string::npos);
    EXPECT_NE(out.find("#  setting time control with cmodes=5 tmbase=60000 tmincr=100\n"), std::string::npos);
}

// Every clock is tried with every overhead, with and without a ponder hit. Soft and hard are
// checked separately because nothing here says which of the two comes first.
TEST_F(TimeTest, NoDeadlineIsPastTheClockLessTheMoveOverhead) {
    for (const Clock& clock : kClocks) {
        for (int32_t overhead : kOverheads) {
            for (bool ponderHit : {false, true}) {
                SCOPED_TRACE(testing::Message() << clock.what << ", overhead " << overhead
                                                << (ponderHit ? ", ponder hit" : ""));
                Budget b = budgetFor(*ctx, clock, overhead, ponderHit);
                EXPECT_GE(b.soft, 0);
                EXPECT_GE(b.hard, 0);
                EXPECT_LE(b.soft, timeToSpend(clock, overhead));
                EXPECT_LE(b.hard, timeToSpend(clock, overhead));
            }
        }
    }
}

TEST_F(TimeTest, AClockWithTimeOnItGivesTime) {
    for (const Clock& clock : kClocks) {
        SCOPED_TRACE(clock.what);
        // Only clocks with at least 100 seconds to spend have to give time; a small one may end up
        // with none.
        if (timeToSpend(clock, 0) < 100000) continue;
        Budget b = budgetFor(*ctx, clock);
        EXPECT_GT(b.soft, 0);
        // The hard deadline need not lie after the soft one; it must only be more than half of it.
        EXPECT_GT(b.hard, b.soft / 2);
    }
}

TEST_F(TimeTest, MoreOnTheClockGivesMoreTime) {
    // The own time of 0 in these rows is a placeholder that withOwn replaces.
    const Clock modes[] = {
        {"xboard 40 moves in 5 minutes", false, 40, 300000, 0, 0},
        {"xboard whole game with increment", false, 0, 60000, 1000, 0},
        {"uci wtime, no increment", true, 0, 60000, 0, 0},
        {"uci movestogo 10", true, 10, 60000, 0, 0},
    };
    const int32_t owns[] = {0, 1000, 5000, 30000, 120000, 600000};
    for (const Clock& mode : modes) {
        SCOPED_TRACE(mode.what);
        // The first round of the loop compares this value with itself; from then on each clock is
        // compared with the next smaller one.
        Budget before = budgetFor(*ctx, withOwn(mode, owns[0]));
        for (int32_t own : owns) {
            Budget b = budgetFor(*ctx, withOwn(mode, own));
            EXPECT_GE(b.soft, before.soft) << own;
            EXPECT_GE(b.hard, before.hard) << own;
            before = b;
        }
        // Neighbouring clocks may tie above, so this strict comparison of ten minutes with five
        // seconds rules out a budget that never grows.
        EXPECT_GT(budgetFor(*ctx, withOwn(mode, 600000)).soft, budgetFor(*ctx, withOwn(mode, 5000)).soft);
    }
}

TEST_F(TimeTest, FewerMovesToGoGiveMoreTimePerMove) {
    // Base and own time are the same in all of these clocks, so only the number of moves to go can
    // change the budget.
    auto movesToGo = [](int32_t moves) { return Clock{"uci movestogo", true, moves, 60500, 0, 60500}; };
    Budget before = budgetFor(*ctx, movesToGo(30));
    for (int32_t moves : {20, 10, 5, 2}) {
        Budget b = budgetFor(*ctx, movesToGo(moves));
        EXPECT_GE(b.soft, before.soft) << moves;
        before = b;
    }
    // Strict for the same reason as in the clock test: equal budgets throughout would pass the
    // loop.
    EXPECT_GT(budgetFor(*ctx, movesToGo(2)).soft, budgetFor(*ctx, movesToGo(20)).soft);

    // Under xboard the count follows the game: twenty moves into a 40-move
    // control the same clock is spread over twenty moves instead of thirty.
    const Clock control = {"xboard 40 moves", false, 40, 300000, 0, 100500};
    Budget atTheStart = budgetFor(*ctx, control);
    // Move number 21 with White to move means twenty full moves have been played, which halves the
    // moves left of the 40.
    setBoard(ctx->worker.pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 21");
    EXPECT_GT(budgetFor(*ctx, control).soft, atTheStart.soft);
}

TEST_F(TimeTest, AnIncrementGivesMoreTimeANegativeOneNone) {
    Budget none = budgetFor(*ctx, {"", false, 0, 60000, 0, 60000});
    Budget some = budgetFor(*ctx, {"", false, 0, 60000, 1000, 60000});
    Budget negative = budgetFor(*ctx, {"", false, 0, 60000, -3000, 60000});
    EXPECT_GT(some.soft, none.soft);
    // A negative increment counts as none: it does not shorten the budget below that of a clock
    // without increment.
    EXPECT_EQ(negative.soft, none.soft);
    EXPECT_EQ(negative.hard, none.hard);
    // Reads what the last budgetFor call left behind, so the negative clock has to be the last one
    // tried.
    EXPECT_EQ(ctx->timeControl.incrementTime, 0);
}

TEST_F(TimeTest, APonderHitGivesMoreTimeButAtMostHalfTheClock) {
    const Clock wholeGame = {"xboard whole game", false, 0, 60000, 1000, 60000};
    for (const Clock& clock : {wholeGame, Clock{"uci movestogo 2", true, 2, 60500, 0, 60500}}) {
        SCOPED_TRACE(clock.what);
        Budget plain = budgetFor(*ctx, clock);
        Budget hit = budgetFor(*ctx, clock, 0, true);
        EXPECT_GE(hit.soft, plain.soft);
        // For the whole game that is at most 30000 ms of 60000, for movestogo 2 at most 30250 of
        // 60500.
        EXPECT_LE(hit.soft, clock.own / 2);
    }
    // Only the whole-game clock has to gain strictly; with two moves to go, the limit of half the
    // clock may leave no room for more.
    EXPECT_GT(budgetFor(*ctx, wholeGame, 0, true).soft, budgetFor(*ctx, wholeGame).soft);
}

TEST_F(TimeTest, AClockInsideTheReserveAndTheOverheadGivesNoTimeWithoutAnIncrement) {
    for (int32_t own : {kClockReserve, 0, -1, -3000, INT32_MIN}) {
        for (bool uci : {false, true}) {
            Budget b = budgetFor(*ctx, {"", uci, 40, 300000, 0, own});
            EXPECT_EQ(b.soft, 0) << own;
            EXPECT_EQ(b.hard, 0) << own;
        }
    }
    Budget b = budgetFor(*ctx, {"", false, 40, 300000, 0, kClockReserve + 50}, 100);
    EXPECT_EQ(b.hard, 0);
}

// While the clock is short the move spends the increment, which comes back
// once it is made; never more than the clock holds.
TEST_F(TimeTest, AShortClockSpendsTheIncrement) {
    const Clock clocks[] = {
        {"0.2 s + 0.002 s", false, 0, 200, 2, 200},
        {"1 s + 0.01 s at 0.4 s", false, 0, 1000, 10, 400},
        {"1 s + 0.01 s at 0.53 s", false, 0, 1000, 10, 530},
        {"uci wtime 400 winc 1000", true, 0, 400, 1000, 400},
        {"uci wtime 200 winc 2 movestogo 10", true, 10, 200, 2, 200},
        {"40 moves in 1 s + 0.01 s at 0.3 s", false, 40, 1000, 10, 300},
    };
    for (const Clock& clock : clocks) {
        for (int32_t overhead : {0, 30}) {
            SCOPED_TRACE(testing::Message() << clock.what << ", overhead " << overhead);
            Budget b = budgetFor(*ctx, clock, overhead);
            EXPECT_GE(b.soft, std::min<int64_t>(clock.increment, (clock.own - overhead) / 10));
            EXPECT_GE(b.hard, b.soft);
            EXPECT_LE(b.hard, timeToSpend(clock, overhead));
        }
    }
}

// A game played on the budgets, each move taking its hard deadline and a
// millisecond more for the answer's way: the clock never runs out, and a
// short one spends its increment instead of hoarding it (as it did when a
// clock inside the reserve gave no time at all).
TEST_F(TimeTest, AGameOnAShortClockWithAnIncrementNeverFlags) {
    struct Game {
        const char* what;
        bool uci;
        int32_t start, increment, overhead;
    };
    const Game games[] = {
        {"xboard 0.2 s + 0.002 s", false, 200, 2, 30},
        {"uci 0.2 s + 0.002 s", true, 200, 2, 30},
        {"uci 0.2 s + 0.002 s, no overhead", true, 200, 2, 0},
        {"uci 1 s + 0.01 s", true, 1000, 10, 30},
        {"uci 0.4 s + 1 s", true, 400, 1000, 30},
    };
    constexpr int kMoves = 500;
    constexpr int32_t kAnswerWay = 1;
    for (const Game& game : games) {
        SCOPED_TRACE(game.what);
        int32_t own = game.start;
        for (int move = 0; move < kMoves; move++) {
            Budget b = budgetFor(*ctx, {"", game.uci, 0, game.start, game.increment, own}, game.overhead);
            own -= int32_t(b.hard) + kAnswerWay;
            ASSERT_GT(own, 0) << "flagged at move " << move;
            own += game.increment;
        }
        if (game.increment < kClockReserve) {
            EXPECT_LE(own, std::max(game.start, kClockReserve)) << "the increment was hoarded";
        }
    }
}

// st, movetime and the start-up time per move keep their time when the GUI
// gave no clock, or one that holds it.
TEST_F(TimeTest, StIsKeptWithinTheClock) {
    for (int32_t perMove : {100, 1000, 2000, 477219000, INT32_MAX}) {
        for (int32_t overhead : kOverheads) {
            SCOPED_TRACE(testing::Message() << "st " << perMove << " ms, overhead " << overhead);
            testing::internal::CaptureStdout();
            ctx->timeControl = TimeControl{};
            setFixedMoveTime(ctx->timeControl, perMove);
            testing::internal::GetCapturedStdout();
            Budget noClock = allocated(*ctx, overhead);
            Budget ample = budgetFor(*ctx, {"", false, 1, perMove, 0, INT32_MAX}, overhead);
            EXPECT_EQ(noClock.soft, ample.soft);
            EXPECT_EQ(noClock.hard, ample.hard);
            EXPECT_LE(noClock.hard, std::max(0, perMove - overhead));
            if (perMove > 2 * overhead) {
                EXPECT_GT(noClock.soft, 0);
            }
        }
    }
    budgetFor(*ctx, {"", false, 1, 1000, 0, 123456});
    testing::internal::CaptureStdout();
    allocateTime(*ctx, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("tmBase"), std::string::npos) << "no budget message";
}

// Whatever the mode, no search runs past the clock the GUI gave, less the
// reserve and the overhead: xboard's time under st or the start-up time per
// move, a UCI wtime beside movetime.
TEST_F(TimeTest, AClockTheGuiGaveIsNeverOverrun) {
    for (int32_t own : {INT32_MIN, -1, 0, 100, 1000, 2500, 60000}) {
        for (int32_t overhead : kOverheads) {
            SCOPED_TRACE(testing::Message() << "clock " << own << ", overhead " << overhead);
            int64_t latest = std::max<int64_t>(0, int64_t(own) - kClockReserve - overhead);
            auto expectWithin = [&](const Budget& b) {
                EXPECT_LE(b.soft, latest);
                EXPECT_LE(b.hard, latest);
            };
            expectWithin(budgetFor(*ctx, {"st 10", false, 1, 10000, 0, own}, overhead));
            ctx->timeControl = TimeControl{};
            ctx->timeControl.ownClock = own;
            ctx->timeControl.ownClockGiven = true;
            expectWithin(allocated(*ctx, overhead));
            setClock(*ctx, {"wtime", true, 0, own, 0, own});
            setMoveTime(ctx->timeControl, 10000);
            expectWithin(allocated(*ctx, overhead));
        }
    }
}

// A go bounded by depth, nodes or mate has no deadline the search could reach.
TEST_F(TimeTest, AnUntimedGoHasNoDeadline) {
    setClock(*ctx, {"wtime 100", true, 0, 100, 0, 100});
    setUntimed(ctx->timeControl);
    Budget b = allocated(*ctx, 30);
    EXPECT_GE(b.soft, INT32_MAX);
    EXPECT_GE(b.hard, INT32_MAX);
}

// The movetime less the move overhead and the time the answer takes to go out.
int64_t moveTimeDeadline(int32_t moveTime, int32_t overhead) {
    // Widened to 64 bits before subtracting. Where overhead and slack exceed the movetime, as with
    // 30 ms and an overhead of 200, or with a negative movetime, the result is 0.
    return std::max<int64_t>(0, int64_t(moveTime) - overhead - kAnswerSlack);
}

TEST_F(TimeTest, MovetimeIsThinkingTimeLessTheOverheadAndTheAnswersWay) {
    ctx->main.deadlines.searchStart = 5;
    for (int32_t moveTime : {1000, 500, 30, 10, -50, INT32_MAX}) {
        for (int32_t overhead : {0, 30, 200, 5000}) {
            SCOPED_TRACE(testing::Message() << "movetime " << moveTime << ", overhead " << overhead);
            ctx->settings.moveOverhead = overhead;
            setMoveTime(ctx->timeControl, moveTime);
            EXPECT_EQ(ctx->timeControl.mode, ClockMode::kExactMoveTime);
            allocateTime(*ctx, false);
            EXPECT_EQ(ctx->main.deadlines.hardDeadline, 5 + moveTimeDeadline(moveTime, overhead));
            EXPECT_EQ(ctx->main.deadlines.softDeadline, ctx->main.deadlines.hardDeadline);
            EXPECT_TRUE(ctx->main.deadlines.runToDeadline);
        }
    }
    // Past 2^31 ms of process time the deadlines go on counting.
    ctx->settings.moveOverhead = 0;
    for (int64_t start : {int64_t(INT32_MAX) - 1000, int64_t(INT32_MAX) + 1000}) {
        ctx->main.deadlines.searchStart = start;
        setMoveTime(ctx->timeControl, 3000);
        allocateTime(*ctx, false);
        EXPECT_EQ(ctx->main.deadlines.hardDeadline, start + moveTimeDeadline(3000, 0)) << start;
        setMoveTime(ctx->timeControl, INT32_MAX);
        allocateTime(*ctx, false);
        EXPECT_EQ(ctx->main.deadlines.hardDeadline, start + moveTimeDeadline(INT32_MAX, 0)) << start;
    }
}

class TimeCheckTest : public TimeTest {
protected:
    void SetUp() override {
        TimeTest::SetUp();
        int64_t now = msClock();
        ctx->main.deadlines.searchStart = now - 100;
        ctx->main.deadlines.softDeadline = now + 60000;
        ctx->main.deadlines.hardDeadline = now + 120000;
        ctx->settings.mode = kThinking;
        ctx->worker.iterDepth = 2;
        ctx->main.stopRule.canStop = true;
        ctx->stop.timeUp = false;
    }
    bool check() {
        testing::internal::CaptureStdout();
        checkTime(ctx->worker);
        output = testing::internal::GetCapturedStdout();
        return ctx->stop.timeUp;
    }
    std::string output;
};

TEST_F(TimeCheckTest, HardDeadlineEndsAPlayingSearch) {
    EXPECT_FALSE(check());
    // The start lies 100 ms back, so both deadlines have passed. With canStop off as well, only
    // the hard one can end the search.
    ctx->main.deadlines.hardDeadline = ctx->main.deadlines.softDeadline = ctx->main.deadlines.searchStart;
    ctx->main.stopRule.canStop = false;
    EXPECT_TRUE(check());
    EXPECT_EQ(output, "# time limit reached ...\n");
}

TEST_F(TimeCheckTest, SoftDeadlineEndsItOnlyWhenTheStopRuleAllows) {
    // Only the soft deadline has passed, so the result hangs on canStop alone.
    ctx->main.deadlines.softDeadline = ctx->main.deadlines.searchStart;
    ctx->main.stopRule.canStop = false;
    EXPECT_FALSE(check());
    ctx->main.stopRule.canStop = true;
    EXPECT_TRUE(check());
}

TEST_F(TimeCheckTest, FirstIterationPonderingAndAnalysisAreNeverStopped) {
    ctx->main.deadlines.hardDeadline = ctx->main.deadlines.softDeadline = ctx->main.deadlines.searchStart;
    ctx->limits.nodeLimit = 1;
    ctx->worker.nodeCount = 100;
    ctx->worker.iterDepth = 1;
    EXPECT_FALSE(check());
    ctx->worker.iterDepth = 2;
    for (SearchMode state : {kPondering, kAnalysing, kIdle}) {
        ctx->settings.mode = state;
        EXPECT_FALSE(check()) << state;
    }
}

TEST_F(TimeCheckTest, NodeLimitCountsOnlyBeforeTheSoftDeadline) {
    ctx->limits.nodeLimit = 5000;
    // Exactly the limit is still allowed; the search stops from one node more, at 5001.
    ctx->worker.nodeCount = 5000;
    EXPECT_FALSE(check());
    ctx->worker.nodeCount = 5001;
    EXPECT_TRUE(check());
    ctx->stop.timeUp = false;
    // Past the soft deadline with canStop off, the node limit no longer counts, though 5001 nodes
    // are still over it. Only the hard deadline is left to end the search.
    ctx->main.deadlines.softDeadline = ctx->main.deadlines.searchStart;
    ctx->main.stopRule.canStop = false;
    EXPECT_FALSE(check());
}

TEST_F(TimeCheckTest, MovenowEndsTheSearchAtTheNextCheck) {
    // The deadlines are at least a minute away and the stop rule forbids a stop, so the stop can
    // only come from moveNow.
    ctx->main.stopRule.canStop = false;
    moveNow(ctx->main);
    EXPECT_TRUE(check());
}

// A slow build searches few nodes between two looks at the GUI's commands;
// the clock is read far more often, so a passed hard deadline ends the search
// within one clock interval, and without a look at the commands.
TEST_F(TimeCheckTest, HardDeadlineIsSeenBetweenTwoCommandPolls) {
    // Static so that the lambda below can count without a capture; a lambda with captures would
    // not convert to the hook's function pointer. It is reset by hand because it keeps its value
    // if the test is repeated in one run.
    static int polls;
    polls = 0;
    SearchHooks engineHooks = ctx->main.hooks;
    ctx->main.hooks.poll = [](void*) { polls++; };
    ctx->worker.nodeCount = 0;
    ctx->worker.nextPoll = kClockCheckInterval;
    // The commands are due only at 100 intervals, the clock already at the first, so a stop before
    // the second clock check cannot have involved a poll.
    ctx->worker.nextCommandPoll = 100 * kClockCheckInterval;
    PlyRecord* root = ctx->worker.pos.ply;
    // Counts the calls that did not ask for a stop. The bound of 200 intervals ends the loop even
    // if the stop never comes.
    auto nodesUntilStop = [&] {
        testing::internal::CaptureStdout();
        uint64_t nodes = 0;
        while (nodes < 200 * kClockCheckInterval && !countNodeAndPoll(ctx->worker, root)) nodes++;
        output = testing::internal::GetCapturedStdout();
        return nodes;
    };
    ctx->main.deadlines.hardDeadline = ctx->main.deadlines.softDeadline = ctx->main.deadlines.searchStart;
    // The call that reports the stop is not counted, so a stop at the first clock check gives
    // kClockCheckInterval - 1.
    EXPECT_LT(nodesUntilStop(), kClockCheckInterval);
    EXPECT_EQ(polls, 0);
    EXPECT_EQ(output, "# time limit reached ...\n");

    // Before the deadline the commands are polled on their own schedule.
    ctx->stop.timeUp = false;
    ctx->main.deadlines.hardDeadline = ctx->main.deadlines.softDeadline = msClock() + 60000;
    // The counters start over, with the commands now due after ten intervals. The loop runs
    // exactly that many nodes, so the clock is checked repeatedly but the commands are polled
    // once.
    ctx->worker.nodeCount = 0;
    ctx->worker.nextPoll = kClockCheckInterval;
    ctx->worker.nextCommandPoll = 10 * kClockCheckInterval;
    for (uint64_t i = 0; i < 10 * kClockCheckInterval; i++) countNodeAndPoll(ctx->worker, root);
    EXPECT_EQ(polls, 1);
    EXPECT_FALSE(ctx->stop.timeUp);
    // The hooks belong to the shared engine, and later searches need the real poll to receive
    // commands.
    ctx->main.hooks = engineHooks;
}

TEST_F(TimeCheckTest, ScoreDropRule) {
    // Each score below is measured against this reference of 50.
    ctx->main.stopRule.refScore = 50;
    ctx->main.stopRule.prevBestMove = 77;
    ctx->main.stopRule.rootChanged = false;
    ctx->main.stopRule.scoreDropped = false;
    // Even a fall of 550 points and a new best move have no effect in iteration 1.
    applyScoreDrop(ctx->worker, 1, -500, 88);
    EXPECT_FALSE(ctx->main.stopRule.scoreDropped);
    EXPECT_FALSE(ctx->main.stopRule.rootChanged) << "iteration 1 changes nothing else";
    EXPECT_TRUE(ctx->main.stopRule.canStop);

    applyScoreDrop(ctx->worker, 5, 20, 77);  // a drop of 30
    EXPECT_TRUE(ctx->main.stopRule.scoreDropped);
    EXPECT_FALSE(ctx->main.stopRule.canStop);
    EXPECT_FALSE(ctx->main.stopRule.rootChanged);

    // Switched on again so that a false afterwards must come from this call and not from the one
    // before.
    ctx->main.stopRule.canStop = true;
    applyScoreDrop(ctx->worker, 5, 35, 88);  // 15 with little time used
    EXPECT_TRUE(ctx->main.stopRule.scoreDropped);
    EXPECT_FALSE(ctx->main.stopRule.canStop);
    EXPECT_TRUE(ctx->main.stopRule.rootChanged);
    // The new best move is remembered, so the next iteration is compared with 88 and no longer
    // with 77.
    EXPECT_EQ(ctx->main.stopRule.prevBestMove, 88u);

    ctx->main.stopRule.canStop = true;
    // With the start about 100 ms back this makes a budget of about 150 ms, two thirds of it used.
    // The same drop of 15 that counted early in the budget no longer does.
    ctx->main.deadlines.softDeadline = msClock() + 50;  // more than half the soft budget used
    applyScoreDrop(ctx->worker, 5, 35, 88);
    EXPECT_FALSE(ctx->main.stopRule.scoreDropped);
    EXPECT_TRUE(ctx->main.stopRule.canStop);

    // A drop of 10, still late in the budget, does not count either.
    applyScoreDrop(ctx->worker, 5, 40, 88);
    EXPECT_FALSE(ctx->main.stopRule.scoreDropped);
}

}  // namespace
