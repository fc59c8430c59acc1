#include "DeviceParameterCheck.h"

#include "Diagnostics.h"
#include "ParamLocalTime.h"

namespace {
// The key's value when it exists and is non-empty.
bool GetNonEmpty(const Parameter& params, const char* key, std::string& value) {
    return params.Get(key, value) == 0 && !value.empty();
}

bool GetInt(const Parameter& params, const char* key, int32_t low, int32_t high, int32_t& out) {
    std::string text;
    if (!GetNonEmpty(params, key, text) || Parameter::ToInt(text, out) != 0) return false;
    if (out >= low && out <= high) return true;
    LogError("CheckDeviceParameters(), ", key, " out of range: ", out);
    return false;
}

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t DaysInMonth(int32_t year, int32_t month) {
    static const int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// A calendar time a recorder's clock can hold, every field in its range.
bool DeviceCanHold(const ParamTime& t) {
    return t.year >= kMinDeviceYear && t.year <= kMaxDeviceYear && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
           t.second >= 0 && t.second <= 59;
}

bool CheckRange(const ParamTime& begin, const ParamTime& end) {
    if (!DeviceCanHold(begin) || !DeviceCanHold(end)) {
        LogError("CheckDeviceParameters(), begintime or endtime is not a time the devices can hold");
        return false;
    }
    const int64_t length = ParamLocalSeconds(end) - ParamLocalSeconds(begin);
    if (length <= 0 || length > kMaxPlaybackSeconds) {
        LogError("CheckDeviceParameters(), endtime must lie after begintime, by at most ", kMaxPlaybackSeconds, " s");
        return false;
    }
    return true;
}
}  // namespace

int CheckDeviceParameters(const Parameter& params, bool playback, DeviceSettings& settings) {
    std::string text;
    if (!GetInt(params, PARAM_CHANNEL, kMinDeviceChannel, kMaxDeviceChannel, settings.channel)) return -1;
    if (!GetNonEmpty(params, PARAM_DEVADDRESS, text)) return -1;
    if (!GetInt(params, PARAM_DEVPORT, kMinDevicePort, kMaxDevicePort, settings.port)) return -1;
    if (!GetNonEmpty(params, PARAM_USERNAME, text)) return -1;
    if (!GetNonEmpty(params, PARAM_PASSWORD, text)) return -1;
    if (!playback) return 0;

    std::string begin, end;
    if (!GetNonEmpty(params, PARAM_BEGINTIME, begin)) return -1;
    if (!GetNonEmpty(params, PARAM_ENDTIME, end)) return -1;
    settings.beginTime = Parameter::ToTime(begin);
    settings.endTime = Parameter::ToTime(end);
    return CheckRange(settings.beginTime, settings.endTime) ? 0 : -1;
}
