// Feeds arbitrary bytes to the registry hive reader as if read from a hive
// file: a hive it accepts writes itself out again and reads back the same,
// and its keys can be walked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Hive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    registry::Hive hive;
    if (!hive.Parse(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    const std::string written = hive.Serialise();
    registry::Hive again;
    if (!again.Parse(written) || again.Serialise() != written) __builtin_trap();
    for (const std::string& name : hive.SubkeyNames("")) {
        bool created = false;
        hive.Create(name + "\\x", created);
        hive.RemoveTree(name);
        if (hive.Find(name) != nullptr) __builtin_trap();
    }
    return 0;
}
