// Playback range arithmetic in local time, also across a change of the clocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "DahuaTime.h"

namespace {

ParamTime Local(int year, int month, int day, int hour, int minute, int second) {
    ParamTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

std::string Text(const NET_TIME& t) {
    char text[32];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", t.dwYear, t.dwMonth, t.dwDay, t.dwHour,
                  t.dwMinute, t.dwSecond);
    return text;
}

// Runs the test body in a time zone, restoring the one before.
class InZone {
public:
    explicit InZone(const char* zone) {
        const char* before = std::getenv("TZ");
        m_had = before != nullptr;
        if (m_had) m_before = before;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~InZone() {
        if (m_had)
            setenv("TZ", m_before.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_before;
};

}  // namespace

TEST(DahuaTime, DurationAndSeekBeginInLocalTime) {
    struct Case {
        const char* zone;
        ParamTime begin, end;
        uint64_t durationMs;
        int seekMs;
        const char* seekBegin;
    };
    const Case cases[] = {
        {"UTC", Local(2024, 5, 1, 10, 0, 0), Local(2024, 5, 1, 10, 1, 0), 60000, 65500, "2024-05-01 10:01:05"},
        {"UTC", Local(2024, 12, 31, 23, 59, 0), Local(2025, 1, 1, 0, 1, 0), 120000, 61999, "2025-01-01 00:00:01"},
        // Summer time: the wall clock of the begin stays what the user chose.
        {"Europe/Berlin", Local(2024, 6, 1, 10, 0, 0), Local(2024, 6, 1, 10, 5, 0), 300000, 65500,
         "2024-06-01 10:01:05"},
        // The night the clocks go forward: 01:00 to 04:00 is two hours.
        {"Europe/Berlin", Local(2024, 3, 31, 1, 0, 0), Local(2024, 3, 31, 4, 0, 0), 7200000, 3600000,
         "2024-03-31 03:00:00"},
        {"UTC", Local(2024, 5, 1, 10, 1, 0), Local(2024, 5, 1, 10, 0, 0), 0, 0, "2024-05-01 10:01:00"},
    };
    for (const Case& c : cases) {
        InZone zone(c.zone);
        SCOPED_TRACE(std::string(c.zone) + " from " + Text(ToNetTime(c.begin)));
        EXPECT_EQ(PlaybackDurationMs(c.begin, c.end), c.durationMs);
        EXPECT_EQ(Text(SeekBeginTime(c.begin, c.seekMs)), c.seekBegin);
    }
}
