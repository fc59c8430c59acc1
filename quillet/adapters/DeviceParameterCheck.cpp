/*
 * Tests a device run's parameters one after another and hands back only the converted numbers and
 * times; the login texts are checked for presence and then dropped.
 */
#include "DeviceParameterCheck.h"

namespace {
// The key's value when it exists and is non-empty.
bool GetNonEmpty(const Parameter& params, const char* key, std::string& value) {
    return params.Get(key, value) == 0 && !value.empty();
}

bool GetInt(const Parameter& params, const char* key, int32_t& out) {
    std::string text;
    // ToInt runs only on non-empty text, so a missing key leaves out unchanged.
    return GetNonEmpty(params, key, text) && Parameter::ToInt(text, out) == 0;
}
}  // namespace

int CheckDeviceParameters(const Parameter& params, bool playback, DeviceSettings& settings) {
    std::string text;
    if (!GetInt(params, PARAM_CHANNEL, settings.channel)) return -1;
    if (!GetNonEmpty(params, PARAM_DEVADDRESS, text)) return -1;
    if (!GetInt(params, PARAM_DEVPORT, settings.port)) return -1;
    if (!GetNonEmpty(params, PARAM_USERNAME, text)) return -1;
    if (!GetNonEmpty(params, PARAM_PASSWORD, text)) return -1;
    if (!playback) return 0;

    std::string begin, end;
    if (!GetNonEmpty(params, PARAM_BEGINTIME, begin)) return -1;
    if (!GetNonEmpty(params, PARAM_ENDTIME, end)) return -1;
    // Both texts are present before either converts, so a missing end time leaves beginTime
    // unchanged too.
    settings.beginTime = Parameter::ToTime(begin);
    settings.endTime = Parameter::ToTime(end);
    return 0;
}
