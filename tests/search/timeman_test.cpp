// Time budgets of every clock mode, the time check and the score-drop rule.

#include <gtest/gtest.h>

#include "search_helpers.h"

namespace {

struct Budget {
    int64_t soft;
    int64_t hard;
};

// Deadlines relative to a search that starts at 0.
Budget budgetFor(EngineContext& ctx, int32_t moves, int32_t base, int32_t increment, int32_t clock,
                 bool ponderHit = false) {
    setTimeControl(ctx.timeControl, moves, base, increment);
    ctx.limits.clockOwn = clock;
    ctx.main.deadlines.searchStart = 0;
    allocateTime(ctx.worker, ponderHit);
    return {ctx.main.deadlines.softDeadline, ctx.main.deadlines.hardDeadline};
}

class TimeTest : public ::testing::Test {
protected:
    void SetUp() override { ctx = &setUpEngine("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"); }
    EngineContext* ctx;
};

TEST_F(TimeTest, ModeFollowsTheMovesPerControl) {
    testing::internal::CaptureStdout();
    setTimeControl(ctx->timeControl, 40, 300000, 0);
    EXPECT_EQ(ctx->timeControl.clockMode, kMovesPerControl);
    setTimeControl(ctx->timeControl, 1, 5000, 0);
    EXPECT_EQ(ctx->timeControl.clockMode, kFixedTimePerMove);
    setTimeControl(ctx->timeControl, 0, 60000, 1000);
    EXPECT_EQ(ctx->timeControl.clockMode, kWholeGame);
    EXPECT_EQ(ctx->timeControl.incrementTime, 1000);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("#  setting time control with cmodes=40 tmbase=300000 tmincr=0\n"), std::string::npos);
}

TEST_F(TimeTest, FixedTimePerMove) {
    struct Row {
        int32_t perMove;
        int64_t soft, hard;
    } rows[] = {{1000, 500, 700},         {500, 250, 350}, {100, 50, 45}, {2000, 1000, 1600}, {0, 0, 0},
                {477219000, 238609500, 429496900},  // "st 477219": nine tenths of it overflow 32 bits
                {INT32_MAX, INT32_MAX / 2, int64_t(INT32_MAX) * 9 / 10 - 200}};
    testing::internal::CaptureStdout();
    for (const Row& row : rows) {
        Budget b = budgetFor(*ctx, 1, row.perMove, 0, 123456);
        EXPECT_EQ(b.soft, row.soft) << row.perMove;
        EXPECT_EQ(b.hard, row.hard) << row.perMove;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("tmBase"), std::string::npos) << "no budget message";
}

TEST_F(TimeTest, MovesPerControlSpreadsTheClockOverAtMostThirtyMoves) {
    testing::internal::CaptureStdout();
    Budget b = budgetFor(*ctx, 40, 300000, 0, 300000);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(b.soft, 299500 / 30);
    EXPECT_EQ(b.hard, 299500 / 3);
    EXPECT_NE(out.find("#  setting time tmBase=9983 tmLimit=99833, tmUs=300000 from=nowhere\n"), std::string::npos);

    // Twenty moves into the control (move 21 of the set-up): twenty moves to go.
    setBoard(ctx->worker.pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 21");
    testing::internal::CaptureStdout();
    b = budgetFor(*ctx, 40, 300000, 0, 100500);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(b.soft, 100000 / 20);

    // Under UCI the moves to go are given.
    guiLink.protocol = kUci;
    testing::internal::CaptureStdout();
    b = budgetFor(*ctx, 5, 60500, 0, 60500);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(b.soft, 60000 / 5);
    EXPECT_EQ(b.hard, 60000 / 3);
}

TEST_F(TimeTest, WholeGameWithAndWithoutIncrement) {
    testing::internal::CaptureStdout();
    Budget b = budgetFor(*ctx, 0, 60000, 1000, 60000);
    EXPECT_EQ(b.soft, 1000 + (59500 - 1000) / 30);
    EXPECT_EQ(b.hard, 59500 / 3);
    b = budgetFor(*ctx, 0, 60000, 0, 60000);
    EXPECT_EQ(b.soft, 59500 / 30);
    // A negative increment counts as none.
    b = budgetFor(*ctx, 0, 60000, -3000, 60000);
    EXPECT_EQ(ctx->timeControl.incrementTime, 0);
    EXPECT_EQ(b.soft, 59500 / 30);
    EXPECT_EQ(b.hard, 59500 / 3);
    // An increment above the clock still leaves at most half of it.
    b = budgetFor(*ctx, 0, 999000, 999000, 999000);
    EXPECT_EQ(b.soft, 998500 / 2);
    testing::internal::GetCapturedStdout();
}

TEST_F(TimeTest, PonderHitGivesAFifthMoreButAtMostHalfTheClock) {
    testing::internal::CaptureStdout();
    Budget b = budgetFor(*ctx, 0, 60000, 1000, 60000, true);
    EXPECT_EQ(b.soft, 2950 + 2950 / 5);
    guiLink.protocol = kUci;
    b = budgetFor(*ctx, 2, 60500, 0, 60500, true);
    EXPECT_EQ(b.soft, 60000 / 2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("from=ponder"), std::string::npos);
}

TEST_F(TimeTest, LowOrNegativeClocksGiveNoTime) {
    testing::internal::CaptureStdout();
    for (int32_t clock : {500, 0, -3000}) {
        Budget b = budgetFor(*ctx, 40, 300000, 0, clock);
        EXPECT_EQ(b.soft, 0);
        EXPECT_EQ(b.hard, 0);
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(TimeTest, NegativeMovesPerControlSpendsLikeAWholeGame) {
    testing::internal::CaptureStdout();
    for (bool uci : {false, true}) {
        guiLink.protocol = uci ? kUci : kXboard2;
        Budget b = budgetFor(*ctx, -5, 300000, 0, 300500);
        EXPECT_EQ(ctx->timeControl.clockMode, kMovesPerControl);
        EXPECT_EQ(b.soft, 300000 / 30);
        EXPECT_EQ(b.hard, 100000);
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(TimeTest, MoveTimeIsThinkingTimeLessTheOverheadAndTheAnswersWay) {
    struct Row {
        int32_t moveTime, overhead, deadline;
    } rows[] = {{1000, 0, 990}, {1000, 30, 960}, {500, 200, 290}, {30, 30, 0}, {10, 5000, 0}, {-50, 0, 0}};
    ctx->main.deadlines.searchStart = 5;
    for (const Row& row : rows) {
        ctx->settings.moveOverhead = row.overhead;
        setMoveTime(ctx->timeControl, row.moveTime);
        EXPECT_EQ(ctx->timeControl.clockMode, kExactMoveTime);
        allocateTime(ctx->worker, false);
        EXPECT_EQ(ctx->main.deadlines.hardDeadline, 5 + row.deadline) << row.moveTime << " " << row.overhead;
        EXPECT_EQ(ctx->main.deadlines.softDeadline, 5 + row.deadline) << row.moveTime << " " << row.overhead;
    }
    // Past 2^31 ms of process time the deadlines go on counting.
    ctx->settings.moveOverhead = 0;
    for (int64_t start : {int64_t(INT32_MAX) - 1000, int64_t(INT32_MAX) + 1000}) {
        ctx->main.deadlines.searchStart = start;
        setMoveTime(ctx->timeControl, 3000);
        allocateTime(ctx->worker, false);
        EXPECT_EQ(ctx->main.deadlines.hardDeadline, start + 3000 - kAnswerSlack) << start;
        setMoveTime(ctx->timeControl, INT32_MAX);
        allocateTime(ctx->worker, false);
        EXPECT_EQ(ctx->main.deadlines.hardDeadline, start + INT32_MAX - kAnswerSlack) << start;
    }
}

TEST_F(TimeTest, TheMoveOverheadComesOffTheClockAndTheTimePerMove) {
    testing::internal::CaptureStdout();
    ctx->settings.moveOverhead = 100;
    Budget b = budgetFor(*ctx, 0, 60000, 0, 60100);
    EXPECT_EQ(b.soft, 59500 / 30);
    EXPECT_EQ(b.hard, 59500 / 3);
    b = budgetFor(*ctx, 1, 1100, 0, 123456);
    EXPECT_EQ(b.soft, 500);
    EXPECT_EQ(b.hard, 700);
    b = budgetFor(*ctx, 40, 300000, 0, 550);
    EXPECT_EQ(b.soft, 0) << "a clock inside reserve and overhead leaves no time";
    ctx->settings.moveOverhead = 0;
    testing::internal::GetCapturedStdout();
}

class TimeCheckTest : public TimeTest {
protected:
    void SetUp() override {
        TimeTest::SetUp();
        int64_t now = msClock();
        ctx->main.deadlines.searchStart = now - 100;
        ctx->main.deadlines.softDeadline = now + 60000;
        ctx->main.deadlines.hardDeadline = now + 120000;
        ctx->status.engineState = kThinking;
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
    ctx->main.deadlines.hardDeadline = ctx->main.deadlines.softDeadline = ctx->main.deadlines.searchStart;
    ctx->main.stopRule.canStop = false;
    EXPECT_TRUE(check());
    EXPECT_EQ(output, "# time limit reached ...\n");
}

TEST_F(TimeCheckTest, SoftDeadlineEndsItOnlyWhenTheStopRuleAllows) {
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
    for (int state : {kPondering, kAnalysing, kIdle}) {
        ctx->status.engineState = state;
        EXPECT_FALSE(check()) << state;
    }
}

TEST_F(TimeCheckTest, NodeLimitCountsOnlyBeforeTheSoftDeadline) {
    ctx->limits.nodeLimit = 5000;
    ctx->worker.nodeCount = 5000;
    EXPECT_FALSE(check());
    ctx->worker.nodeCount = 5001;
    EXPECT_TRUE(check());
    ctx->stop.timeUp = false;
    ctx->main.deadlines.softDeadline = ctx->main.deadlines.searchStart;
    ctx->main.stopRule.canStop = false;
    EXPECT_FALSE(check());
}

TEST_F(TimeCheckTest, MovenowEndsTheSearchAtTheNextCheck) {
    ctx->main.stopRule.canStop = false;
    moveNow(ctx->main);
    EXPECT_TRUE(check());
}

// A slow build searches few nodes between two looks at the GUI's commands;
// the clock is read far more often, so a passed hard deadline ends the search
// within one clock interval, and without a look at the commands.
TEST_F(TimeCheckTest, HardDeadlineIsSeenBetweenTwoCommandPolls) {
    static int polls;
    polls = 0;
    SearchHooks engineHooks = ctx->main.hooks;
    ctx->main.hooks.poll = [](void*) { polls++; };
    ctx->worker.nodeCount = 0;
    ctx->worker.nextPoll = kClockCheckInterval;
    ctx->worker.nextCommandPoll = 100 * kClockCheckInterval;
    PlyRecord* root = ctx->worker.pos.ply;
    auto nodesUntilStop = [&] {
        testing::internal::CaptureStdout();
        uint64_t nodes = 0;
        while (nodes < 200 * kClockCheckInterval && !countNodeAndPoll(ctx->worker, root)) nodes++;
        output = testing::internal::GetCapturedStdout();
        return nodes;
    };
    ctx->main.deadlines.hardDeadline = ctx->main.deadlines.softDeadline = ctx->main.deadlines.searchStart;
    EXPECT_LT(nodesUntilStop(), kClockCheckInterval);
    EXPECT_EQ(polls, 0);
    EXPECT_EQ(output, "# time limit reached ...\n");

    // Before the deadline the commands are polled on their own schedule.
    ctx->stop.timeUp = false;
    ctx->main.deadlines.hardDeadline = ctx->main.deadlines.softDeadline = msClock() + 60000;
    ctx->worker.nodeCount = 0;
    ctx->worker.nextPoll = kClockCheckInterval;
    ctx->worker.nextCommandPoll = 10 * kClockCheckInterval;
    for (uint64_t i = 0; i < 10 * kClockCheckInterval; i++) countNodeAndPoll(ctx->worker, root);
    EXPECT_EQ(polls, 1);
    EXPECT_FALSE(ctx->stop.timeUp);
    ctx->main.hooks = engineHooks;
}

TEST_F(TimeCheckTest, ScoreDropRule) {
    ctx->main.stopRule.refScore = 50;
    ctx->main.stopRule.prevBestMove = 77;
    ctx->main.stopRule.rootChanged = false;
    ctx->main.stopRule.scoreDropped = false;
    applyScoreDrop(ctx->worker, 1, -500, 88);
    EXPECT_FALSE(ctx->main.stopRule.scoreDropped);
    EXPECT_FALSE(ctx->main.stopRule.rootChanged) << "iteration 1 changes nothing else";
    EXPECT_TRUE(ctx->main.stopRule.canStop);

    applyScoreDrop(ctx->worker, 5, 20, 77);  // a drop of 30
    EXPECT_TRUE(ctx->main.stopRule.scoreDropped);
    EXPECT_FALSE(ctx->main.stopRule.canStop);
    EXPECT_FALSE(ctx->main.stopRule.rootChanged);

    ctx->main.stopRule.canStop = true;
    applyScoreDrop(ctx->worker, 5, 35, 88);  // 15 with little time used
    EXPECT_TRUE(ctx->main.stopRule.scoreDropped);
    EXPECT_FALSE(ctx->main.stopRule.canStop);
    EXPECT_TRUE(ctx->main.stopRule.rootChanged);
    EXPECT_EQ(ctx->main.stopRule.prevBestMove, 88u);

    ctx->main.stopRule.canStop = true;
    ctx->main.deadlines.softDeadline = msClock() + 50;  // more than half the soft budget used
    applyScoreDrop(ctx->worker, 5, 35, 88);
    EXPECT_FALSE(ctx->main.stopRule.scoreDropped);
    EXPECT_TRUE(ctx->main.stopRule.canStop);

    applyScoreDrop(ctx->worker, 5, 40, 88);
    EXPECT_FALSE(ctx->main.stopRule.scoreDropped);
}

}  // namespace
