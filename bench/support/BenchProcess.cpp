#include "BenchProcess.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace bench {

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double ProcessCpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() < 13) return 0;  // utime and stime are fields 14 and 15 of the line
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / sysconf(_SC_CLK_TCK);
}

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // With field "VmRSS:", a line "VmRSS:   1234 kB" gives 1234: atol skips the blanks and stops
    // at the unit. The colon must be part of field.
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
            // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers
            // copied from the parent, and 127 makes the run count as not succeeded.
            _exit(127);
        }
        pids.push_back(pid);
    }
    std::vector<CommandRun> runs(commands.size());
    for (size_t i = 0; i < pids.size(); ++i) {
        int status = 0;
        rusage usage{};
        // A failed fork or wait leaves this slot at its defaults, so runs still lines up with
        // commands.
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
