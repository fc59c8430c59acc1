#pragma once
#include <sstream>
#include <string>
#include <type_traits>

#include "quillet/QuilletLog.h"

// The one logger of the tree: LogError, LogWarning, LogInfo and LogDebug join
// their parts into one message (numbers in decimal, right after the text
// before them) and write it as one line. Example:
// LogInfo("FfmpegDecoder::Open() width:", w, " height:", h).
//
// Each call carries the component of the code it is compiled in: the build
// defines QUILLET_LOG_COMPONENT per target (quillet_log_component() in CMake),
// or QUILLET_LOG_SOURCE_COMPONENT for single files that belong to another
// component than their target. The functions below have internal linkage, so
// every translation unit keeps its own component even where several shared
// libraries instantiate the same call.
#if defined(QUILLET_LOG_SOURCE_COMPONENT)
#define QUILLET_LOG_THIS_COMPONENT QUILLET_LOG_SOURCE_COMPONENT
#elif defined(QUILLET_LOG_COMPONENT)
#define QUILLET_LOG_THIS_COMPONENT QUILLET_LOG_COMPONENT
#else
#define QUILLET_LOG_THIS_COMPONENT "quillet"
#endif

namespace diag {

// Whether a message of `level` from `component` would be written.
QUILLET_LOG_API bool Enabled(quillet::enLogLevel level, const char* component);
// Writes one message as one line (to the sink, or to stdout/stderr).
QUILLET_LOG_API void Write(quillet::enLogLevel level, const char* component, const std::string& message);

namespace detail {
inline void Append(std::ostringstream&) {}

template <typename T, typename... Rest>
void Append(std::ostringstream& out, const T& value, const Rest&... rest) {
    if constexpr (std::is_same_v<T, bool>) {
        out << (value ? 1 : 0);
    } else if constexpr (std::is_integral_v<T> && sizeof(T) == 1 && !std::is_same_v<T, char>) {
        out << static_cast<int>(value);
    } else {
        out << value;
    }
    Append(out, rest...);
}

template <typename... Parts>
std::string Join(const Parts&... parts) {
    std::ostringstream out;
    Append(out, parts...);
    return out.str();
}
}  // namespace detail
}  // namespace diag

namespace {
template <typename... Parts>
void LogAt(quillet::enLogLevel level, const Parts&... parts) {
    if (!diag::Enabled(level, QUILLET_LOG_THIS_COMPONENT)) return;
    diag::Write(level, QUILLET_LOG_THIS_COMPONENT, diag::detail::Join(parts...));
}

template <typename... Parts>
void LogError(const Parts&... parts) {
    LogAt(quillet::LOG_LEVEL_ERROR, parts...);
}

template <typename... Parts>
void LogWarning(const Parts&... parts) {
    LogAt(quillet::LOG_LEVEL_WARNING, parts...);
}

template <typename... Parts>
void LogInfo(const Parts&... parts) {
    LogAt(quillet::LOG_LEVEL_INFO, parts...);
}

template <typename... Parts>
void LogDebug(const Parts&... parts) {
    LogAt(quillet::LOG_LEVEL_DEBUG, parts...);
}
}  // namespace
