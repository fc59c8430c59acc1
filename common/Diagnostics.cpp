#include "Diagnostics.h"

#include <cstdio>
#include <mutex>

namespace diag {
namespace {
// Keeps the line end and the message of one call together when several
// threads log at once.
std::mutex& OutputMutex() {
    static std::mutex mutex;
    return mutex;
}

void Write(std::FILE* stream, const std::string& message) {
    std::lock_guard<std::mutex> lock(OutputMutex());
    std::fputc('\n', stdout);
    std::fflush(stdout);
    std::fwrite(message.data(), 1, message.size(), stream);
    if (stream != stdout) std::fflush(stream);
}
}  // namespace

void WriteInfo(const std::string& message) { Write(stdout, message); }
void WriteError(const std::string& message) { Write(stderr, message); }
}  // namespace diag
