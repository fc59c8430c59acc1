#pragma once
// A parameter time read as local wall-clock time: seconds since the epoch
// and back, for the device adapters that move a playback's begin time by a
// seek's position. Daylight saving is left to the C library (LocalCalendar).
#include <cstdint>

#include "LocalCalendar.h"
#include "Parameter.h"

inline int64_t ParamLocalSeconds(const ParamTime& t) {
    return LocalCalendarSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Milliseconds from begin to end (0 when end is not after begin).
inline uint64_t PlaybackDurationMs(const ParamTime& begin, const ParamTime& end) {
    const int64_t seconds = ParamLocalSeconds(end) - ParamLocalSeconds(begin);
    return seconds > 0 ? static_cast<uint64_t>(seconds) * 1000 : 0;
}

// The wall-clock fields of `seconds`; the other fields stay 0.
inline ParamTime ParamTimeFromLocalSeconds(int64_t seconds) {
    const LocalCalendarTime c = LocalCalendarFromSeconds(seconds);
    ParamTime t;
    t.year = c.year;
    t.month = c.month;
    t.day = c.day;
    t.hour = c.hour;
    t.minute = c.minute;
    t.second = c.second;
    return t;
}

// The whole seconds of positionMs after begin.
inline ParamTime ParamTimeAfter(const ParamTime& begin, int positionMs) {
    return ParamTimeFromLocalSeconds(ParamLocalSeconds(begin) + positionMs / 1000);
}
