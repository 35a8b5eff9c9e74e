#pragma once

#include <cstddef>
#include <functional>

// Work the engine cannot trust to end well (probing table files it has not
// checked yet) runs in a child process: a crash, a hang or a wrong answer
// there leaves the engine standing.

// How the work ended: it passed; it failed (returned false, crashed, or did
// not end within its time); or no child could be started (errno says why).
enum class ChildVerdict { kPassed, kFailed, kNotRun };

// The most a progress line holds, its newline included.
constexpr size_t kChildReportSize = 512;

// The work's line back to the parent.
struct ChildReports {
    int fd;
};

// Tells the parent what the work starts on next (one line, no newline), so
// that a failure is laid at the last thing named.
void reportProgress(ChildReports reports, const char* line);

// Runs `work` in a forked child, which sees the caller's memory as it was,
// and waits up to `timeLimitMs` for it; a child out of time is killed.
// `lastReport` gets the last line the work reported ("" for none). A crash
// ends the child by its signal, with no core file and no handler of the
// engine's; the child ends with _exit. Safe to call while other threads run
// as long as the work uses nothing they may hold.
ChildVerdict runInChild(const std::function<bool(ChildReports)>& work, int timeLimitMs, char* lastReport,
                        size_t lastReportSize);
