#pragma once
// Calendar arithmetic of a device playback: the run's times are broken-down
// local times (full year, month 1 to 12); the SDK takes the same fields.
// Conversions follow the C mktime/localtime rules with the daylight-saving
// flag left for mktime to determine, so a range or a seek across a change of
// the clocks lands on the wall-clock second the user chose.
#include <cstdint>

#include "ParamLocalTime.h"
#include "Parameter.h"
#include "dhnetsdk.h"

// The fields unchanged, as the SDK's time.
NET_TIME ToNetTime(const ParamTime& time);
// begin plus positionMs / 1000 whole seconds (cut toward zero), as a new
// broken-down local time.
NET_TIME SeekBeginTime(const ParamTime& begin, int positionMs);
