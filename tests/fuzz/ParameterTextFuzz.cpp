// Feeds arbitrary texts to the parameter store the way a host pushes them
// and the device adapters read them: integers, times and the whole device
// check for live view and playback. The input is split at 0xFF bytes into
// the values of the checked keys, in order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DeviceParameterCheck.h"
#include "Parameter.h"

namespace {

const char* const kKeys[] = {PARAM_DEVADDRESS, PARAM_DEVPORT,   PARAM_USERNAME, PARAM_PASSWORD,
                             PARAM_CHANNEL,    PARAM_BEGINTIME, PARAM_ENDTIME,  PARAM_DEVTYPE};

void CheckTime(const ParamTime& t) {
    // Whatever matched lies in its field's range; the rest stays zero.
    if (t.month < 1 || t.month > 12 || t.day < 0 || t.day > 31 || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
        t.minute > 59 || t.second < 0 || t.second > 61 || t.isDst != 0)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF)
            texts.emplace_back();
        else
            texts.back().push_back(static_cast<char>(data[i]));
    }
    Parameter params;
    for (size_t i = 0; i < texts.size() && i < sizeof(kKeys) / sizeof(kKeys[0]); ++i) {
        params.Set(kKeys[i], texts[i]);
        int32_t value = 0;
        if (Parameter::ToInt(texts[i], value) == 0 && std::to_string(value) != texts[i] && texts[i][0] != '+' &&
            texts[i][0] != '0' && texts[i].rfind("-0", 0) != 0)
            __builtin_trap();  // a whole decimal number reads back as itself
        CheckTime(Parameter::ToTime(texts[i]));
    }
    for (bool playback : {false, true}) {
        DeviceSettings settings;
        CheckDeviceParameters(params, playback, settings);
    }
    return 0;
}
