#include "base/child.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/clock.h"

namespace {

constexpr int kPassedStatus = 0;
constexpr int kFailedStatus = 1;
constexpr int kParentGoneStatus = 2;  // a progress line could not be written

// The child: faults end it by their signal, without a core file. An
// exception fails the work: it must not unwind into the caller's code, which
// would go on running in the child as a second engine.
[[noreturn]] void runWork(const std::function<bool(ChildReports)>& work, int reportFd) {
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(fault, SIG_DFL);
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    bool passed = false;
    try {
        passed = work(ChildReports{reportFd});
    } catch (...) {
    }
    _exit(passed ? kPassedStatus : kFailedStatus);
}

// Reads the child's reports until it closes the pipe (true) or the time
// limit passes (false); `last` holds the last line reported.
bool readReports(int fd, int timeLimitMs, char* last, size_t lastSize) {
    char line[kChildReportSize];
    size_t used = 0;
    last[0] = '\0';
    int64_t deadline = msClock() + timeLimitMs;
    for (;;) {
        int64_t left = deadline - msClock();
        pollfd wait = {fd, POLLIN, 0};
        if (left <= 0) return false;
        int ready = poll(&wait, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        ssize_t got = read(fd, line + used, sizeof line - 1 - used);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return true;
        used += size_t(got);
        line[used] = '\0';
        while (char* end = std::strchr(line, '\n')) {
            *end = '\0';
            std::snprintf(last, lastSize, "%s", line);
            used -= size_t(end + 1 - line);
            std::memmove(line, end + 1, used + 1);
        }
        if (used == sizeof line - 1) used = 0;  // a line longer than any report: dropped
    }
}

// Waits for the child's end; true when it passed.
bool childPassed(pid_t child) {
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == kPassedStatus;
}

}  // namespace

void reportProgress(ChildReports reports, const char* line) {
    char text[kChildReportSize];
    int length = std::snprintf(text, sizeof text, "%s\n", line);
    if (length > 0 && write(reports.fd, text, size_t(std::min(length, int(sizeof text) - 1))) < 0)
        _exit(kParentGoneStatus);
}

ChildVerdict runInChild(const std::function<bool(ChildReports)>& work, int timeLimitMs, char* lastReport,
                        size_t lastReportSize) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return ChildVerdict::kNotRun;
    pid_t child = fork();
    if (child < 0) {
        int error = errno;
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        errno = error;
        return ChildVerdict::kNotRun;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        runWork(work, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    bool finished = readReports(pipeEnds[0], timeLimitMs, lastReport, lastReportSize);
    close(pipeEnds[0]);
    if (!finished) kill(child, SIGKILL);
    bool passed = childPassed(child);
    return finished && passed ? ChildVerdict::kPassed : ChildVerdict::kFailed;
}
