// Work run in a child process: its verdict, the last progress line it sent,
// and an engine that stands whatever the child does.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <new>
#include <string>
#include <unistd.h>

#include "base/child.h"

namespace {

constexpr int kGenerousLimitMs = 10000;
constexpr int kShortLimitMs = 200;

struct ChildCase {
    const char* what;
    bool (*work)(ChildReports);
    int limitMs;
    ChildVerdict verdict;
    const char* lastReport;
};

bool passesQuietly(ChildReports) { return true; }
bool passesAfterTwoReports(ChildReports reports) {
    reportProgress(reports, "first");
    reportProgress(reports, "second");
    return true;
}
bool failsAfterAReport(ChildReports reports) {
    reportProgress(reports, "kqk.gtb.cp4");
    return false;
}
bool crashes(ChildReports reports) {
    reportProgress(reports, "krk.gtb.cp4");
    std::raise(SIGSEGV);
    return true;
}
bool aborts(ChildReports reports) {
    reportProgress(reports, "kbk.gtb.cp4");
    std::abort();
}
bool exitsOnItsOwn(ChildReports reports) {
    reportProgress(reports, "knk.gtb.cp4");
    _exit(0);
}
bool throws(ChildReports reports) {
    reportProgress(reports, "kbnk.gtb.cp4");
    throw std::bad_alloc();
}
bool hangs(ChildReports reports) {
    reportProgress(reports, "kpk.gtb.cp4");
    for (;;) pause();
}
bool reportsTooLongALine(ChildReports reports) {
    reportProgress(reports, "short");
    reportProgress(reports, std::string(2 * kChildReportSize, 'x').c_str());
    return false;
}

const ChildCase kCases[] = {
    {"passes without a report", passesQuietly, kGenerousLimitMs, ChildVerdict::kPassed, ""},
    {"passes, the last report kept", passesAfterTwoReports, kGenerousLimitMs, ChildVerdict::kPassed, "second"},
    {"fails", failsAfterAReport, kGenerousLimitMs, ChildVerdict::kFailed, "kqk.gtb.cp4"},
    {"crashes", crashes, kGenerousLimitMs, ChildVerdict::kFailed, "krk.gtb.cp4"},
    {"aborts", aborts, kGenerousLimitMs, ChildVerdict::kFailed, "kbk.gtb.cp4"},
    // Exit status 0 from the work's own _exit is its verdict: only the
    // return of the work is not the way it ends.
    {"exits with status 0", exitsOnItsOwn, kGenerousLimitMs, ChildVerdict::kPassed, "knk.gtb.cp4"},
    {"hangs past its time", hangs, kShortLimitMs, ChildVerdict::kFailed, "kpk.gtb.cp4"},
    // A line longer than a report is dropped; the last whole one stays.
    {"reports too long a line", reportsTooLongALine, kGenerousLimitMs, ChildVerdict::kFailed, "short"},
};

}  // namespace

TEST(RunInChild, GivesTheWorksVerdictAndItsLastReport) {
    for (const ChildCase& test : kCases) {
        char last[kChildReportSize] = "not written";
        ChildVerdict verdict = runInChild(test.work, test.limitMs, last, sizeof last);
        EXPECT_EQ(verdict, test.verdict) << test.what;
        EXPECT_STREQ(last, test.lastReport) << test.what;
    }
}

TEST(RunInChild, KillsAChildOutOfTimeAtItsLimit) {
    char last[kChildReportSize];
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runInChild(hangs, kShortLimitMs, last, sizeof last), ChildVerdict::kFailed);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The limit runs on the millisecond clock, which counts whole
    // milliseconds: it may end up to one before this finer clock's.
    EXPECT_GE(took.count(), kShortLimitMs - 1);
    EXPECT_LT(took.count(), kGenerousLimitMs);
}

// An exception in the work fails it in the child. Were it to unwind out of
// runInChild, the child would go on here as a copy of the caller: it ends
// itself at once, with status 0, which the parent would take for a pass.
TEST(RunInChild, AnExceptionFailsTheWorkInsideTheChild) {
    const pid_t parent = getpid();
    char last[kChildReportSize];
    ChildVerdict verdict = runInChild(throws, kGenerousLimitMs, last, sizeof last);
    if (getpid() != parent) _exit(0);
    EXPECT_EQ(verdict, ChildVerdict::kFailed);
    EXPECT_STREQ(last, "kbnk.gtb.cp4");
}

TEST(RunInChild, WhatTheChildWritesStaysInTheChild) {
    int value = 1;
    char last[kChildReportSize];
    auto work = [&](ChildReports) {
        value = 2;
        return value == 2;
    };
    EXPECT_EQ(runInChild(work, kGenerousLimitMs, last, sizeof last), ChildVerdict::kPassed);
    EXPECT_EQ(value, 1);
}

TEST(RunInChild, ALastReportBufferOfOneByteIsLeftEmpty) {
    char last[1] = {'x'};
    EXPECT_EQ(runInChild(failsAfterAReport, kGenerousLimitMs, last, sizeof last), ChildVerdict::kFailed);
    EXPECT_EQ(last[0], '\0');
}
