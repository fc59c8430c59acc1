#pragma once
// The parameter check shared by the two device adapters: every key a device
// login needs must be present and non-empty, the numbers must convert, and a
// playback also needs its time range.
#include "Parameter.h"

// The converted values a device run keeps (the adapter holds one of these).
struct DeviceSettings {
    int32_t channel = 0;
    int32_t port = 0;
    ParamTime beginTime;
    ParamTime endTime;
};

// Checks in the order channel, devaddress, devport, username, password and,
// for playback, begintime and endtime; the first failure returns -1. Values
// converted before a failure stay written into settings. 0 on success.
int CheckDeviceParameters(const Parameter& params, bool playback, DeviceSettings& settings);
