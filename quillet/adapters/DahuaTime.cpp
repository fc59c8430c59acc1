#include "DahuaTime.h"

#include <ctime>

namespace {
std::tm ToCalendar(const ParamTime& t) {
    std::tm tm{};
    tm.tm_sec = t.second;
    tm.tm_min = t.minute;
    tm.tm_hour = t.hour;
    tm.tm_mday = t.day;
    tm.tm_mon = t.month - 1;
    tm.tm_year = t.year - 1900;
    tm.tm_isdst = -1;
    return tm;
}

int64_t LocalSeconds(const ParamTime& t) {
    std::tm tm = ToCalendar(t);
    return static_cast<int64_t>(std::mktime(&tm));
}
}  // namespace

NET_TIME ToNetTime(const ParamTime& t) {
    NET_TIME out;
    out.dwYear = static_cast<DWORD>(t.year);
    out.dwMonth = static_cast<DWORD>(t.month);
    out.dwDay = static_cast<DWORD>(t.day);
    out.dwHour = static_cast<DWORD>(t.hour);
    out.dwMinute = static_cast<DWORD>(t.minute);
    out.dwSecond = static_cast<DWORD>(t.second);
    return out;
}

uint64_t PlaybackDurationMs(const ParamTime& begin, const ParamTime& end) {
    const int64_t seconds = LocalSeconds(end) - LocalSeconds(begin);
    return seconds > 0 ? static_cast<uint64_t>(seconds) * 1000 : 0;
}

NET_TIME SeekBeginTime(const ParamTime& begin, int positionMs) {
    const std::time_t at = static_cast<std::time_t>(LocalSeconds(begin) + positionMs / 1000);
    std::tm tm{};
    localtime_r(&at, &tm);
    NET_TIME out;
    out.dwYear = static_cast<DWORD>(tm.tm_year + 1900);
    out.dwMonth = static_cast<DWORD>(tm.tm_mon + 1);
    out.dwDay = static_cast<DWORD>(tm.tm_mday);
    out.dwHour = static_cast<DWORD>(tm.tm_hour);
    out.dwMinute = static_cast<DWORD>(tm.tm_min);
    out.dwSecond = static_cast<DWORD>(tm.tm_sec);
    return out;
}
