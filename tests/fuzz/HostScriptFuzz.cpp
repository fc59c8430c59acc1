// Feeds arbitrary text to the container's script parser line by line, as
// quillet-host reads a script file: every line parses or fails with an
// error text that names its line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "HostScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int line = 1;
    for (size_t start = 0; start <= text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ScriptCommand command;
        std::string error;
        const std::string prefix = "line " + std::to_string(line) + ":";
        if (ParseScriptLine(text.substr(start, end - start), line, &command, &error) != 0 &&
            error.compare(0, prefix.size(), prefix) != 0)
            __builtin_trap();
        start = end + 1;
    }
    return 0;
}
