/*
 * Keeps one shared set of timings, read and replaced whole under a mutex.
 */
#include "DurnelTuning.h"

#include <mutex>

namespace {
std::mutex g_tuningLock;  // guards g_tuning
DurnelTuning g_tuning;
}  // namespace

DurnelTuning CurrentDurnelTuning() {
    std::lock_guard<std::mutex> lock(g_tuningLock);
    // The copy is made before the lock is released.
    return g_tuning;
}

void SetDurnelTuningForTesting(const DurnelTuning& tuning) {
    std::lock_guard<std::mutex> lock(g_tuningLock);
    g_tuning = tuning;
}
