#include "DurnelTuning.h"

#include <mutex>

#include "ScheduleScale.h"

namespace {
std::mutex g_tuningLock;  // guards g_tuning
DurnelTuning g_tuning;
}  // namespace

DurnelTuning CurrentDurnelTuning() {
    DurnelTuning tuning;
    {
        std::lock_guard<std::mutex> lock(g_tuningLock);
        tuning = g_tuning;
    }
    const double scale = ScheduleScale();
    if (scale != 1.0) {
        tuning.retryStepMs = static_cast<int>(ScheduleMs(tuning.retryStepMs));
        tuning.rtspTimeoutUs = static_cast<int64_t>(static_cast<double>(tuning.rtspTimeoutUs) * scale);
    }
    return tuning;
}

void SetDurnelTuningForTesting(const DurnelTuning& tuning) {
    std::lock_guard<std::mutex> lock(g_tuningLock);
    g_tuning = tuning;
}
