#pragma once
// Process-level measuring for the benchmarks: CPU time and resident sizes of
// this process, a measurement run in a child process of its own (so its peak
// resident size and CPU time are its own), and a command line run quietly and
// timed with the child's own resource usage.
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <type_traits>
#include <vector>

namespace bench {

double Seconds(const timeval& t);

// User plus system CPU seconds of this process so far.
double ProcessCpuSeconds();

// User plus system CPU seconds process `pid` has used so far, from /proc; 0
// when it is gone.
double ProcessCpuSecondsOf(pid_t pid);

// A "VmRSS:"/"VmHWM:"-style field of /proc/self/status, in KiB.
long StatusKb(const char* field);

// The machine's load averages over 1, 5 and 15 minutes ("2.10 1.95 1.80"),
// printed beside the figures: other work on the machine makes them noisy.
std::string LoadAverage();

// Sends this process's stdout and stderr to /dev/null (library log lines).
void SilenceOutput();

// Runs `run` in a forked child with its output silenced and hands its result
// back through a pipe; a default-made result when the child fails.
template <typename Result, typename Run>
Result InChild(Run run) {
    static_assert(std::is_trivially_copyable_v<Result>, "the result crosses a pipe as bytes");
    int fds[2];
    if (pipe(fds) != 0) return Result{};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        SilenceOutput();
        Result result = run();
        const ssize_t written = write(fds[1], &result, sizeof(result));
        _exit(written == static_cast<ssize_t>(sizeof(result)) ? 0 : 1);
    }
    close(fds[1]);
    Result result;
    if (read(fds[0], &result, sizeof(result)) != static_cast<ssize_t>(sizeof(result))) result = Result{};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return result;
}

struct CommandRun {
    bool succeeded = false;  // exited with status 0
    double seconds = 0;      // wall time
    double cpuSeconds = 0;   // the child's user plus system time
    long peakRssKb = 0;      // the child's peak resident size
};

// Runs argv (argv[0] looked up on PATH) with its output silenced.
CommandRun RunQuietly(const std::vector<std::string>& argv);
// Runs every command line at once, side by side, and waits for them all;
// their runs in the same order.
std::vector<CommandRun> RunQuietlyTogether(const std::vector<std::vector<std::string>>& commands);

}  // namespace bench
