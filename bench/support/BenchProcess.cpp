#include "BenchProcess.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace bench {

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

std::string LoadAverage() {
    std::ifstream loadavg("/proc/loadavg");
    std::string one, five, fifteen;
    loadavg >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void SilenceOutput() {
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);
}

std::vector<CommandRun> RunQuietlyTogether(const std::vector<std::vector<std::string>>& commands) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    for (const std::vector<std::string>& argv : commands) {
        const pid_t pid = fork();
        if (pid == 0) {
            SilenceOutput();
            std::vector<std::string> args = argv;
            std::vector<char*> pointers;
            for (std::string& arg : args)
                pointers.push_back(&arg[0]);
            pointers.push_back(nullptr);
            execvp(pointers[0], pointers.data());
            _exit(127);
        }
        pids.push_back(pid);
    }
    std::vector<CommandRun> runs(commands.size());
    for (size_t i = 0; i < pids.size(); ++i) {
        int status = 0;
        rusage usage{};
        if (pids[i] < 0 || wait4(pids[i], &status, 0, &usage) < 0) continue;
        CommandRun& run = runs[i];
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
        run.peakRssKb = usage.ru_maxrss;
        run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return runs;
}

CommandRun RunQuietly(const std::vector<std::string>& argv) { return RunQuietlyTogether({argv}).front(); }

}  // namespace bench
