#include "UrlRedaction.h"

#include <gtest/gtest.h>

TEST(UrlRedaction, HidesOnlyThePassword) {
    struct Case {
        const char* url;
        const char* logged;
    } cases[] = {
        {"rtsp://admin:secret@10.0.0.5:554/Streaming/101", "rtsp://admin:***@10.0.0.5:554/Streaming/101"},
        {"rtmp://u:p@ss@host/live/a", "rtmp://u:***@host/live/a"},
        {"rtsp://admin@host/x", "rtsp://admin@host/x"},
        {"rtsp://host:554/a@b", "rtsp://host:554/a@b"},
        {"rtsp://user:pw@host", "rtsp://user:***@host"},
        {"/data/clip.mp4", "/data/clip.mp4"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RedactUrlPassword(c.url), c.logged) << c.url;
}
