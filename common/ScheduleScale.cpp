#include "ScheduleScale.h"

#include <cstdlib>

namespace {
constexpr double kSmallestScale = 0.01;
}  // namespace

double ScheduleScale() {
    const char* text = std::getenv("QUILLET_SCHEDULE_SCALE");
    if (text == nullptr || *text == '\0') return 1.0;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    if (*end != '\0' || !(scale >= kSmallestScale && scale <= 1.0)) return 1.0;
    return scale;
}

int64_t ScheduleMs(int64_t ms) {
    const double scale = ScheduleScale();
    if (scale == 1.0 || ms <= 0) return ms;
    const int64_t scaled = static_cast<int64_t>(static_cast<double>(ms) * scale + 0.5);
    return scaled > 0 ? scaled : 1;
}
