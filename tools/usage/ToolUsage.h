#pragma once
// The command-line manners every tool shares: --help and -h print the usage
// on standard output and exit 0; a bad command line names what is wrong and
// prints the usage on standard error, exit 2. These are the tool's own
// output, not log lines, so QUILLET_LOG does not filter them.
#include <cstdio>
#include <cstring>
#include <string>

class ToolUsage {
public:
    static constexpr int kBadCommandLine = 2;

    // program: the name messages begin with; usage: the whole usage text,
    // each line ending with a newline.
    ToolUsage(const char* program, const char* usage) : m_program(program), m_usage(usage) {}

    static bool IsHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

    // For --help: the usage on stdout; returns 0, the exit code.
    int Help() const {
        std::fputs(m_usage, stdout);
        return 0;
    }

    // "program: what" and the usage on stderr; returns 2, the exit code.
    int Fault(const std::string& what) const {
        std::fprintf(stderr, "%s: %s\n%s", m_program, what.c_str(), m_usage);
        return kBadCommandLine;
    }

    const char* Text() const { return m_usage; }

private:
    const char* m_program;
    const char* m_usage;
};
