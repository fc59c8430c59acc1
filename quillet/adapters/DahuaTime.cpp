#include "DahuaTime.h"

#include "ParamLocalTime.h"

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

NET_TIME SeekBeginTime(const ParamTime& begin, int positionMs) { return ToNetTime(ParamTimeAfter(begin, positionMs)); }
