// The mailbox between the front end and the engine thread, driven through a
// table of test commands instead of the engine's own.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/context.h"
#include "engine/mailbox.h"

namespace {

using namespace std::chrono_literals;

// These flags are atomics because the engine thread runs the commands while the test thread sets
// or reads the values. SetUp resets all six before it starts the thread.
std::atomic<bool> holdRelease{false};
std::atomic<bool> stopLoop{false};
std::atomic<int> inPlaceRuns{0};
std::atomic<int> deferredRuns{0};
std::atomic<bool> workWasStopped{false};
std::atomic<bool> workRunning{false};
std::mutex echoLock;
// SetUp does not clear this text, so a test that waits for an echo needs a text no earlier test
// has sent.
std::string echoed;

std::string lastEcho() {
    std::lock_guard<std::mutex> guard(echoLock);
    return echoed;
}

// Sleeps before it frees the slot, so a second sender stays blocked for as long as the test keeps
// holdRelease false.
int cmdHold(EngineContext&, const char*, char**, int, bool) {
    while (!holdRelease) std::this_thread::sleep_for(1ms);
    releaseSlot();
    return 0;
}

// Stands for a search: polls the mailbox until stopped or until it is done.
int cmdWork(EngineContext& ctx, const char*, char**, int, bool) {
    // The slot is freed at the start, not the end, so that further commands can come in and be met
    // by pollCommand in the loop below. Left alone, the loop lasts at least 400 ms.
    releaseSlot();
    ctx.stop.stopRequest = false;
    workRunning = true;
    for (int i = 0; i < 400 && !ctx.stop.stopRequest; ++i) {
        pollCommand(ctx);
        std::this_thread::sleep_for(1ms);
    }
    // Stored before workRunning falls, so a test that has seen the work end reads the final value.
    workWasStopped = ctx.stop.stopRequest.load();
    workRunning = false;
    return 0;
}

int cmdInPlace(EngineContext&, const char*, char**, int, bool) {
    ++inPlaceRuns;
    releaseSlot();
    return 0;
}

int cmdDeferred(EngineContext&, const char*, char**, int, bool fthinking) {
    // During the work it returns 1 with the slot still taken, so the command stays there to be run
    // later. Only the run outside the work counts and frees the slot.
    if (fthinking) return 1;
    ++deferredRuns;
    releaseSlot();
    return 0;
}

int cmdEcho(EngineContext&, const char* text, char**, int, bool) {
    {
        std::lock_guard<std::mutex> guard(echoLock);
        // Copied before the slot is freed, since the next sender may fill it from then on.
        echoed = text;
    }
    releaseSlot();
    return 0;
}

int cmdStopLoop(EngineContext&, const char*, char**, int, bool) {
    stopLoop = true;
    releaseSlot();
    return 0;
}

// The two numbers are the least and greatest word counts, the command's name included: "needs2"
// alone has 1 word where 2 are needed. The row with the null name ends the table.
const CommandEntry testCommands[] = {
    {"hold", 1, 1, cmdHold},         {"work", 1, 1, cmdWork}, {"inplace", 1, 1, cmdInPlace},
    {"deferred", 1, 1, cmdDeferred}, {"echo", 1, 3, cmdEcho}, {"stoploop", 1, 1, cmdStopLoop},
    {"needs2", 2, 2, cmdEcho},
    {nullptr, 0, 0, nullptr},
};

class MailboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        holdRelease = false;
        stopLoop = false;
        inPlaceRuns = deferredRuns = 0;
        workWasStopped = workRunning = false;
        ctx.reset(new EngineContext{});
        mailboxInit(testCommands);
        engine = std::thread([this] {
            while (!stopLoop) receiveCommand(*ctx);
        });
    }
    void TearDown() override {
        // Lets a command still in cmdHold finish; otherwise "stoploop" would wait for the slot and
        // the join would hang.
        holdRelease = true;
        sendCommand("stoploop");
        engine.join();
    }
    std::unique_ptr<EngineContext> ctx;
    std::thread engine;
};

TEST_F(MailboxTest, SecondSenderWaitsUntilTheSlotIsReleased) {
    sendCommand("hold");
    std::atomic<bool> secondReturned{false};
    std::thread second([&] {
        sendCommand("inplace");
        secondReturned = true;
    });
    // Time is what this tests: the second sender is still waiting a while
    // later, as long as the slot is held.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(secondReturned);
    holdRelease = true;
    second.join();
    EXPECT_TRUE(secondReturned);
}

TEST_F(MailboxTest, CommandHandledInPlaceLeavesTheWorkRunning) {
    sendCommand("work");
    sendCommand("inplace");
    sendCommand("echo done");  // taken only after the work has ended
    while (workRunning || lastEcho() != "echo done") std::this_thread::sleep_for(1ms);
    EXPECT_EQ(inPlaceRuns, 1);
    EXPECT_FALSE(workWasStopped);
}

TEST_F(MailboxTest, DeferredCommandStopsTheWorkAndRunsOnceAfterwards) {
    sendCommand("work");
    while (!workRunning) std::this_thread::sleep_for(1ms);
    // The poll inside cmdWork meets this command and leaves it in the slot, so "echo after" cannot
    // enter until it has run. Seeing that echo therefore means the deferred run is over.
    sendCommand("deferred");
    sendCommand("echo after");
    while (lastEcho() != "echo after") std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(workWasStopped);
    EXPECT_EQ(deferredRuns, 1);
}

TEST_F(MailboxTest, CommandIsCutAtItsFirstNewline) {
    sendCommand("echo %s", "first\nsecond");
    // Enters only once the echo has freed the slot, so its count shows that the echoed text is in
    // place.
    sendCommand("inplace");
    while (inPlaceRuns == 0) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(lastEcho(), "echo first");
}

TEST_F(MailboxTest, FaultyCommandsReportInternalErrorsAndFreeTheSlot) {
    testing::internal::CaptureStdout();
    sendCommand("nosuchcommand x");
    sendCommand("echo a b c d");
    sendCommand("needs2");
    sendCommand("inplace");  // would block for ever if an error kept the slot
    while (inPlaceRuns == 0) std::this_thread::sleep_for(1ms);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Error (internal error #3): nosuchcommand x\n"), std::string::npos);
    EXPECT_NE(output.find("Error (internal error #2): echo a b c d\n"), std::string::npos);
    EXPECT_NE(output.find("Error (internal error #1): needs2\n"), std::string::npos);
}

TEST_F(MailboxTest, OverlongCommandIsCutToTheSlotSize) {
    std::string word(3000, 'x');
    sendCommand("echo %s", word.c_str());
    sendCommand("inplace");
    while (inPlaceRuns == 0) std::this_thread::sleep_for(1ms);
    // The size covers the whole command: the 5 characters of "echo " and 1018 of the 3000 letters.
    EXPECT_EQ(lastEcho().size(), 1023u);
}

}  // namespace
