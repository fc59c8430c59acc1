#include "DahuaTime.h"

#include "LocalCalendar.h"

namespace {
int64_t LocalSeconds(const ParamTime& t) {
    return LocalCalendarSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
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
    const LocalCalendarTime at = LocalCalendarFromSeconds(LocalSeconds(begin) + positionMs / 1000);
    NET_TIME out;
    out.dwYear = static_cast<DWORD>(at.year);
    out.dwMonth = static_cast<DWORD>(at.month);
    out.dwDay = static_cast<DWORD>(at.day);
    out.dwHour = static_cast<DWORD>(at.hour);
    out.dwMinute = static_cast<DWORD>(at.minute);
    out.dwSecond = static_cast<DWORD>(at.second);
    return out;
}
