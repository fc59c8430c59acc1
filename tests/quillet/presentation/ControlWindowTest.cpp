// The control with its real video window (the default factory): a start
// that cannot get an adapter shows the signal-lost picture and the retry
// button, whose click starts the same kind of run again.
#include "CQuilletCtrl.h"
#include "WindowTestSupport.h"

using namespace windowtest;

namespace {
class CountingSink : public QuilletCtrlEventsCallback {
public:
    HRESULT EventAction(LONG eventType, LONG, BSTR eventDesc) override {
        char* desc = _com_util::ConvertBSTRToString(eventDesc);
        events.emplace_back(eventType, desc ? desc : "");
        delete[] desc;
        return S_OK;
    }
    std::vector<std::pair<LONG, std::string>> events;
};

class ControlWindow : public WindowTest {};
}  // namespace

TEST_F(ControlWindow, DefaultFactoryMakesTheVideoWindowThatShowsAFailedStart) {
    HWND host = CreateHost(100, 100, 640, 360);
    CountingSink sink;
    {
        CQuilletCtrl ctrl;
        ctrl.Advise(&sink);
        ASSERT_TRUE(ctrl.CreateControlWindow(host, RECT{0, 0, 640, 360}));
        HWND video = GetWindow(ctrl.GetHwnd(), GW_CHILD);
        ASSERT_TRUE(video);
        EXPECT_EQ((RECT{100, 100, 740, 460}), WindowRect(video));
        const COLORREF idle = ScreenPixel(110, 110);
        EXPECT_NE(RGB(255, 255, 255), idle) << "the idle picture, not the erased window";

        BSTR key = SysAllocString(u"url"), value = SysAllocString(u"file:///nonexistent.mp4");
        ctrl.PushParameter(key, value);
        SysFreeString(key);
        SysFreeString(value);
        EXPECT_EQ(S_FALSE, ctrl.PlayVod());
        Pump();
        // The red strike of the signal-lost picture runs through the centre.
        int red = 0;
        for (int y = 200; y < 360; ++y)
            for (int x = 340; x < 500; ++x) red += Near(ScreenPixel(x, y), RGB(219, 81, 54), 20);
        EXPECT_GT(red, 100);
        HWND retry = nullptr;
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
            const RECT r = WindowRect(w);
            if (IsWindowVisible(w) && r.right - r.left == 32 && r.bottom - r.top == 32) retry = w;
        }
        ASSERT_TRUE(retry) << "the retry button";
        EXPECT_EQ((RECT{404, 378, 436, 410}), WindowRect(retry));

        HeadlessDesktop::Click(420, 394);
        Pump();
        ASSERT_EQ(2u, sink.events.size());
        EXPECT_EQ(std::make_pair(LONG{0}, std::string("parameter error")), sink.events[1]) << "the retry failed again";
        ctrl.DestroyControlWindow();
    }
    DestroyWindow(host);
}
