#include "Parameter.h"

#include <gtest/gtest.h>

TEST(ParameterTest, SetReplacesAndKeysAreCaseSensitive) {
    Parameter params;
    std::string value = "untouched";
    EXPECT_EQ(-1, params.Get(PARAM_DEVTYPE, value));
    EXPECT_EQ("untouched", value);

    params.Set(PARAM_DEVTYPE, "hik");
    params.Set(PARAM_DEVTYPE, "dahua");
    params.Set("Devtype", "other");
    params.Set(PARAM_URL, "");
    ASSERT_EQ(0, params.Get(PARAM_DEVTYPE, value));
    EXPECT_EQ("dahua", value);
    ASSERT_EQ(0, params.Get("Devtype", value));
    EXPECT_EQ("other", value);
    ASSERT_EQ(0, params.Get(PARAM_URL, value));
    EXPECT_EQ("", value);

    // A fresh object, because params already holds PARAM_DEVTYPE and would hide a lookup that
    // ignored case.
    Parameter capitalOnly;
    capitalOnly.Set("DEVTYPE", "hik");
    EXPECT_EQ(-1, capitalOnly.Get(PARAM_DEVTYPE, value));
}

TEST(ParameterTest, ToIntAcceptsOnlyASignedDecimalFittingInt32) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"8000", true, 8000},
        {"+8000", true, 8000},
        {"-1", true, -1},
        {"0", true, 0},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {" 8000", false, 0},
        {"8000 ", false, 0},
        {"8000a", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"+-5", false, 0},
        {"-", false, 0},
        {"0x10", false, 0},
        {"1.5", false, 0},
    };
    for (const Case& c : cases) {
        int32_t out = 12345;
        EXPECT_EQ(c.ok ? 0 : -1, Parameter::ToInt(c.text, out)) << '"' << c.text << '"';
        EXPECT_EQ(c.ok ? c.value : 12345, out) << '"' << c.text << '"';
    }
}

TEST(ParameterTest, ToTimeGivesFullYearAndOneBasedMonth) {
    ParamTime t = Parameter::ToTime("2020-09-08 10:20:30");
    EXPECT_EQ(2020, t.year);
    EXPECT_EQ(9, t.month);
    EXPECT_EQ(8, t.day);
    EXPECT_EQ(10, t.hour);
    EXPECT_EQ(20, t.minute);
    EXPECT_EQ(30, t.second);
    EXPECT_EQ(0, t.isDst);
}

TEST(ParameterTest, ToTimeOfAMismatchKeepsWhatMatchedAndZeroesTheRest) {
    ParamTime dateOnly = Parameter::ToTime("2020-09-08");
    EXPECT_EQ(2020, dateOnly.year);
    EXPECT_EQ(9, dateOnly.month);
    EXPECT_EQ(8, dateOnly.day);
    EXPECT_EQ(0, dateOnly.hour);
    EXPECT_EQ(0, dateOnly.second);

    ParamTime garbage = Parameter::ToTime("yesterday");
    // Unread fields still get their offsets: year 0 + 1900 and month 0 + 1, while the day has none
    // and stays 0.
    EXPECT_EQ(1900, garbage.year);
    EXPECT_EQ(1, garbage.month);
    EXPECT_EQ(0, garbage.day);
    EXPECT_EQ(0, garbage.hour);
}
