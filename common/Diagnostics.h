#pragma once
#include <sstream>
#include <string>
#include <type_traits>

// The one diagnostics form of all libraries: a line end on stdout and a flush,
// then the message without a line end of its own -- on stdout for information,
// on stderr for errors. Numbers are appended in decimal, right after the text
// before them. Example: LogInfo("FfmpegDecoder::Open() width:", w, " height:", h).
namespace diag {

void WriteInfo(const std::string& message);
void WriteError(const std::string& message);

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

template <typename... Parts>
void LogInfo(const Parts&... parts) {
    diag::WriteInfo(diag::detail::Join(parts...));
}

template <typename... Parts>
void LogError(const Parts&... parts) {
    diag::WriteError(diag::detail::Join(parts...));
}
