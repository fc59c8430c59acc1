#include "DeviceParameterCheck.h"
#include "Parameter.h"

#include <gtest/gtest.h>

namespace {
Parameter DeviceParams() {
    Parameter params;
    // The signs test the conversion: "-1" and "+8000" must come out as -1 and 8000.
    params.Set(PARAM_CHANNEL, "-1");
    params.Set(PARAM_DEVADDRESS, "192.0.2.10");
    params.Set(PARAM_DEVPORT, "+8000");
    params.Set(PARAM_USERNAME, "admin");
    params.Set(PARAM_PASSWORD, "secret");
    return params;
}
}  // namespace

TEST(DeviceParameterCheckTest, LiveViewNeedsTheLoginKeysOnly) {
    Parameter params = DeviceParams();
    DeviceSettings settings;
    ASSERT_EQ(0, CheckDeviceParameters(params, false, settings));
    EXPECT_EQ(-1, settings.channel);
    EXPECT_EQ(8000, settings.port);
    EXPECT_EQ(0, settings.beginTime.year);  // live view ignores the time range
}

TEST(DeviceParameterCheckTest, EachMissingEmptyOrBadValueFails) {
    struct Case {
        const char* key;
        const char* value;  // nullptr: key left out
    };
    const Case cases[] = {
        {PARAM_CHANNEL, nullptr}, {PARAM_CHANNEL, ""},       {PARAM_CHANNEL, "1a"},    {PARAM_DEVADDRESS, nullptr},
        {PARAM_DEVADDRESS, ""},   {PARAM_DEVPORT, nullptr},  {PARAM_DEVPORT, " 8000"}, {PARAM_DEVPORT, "8000x"},
        {PARAM_USERNAME, ""},     {PARAM_PASSWORD, nullptr},
    };
    for (const Case& c : cases) {
        // Built key by key from the full set, so that a case with a null value really lacks its
        // key and all the others stay good. One fault at a time shows which key made the check
        // fail.
        Parameter params;
        Parameter full = DeviceParams();
        for (const char* key : {PARAM_CHANNEL, PARAM_DEVADDRESS, PARAM_DEVPORT, PARAM_USERNAME, PARAM_PASSWORD}) {
            std::string value;
            full.Get(key, value);
            if (std::string(key) != c.key)
                params.Set(key, value);
            else if (c.value)
                params.Set(key, c.value);
        }
        DeviceSettings settings;
        EXPECT_EQ(-1, CheckDeviceParameters(params, false, settings)) << c.key << '=' << (c.value ? c.value : "(none)");
    }
}

TEST(DeviceParameterCheckTest, ValuesConvertedBeforeAFailureStay) {
    Parameter params = DeviceParams();
    // The channel is converted before the port, so it already holds -1 when "port" fails, while
    // the port keeps its initial 0.
    params.Set(PARAM_DEVPORT, "port");
    DeviceSettings settings;
    EXPECT_EQ(-1, CheckDeviceParameters(params, false, settings));
    EXPECT_EQ(-1, settings.channel);
    EXPECT_EQ(0, settings.port);
}

TEST(DeviceParameterCheckTest, PlaybackNeedsBothTimes) {
    Parameter params = DeviceParams();
    params.Set(PARAM_BEGINTIME, "2020-09-08 10:20:30");
    DeviceSettings settings;
    EXPECT_EQ(-1, CheckDeviceParameters(params, true, settings));
    // The same incomplete range passes as live view, so the missing end time alone caused the
    // failure above.
    EXPECT_EQ(0, CheckDeviceParameters(params, false, settings));

    params.Set(PARAM_ENDTIME, "2020-09-08 11:00:00");
    ASSERT_EQ(0, CheckDeviceParameters(params, true, settings));
    EXPECT_EQ(2020, settings.beginTime.year);
    EXPECT_EQ(30, settings.beginTime.second);
    EXPECT_EQ(11, settings.endTime.hour);
    EXPECT_EQ(0, settings.endTime.minute);
}

// Values that convert but that no device takes are refused at the door, before
// any device call: out-of-range channels and ports, times a recorder's clock
// cannot hold, and playback ranges that do not run forward.
TEST(DeviceParameterCheckTest, RangesTheDevicesCannotTakeAreRefused) {
    struct Case {
        const char* key;
        const char* value;
        int expected;
    };
    const Case cases[] = {
        {PARAM_CHANNEL, "-1", 0},
        {PARAM_CHANNEL, "0", 0},
        {PARAM_CHANNEL, "1024", 0},
        {PARAM_CHANNEL, "-2", -1},
        {PARAM_CHANNEL, "1025", -1},
        {PARAM_CHANNEL, "2147483647", -1},
        {PARAM_DEVPORT, "1", 0},
        {PARAM_DEVPORT, "65535", 0},
        {PARAM_DEVPORT, "0", -1},
        {PARAM_DEVPORT, "-8000", -1},
        {PARAM_DEVPORT, "65536", -1},
        {PARAM_BEGINTIME, "2020-09-08 10:59:59", 0},  // one second before the end
        {PARAM_BEGINTIME, "2020-09-08 11:00:00", -1},  // end equal to begin
        {PARAM_BEGINTIME, "2020-09-08 12:00:00", -1},  // end before begin
        {PARAM_BEGINTIME, "1969-12-31 23:59:59", -1},
        {PARAM_BEGINTIME, "2020-02-30 10:00:00", -1},  // no such day
        {PARAM_BEGINTIME, "2020-09-08 10:20:60", -1},  // a leap second
        {PARAM_BEGINTIME, "yesterday", -1},             // nothing parsed: year 1900
        {PARAM_BEGINTIME, "2020-08-15 10:00:00", 0},    // 24 days: within the 32-bit milliseconds
        {PARAM_BEGINTIME, "2020-08-13 10:00:00", -1},   // 26 days: beyond them
        {PARAM_ENDTIME, "2037-12-31 23:59:59", 0},
        {PARAM_ENDTIME, "2038-01-01 00:00:00", -1},
        {PARAM_ENDTIME, "2037-12-31 00:00:00", -1},   // end equal to begin
    };
    for (const Case& c : cases) {
        Parameter params = DeviceParams();
        params.Set(PARAM_BEGINTIME, "2020-09-08 10:20:30");
        params.Set(PARAM_ENDTIME, "2020-09-08 11:00:00");
        if (std::string(c.key) == PARAM_ENDTIME) params.Set(PARAM_BEGINTIME, "2037-12-31 00:00:00");
        params.Set(c.key, c.value);
        DeviceSettings settings;
        EXPECT_EQ(c.expected, CheckDeviceParameters(params, true, settings)) << c.key << '=' << c.value;
    }
}

// Live view reads no times: a range that would be refused for playback does
// not stop it.
TEST(DeviceParameterCheckTest, LiveViewIgnoresABackwardRange) {
    Parameter params = DeviceParams();
    params.Set(PARAM_BEGINTIME, "2020-09-08 12:00:00");
    params.Set(PARAM_ENDTIME, "2020-09-08 11:00:00");
    DeviceSettings settings;
    EXPECT_EQ(0, CheckDeviceParameters(params, false, settings));
    EXPECT_EQ(-1, CheckDeviceParameters(params, true, settings));
}
