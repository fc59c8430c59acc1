#pragma once
// Broken-down local time <-> ms since the epoch, by the C mktime/localtime
// rules (out-of-range fields such as second 60 carry over).
#include <cstdint>
#include <ctime>

#include "LocalCalendar.h"

namespace devicewire {

inline int64_t LocalTimeToMs(int year, int month, int day, int hour, int minute, int second) {
    return LocalCalendarSeconds(year, month, day, hour, minute, second) * 1000;
}

// The same for an SDK's time structure (dwYear, dwMonth, ... dwSecond).
template <typename SdkTime>
int64_t LocalTimeToMs(const SdkTime& t) {
    return LocalTimeToMs(static_cast<int>(t.dwYear), static_cast<int>(t.dwMonth), static_cast<int>(t.dwDay),
                         static_cast<int>(t.dwHour), static_cast<int>(t.dwMinute), static_cast<int>(t.dwSecond));
}

// Fills tm (tm_year and tm_mon in the C form) and the milliseconds.
inline void MsToLocalTime(int64_t ms, std::tm& tm, int& millis) {
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    millis = static_cast<int>(ms % 1000);
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    localtime_r(&seconds, &tm);
}

}  // namespace devicewire
