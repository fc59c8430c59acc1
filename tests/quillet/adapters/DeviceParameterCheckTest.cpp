/*
 * Checks how CheckDeviceParameters turns a set of text parameters into DeviceSettings and when it
 * gives -1 instead of 0. The tests start from the full login set of DeviceParams, then change,
 * leave out or add keys before the call. The middle argument selects playback, and only then are
 * the begin and end times needed.
 */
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
