// Review playback of a file through the control: speed steps, single
// pictures forward and back, and seeks from the host, read back as frame
// numbers from the composed screen.
#include <memory>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "HostedControlTest.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

using namespace windowtest;
using namespace controltest;

namespace {

constexpr int kX = 60, kY = 60, kW = 320, kH = 240;
constexpr int kBits = 8, kStripe = 20;  // clip pixels per bit, 8 bits across 160 pixels
constexpr int kNoNumber = -1;

// 8 s at 25 fps whose every picture shows its frame number as eight stripes,
// bit 0 on the left: white for 1, black for 0. A key frame every second.
std::string NumberedClip() {
    return testsupport::CachedClip(
        "review_numbered_8s.mp4",
        "-f lavfi -i nullsrc=s=160x120:r=25:d=8 "
        "-vf \"geq=lum='16+219*bitand(N/pow(2\\,floor(X/20))\\,1)':cb=128:cr=128\" "
        "-c:v libx264 -x264-params keyint=25:min-keyint=25:scenecut=0 -bf 0 -crf 12 -pix_fmt yuv420p");
}

class ControlReview : public HostedControlTest {
protected:
    void SetUp() override {
        HostedControlTest::SetUp();
        CreateControl(kW, kH, kX, kY);
        Pump();
        ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, NumberedClip()));
        ASSERT_TRUE(PumpUntil([&] { return m_sink.Count(EVENT_PREVIEW_SUCCESS) == 1; }, 20000));
        // The first picture's notice can come before the start's own: the
        // run takes review commands once its speed can be read.
        LONG speed = 0;
        ASSERT_TRUE(PumpUntil([&] { return m_ctrl->GetPlaySpeed(&speed) == S_OK; }));
    }

    // The frame number on the screen, or kNoNumber when a stripe is neither
    // black nor white (no video, or a picture being replaced). The stripes
    // come from one composition: read one by one, a picture presented
    // between two reads would mix two numbers into a third.
    int ShownNumber() {
        Pump();
        std::vector<uint32_t> row;
        int width = 0, height = 0;
        const int y = kY + kH / 4;  // above the bar
        if (!VirtualScreen::ReadPixels(RECT{kX, y, kX + kW, y + 1}, row, width, height) || width != kW)
            return kNoNumber;
        int number = 0;
        for (int bit = 0; bit < kBits; ++bit) {
            const int x = (bit * kStripe + kStripe / 2) * kW / (kBits * kStripe);
            const int green = (row[x] >> 8) & 0xFF;
            if (green > 60 && green < 190) return kNoNumber;
            if (green >= 190) number |= 1 << bit;
        }
        return number;
    }
    bool PumpUntilShown(int number, int timeoutMs = 10000) {
        return PumpUntil([&] { return ShownNumber() == number; }, timeoutMs);
    }
    // Paused through the bar's play button, on a picture that stays.
    int PauseAndRead() {
        PostMessageW(m_ctrl->GetHwnd(), WM_PLAY_NOTIFY, NOTIFY_PLAY_PAUSE, 0);
        EXPECT_TRUE(PumpUntil([&] { return Wnd().GetViewState() == VIEW_PAUSED; }));
        int number = kNoNumber;
        // Pictures already decoded may still arrive: wait until two reads agree.
        EXPECT_TRUE(PumpUntil([&] {
            const int before = number;
            PumpFor(100);
            number = ShownNumber();
            return number != kNoNumber && number == before;
        }));
        return number;
    }
    QuilletWnd& Wnd() { return *m_factory->window; }

};

TEST_F(ControlReview, StepsShowConsecutivePicturesForwardAndBackAndStayPaused) {
    EXPECT_EQ(S_FALSE, m_ctrl->StepFrame()) << "only while paused";
    const int start = PauseAndRead();
    ASSERT_NE(kNoNumber, start);
    const int progressBefore = Wnd().Slider().Pos();
    for (int step = 1; step <= 3; ++step) {
        ASSERT_EQ(S_OK, m_ctrl->StepFrame());
        EXPECT_TRUE(PumpUntilShown(start + step)) << "step " << step << " shows " << ShownNumber();
    }
    ASSERT_EQ(S_OK, m_ctrl->StepFrameBack());
    EXPECT_TRUE(PumpUntilShown(start + 2)) << ShownNumber();
    PumpFor(300);
    EXPECT_EQ(start + 2, ShownNumber()) << "still paused on the stepped picture";
    EXPECT_EQ(VIEW_PAUSED, Wnd().GetViewState());
    EXPECT_GE(Wnd().Slider().Pos(), progressBefore) << "the bar follows the steps";

    // Playing on goes from the stepped picture.
    PostMessageW(m_ctrl->GetHwnd(), WM_PLAY_NOTIFY, NOTIFY_PLAY_PAUSE, 0);
    EXPECT_TRUE(PumpUntil([&] {
        const int n = ShownNumber();
        return n > start + 3 && n < start + 60;
    }));
}

TEST_F(ControlReview, SeekToLandsOnThePictureOfThatTimeAndKeepsTheSpeed) {
    ASSERT_EQ(S_OK, m_ctrl->SetPlaySpeed(-1));
    ASSERT_EQ(S_OK, m_ctrl->SeekTo(4000));
    // The key frame of 4 s, then on at half speed.
    EXPECT_TRUE(PumpUntil([&] { return ShownNumber() >= 100; })) << ShownNumber();
    const int atSeek = PauseAndRead();
    EXPECT_LT(atSeek, 125) << "no picture from before the seek, and half speed";
    LONG speed = 0;
    EXPECT_EQ(S_OK, m_ctrl->GetPlaySpeed(&speed));
    EXPECT_EQ(-1, speed) << "pause and seek keep the speed";
    EXPECT_EQ(S_FALSE, m_ctrl->SeekToTime(Bstr("2024-05-01 10:00:00"))) << "a file has no wall-clock range";
    EXPECT_EQ(S_FALSE, m_ctrl->SeekTo(-1));
}

// Above 4x only key frames (every 25th picture here) are shown, and the run
// still reaches its end.
TEST_F(ControlReview, SixteenTimesShowsKeyFramesOnlyAndReachesTheEnd) {
    ASSERT_EQ(S_OK, m_ctrl->SetPlaySpeed(4));
    // Read once the switch has returned: what played at 1x meanwhile is not
    // judged. The picture being decoded at the switch may still follow it.
    const int before = ShownNumber();
    int firstKey = kNoNumber, nonKeyAfter = 0, last = kNoNumber;
    std::string shown;  // the numbers read, each change once
    EXPECT_TRUE(PumpUntil(
        [&] {
            const int n = ShownNumber();
            if (n != last) shown += " " + std::to_string(n);
            last = n;
            if (n != kNoNumber && n > before + 1 && firstKey == kNoNumber && n % 25 == 0) firstKey = n;
            if (firstKey != kNoNumber && n != kNoNumber && n > firstKey && n % 25 != 0) ++nonKeyAfter;
            return m_sink.Count(EVENT_PREVIEW_EOF) == 1;
        },
        20000));
    EXPECT_NE(kNoNumber, firstKey);
    EXPECT_EQ(0, nonKeyAfter) << "before " << before << ", shown:" << shown;
}

TEST_F(ControlReview, SpeedChangesAreReportedAndBadStepsRefused) {
    for (LONG bad : {-4L, 5L, 100L})
        EXPECT_EQ(S_FALSE, m_ctrl->SetPlaySpeed(bad)) << bad;
    ASSERT_EQ(S_OK, m_ctrl->SetPlaySpeed(2));
    ASSERT_EQ(S_OK, m_ctrl->SetPlaySpeed(2));
    ASSERT_EQ(S_OK, m_ctrl->SetPlaySpeed(-3));
    ASSERT_EQ(2u, m_sink.Count(EVENT_PLAY_SPEED, "play speed")) << "one event per change";
    EXPECT_EQ(-3, m_sink.values.back()) << "the event carries the new step";
    LONG speed = 0;
    EXPECT_EQ(S_OK, m_ctrl->GetPlaySpeed(&speed));
    EXPECT_EQ(-3, speed);
}

}  // namespace
