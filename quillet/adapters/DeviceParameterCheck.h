#pragma once
// The parameter check shared by the two device adapters: every key a device
// login needs must be present and non-empty, the numbers must convert and
// lie in the range a device and its SDK can take, and a playback also needs
// a time range the devices can hold whose end lies after its begin.
#include "Parameter.h"

// The converted values a device run keeps (the adapter holds one of these).
struct DeviceSettings {
    int32_t channel = 0;
    int32_t port = 0;
    ParamTime beginTime;
    ParamTime endTime;
};

// What the check lets through. A channel of -1 is passed on as it is; the
// recorders' clocks count seconds in 32 bits (years 1970 to 2037); a
// playback's length in milliseconds must fit the run's 32-bit clock.
inline constexpr int32_t kMinDeviceChannel = -1;
inline constexpr int32_t kMaxDeviceChannel = 1024;
inline constexpr int32_t kMinDevicePort = 1;
inline constexpr int32_t kMaxDevicePort = 65535;
inline constexpr int32_t kMinDeviceYear = 1970;
inline constexpr int32_t kMaxDeviceYear = 2037;
inline constexpr int64_t kMaxPlaybackSeconds = 2147483647 / 1000;

// Checks in the order channel, devaddress, devport, username, password and,
// for playback, begintime and endtime; the first failure returns -1 before
// any device call. Values converted before a failure stay written into
// settings. 0 on success.
int CheckDeviceParameters(const Parameter& params, bool playback, DeviceSettings& settings);
