#pragma once
// A parameter time read as local wall-clock time: seconds since the epoch
// and back, for the device adapters that move a playback's begin time by a
// seek's position. Daylight saving is left to the C library (LocalCalendar).
#include <cstdint>
#include <ctime>
#include <string>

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

// Parses "YYYY-MM-DD HH:MM:SS" strictly (the whole text, every field); false
// for anything else.
inline bool ParseWallClockTime(const std::string& text, ParamTime& out) {
    std::tm parsed{};
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parsed);
    if (end == nullptr || *end != '\0' || text.size() != 19) return false;
    out = Parameter::ToTime(text);
    return true;
}
