// Runs a piece of work in a forked child and measures what it cost there: processor time and the
// growth of the peak resident size over the child's start. A fault in the work (a crash, a hang)
// stays in the child and shows in the result.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace testing_support {

struct ChildCost {
    bool Finished = false;  ///< the child returned from the work and exited normally
    int Result = -1;        ///< what the work returned
    double CpuSeconds = 0;  ///< processor time of the work alone
    int64_t PeakGrowth = 0; ///< bytes the peak resident size grew by during the work
    int Signal = 0;         ///< the signal that ended the child, if one did
};

/// Forks, runs Work() (returning an int) in the child and reports its cost; a child still running
/// after TimeoutSeconds is killed and reported unfinished.
template <typename F> ChildCost CostInChild(F&& Work, double TimeoutSeconds = 60) {
    struct Report {
        int Result;
        double Cpu;
        int64_t Growth;
    };
    ChildCost cost;
    int fds[2];
    if (pipe(fds) != 0) return cost;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return cost;
    }
    if (pid == 0) {
        close(fds[0]);
        rusage before{}, after{};
        timespec start{}, end{};
        getrusage(RUSAGE_SELF, &before);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        const int result = Work();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        getrusage(RUSAGE_SELF, &after);
        const Report report{result,
                            double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9,
                            (int64_t(after.ru_maxrss) - int64_t(before.ru_maxrss)) * 1024};
        const bool sent = write(fds[1], &report, sizeof report) == ssize_t(sizeof report);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    Report report{};
    const bool received = read(fds[0], &report, sizeof report) == ssize_t(sizeof report);
    close(fds[0]);
    if (WIFSIGNALED(status)) cost.Signal = WTERMSIG(status);
    cost.Finished = done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && received;
    if (received) {
        cost.Result = report.Result;
        cost.CpuSeconds = report.Cpu;
        cost.PeakGrowth = report.Growth;
    }
    return cost;
}

} // namespace testing_support
