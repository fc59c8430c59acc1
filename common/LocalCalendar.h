#pragma once
// Broken-down local calendar times (full year, month 1 to 12) to seconds
// since the epoch and back, by the C mktime/localtime rules: out-of-range
// fields carry over (second 60 is the next minute) and daylight saving is
// left to mktime, so converting there and back keeps the wall-clock fields.
#include <cstdint>
#include <ctime>

struct LocalCalendarTime {
    int year = 0;   // full year
    int month = 0;  // 1 to 12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

inline int64_t LocalCalendarSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

inline LocalCalendarTime LocalCalendarFromSeconds(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    LocalCalendarTime c;
    c.year = tm.tm_year + 1900;
    c.month = tm.tm_mon + 1;
    c.day = tm.tm_mday;
    c.hour = tm.tm_hour;
    c.minute = tm.tm_min;
    c.second = tm.tm_sec;
    return c;
}
