// Clock texts of the playback bar and the remaining-time label.
#include "BarCommon.h"
#include "BarPlayTime.h"
#include "WindowTestSupport.h"

using namespace windowtest;

// Checks the bar's clock texts: first the plain conversion from milliseconds, then the label that
// turns a duration and a position into the time left, and last how that label paints. The first
// two tests create no window; the third lays a label over a host and counts its pixels.
TEST(BarClockText, FormatsHoursMinutesSecondsWithoutWrapping) {
    const struct {
        int ms;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},       {999, "00:00:00"},   {1000, "00:00:01"},       {59999, "00:00:59"},
        {3723000, "01:02:03"}, {90000, "00:01:30"}, {360000000, "100:00:00"}, {359999999, "99:59:59"},
    };
    // Part seconds are cut off, not rounded: 359999999 ms is 359999 s, so 99:59:59, and one
    // millisecond more needs a third hour digit.
    for (const auto& c : cases)
        EXPECT_EQ(c.text, bar::ClockText(c.ms)) << c.ms;
}

TEST(BarPlayTimeText, TotalWithColonUntilTheFirstPositionThenTheTimeLeft) {
    BarPlayTime label;
    EXPECT_EQ("", label.Text());
    label.SetDuration(3723000);
    EXPECT_EQ("01:02:03:", label.Text());
    label.SetPos(1000);
    EXPECT_EQ("01:02:02", label.Text());
    label.SetPos(3722001);
    EXPECT_EQ("00:00:00", label.Text()) << "less than a second left";
    label.SetPos(3723000);
    EXPECT_EQ("00:00:00", label.Text()) << "at the end";
    // 3723000 - 5000000 is negative, which must show as zero.
    label.SetPos(5000000);
    EXPECT_EQ("00:00:00", label.Text()) << "past the end";
    label.SetDuration(0);
    label.SetPos(0);
    EXPECT_EQ("00:00:00", label.Text());
}

class BarPlayTimePaint : public WindowTest {};

TEST_F(BarPlayTimePaint, WhiteTextOnTheSlateBarWithRoundedCorners) {
    HWND host = CreateHost(0, 0, 400, 200);
    {
        BarPlayTime label;
        ASSERT_TRUE(label.Create(host, RECT{0, 0, 0, 0}, u"", WS_POPUP | WS_VISIBLE));
        // Measured while the text is still empty, so the width cannot depend on the current text.
        const int width = label.TextWidth();
        EXPECT_GT(width, 6 + 8 * 4) << "eight characters of a 12 px font";
        EXPECT_LT(width, 6 + 8 * 12);
        label.MoveWindow(100, 100, width, 20, TRUE);
        label.SetDuration(3723000);

        int white = 0, slate = 0;
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        Pump();
        ASSERT_TRUE(VirtualScreen::ReadPixels(RECT{100, 100, 100 + width, 120}, pixels, w, h));
        for (uint32_t p : pixels) {
            white += p == 0xFFFFFF;
            // These pixels hold red in the high byte, unlike a COLORREF: 0x858998 is RGB(133, 137,
            // 152).
            slate += p == 0x858998;
        }
        EXPECT_GT(white, 20) << "the text";
        EXPECT_GT(slate, w * h / 2) << "the bar colour";
        EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(100, 100)) << "the corner shows the host behind";
        EXPECT_EQ(RGB(133, 137, 152), ScreenPixel(102, 101));
        label.DestroyWindow();
    }
    DestroyWindow(host);
}
