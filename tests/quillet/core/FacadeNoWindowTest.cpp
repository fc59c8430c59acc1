// Calls made while the control has no window: before in-place activation,
// after its window was destroyed, or when no video window could be made.
#include "FacadeFixture.h"

using namespace facadetest;

namespace {
bool PlayNoticeQueued() {
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_PLAY_NOTIFY, WM_PLAY_NOTIFY, PM_NOREMOVE) != 0;
}

// Every method a host may call, with what it must return without a window:
// nothing is made, posted or fired.
void ExpectSafeWithoutWindow(BareControl& bare) {
    CQuilletCtrl& ctrl = *bare.ctrl;
    EXPECT_EQ(S_OK, PushParam(ctrl, u"devtype", u"hik"));
    EXPECT_EQ(S_FALSE, ctrl.RealPlay());
    EXPECT_EQ(S_FALSE, ctrl.PlayBack());
    EXPECT_EQ(S_FALSE, ctrl.PlayVod());
    EXPECT_EQ(S_OK, ctrl.StopRealPlay());
    EXPECT_EQ(S_OK, ctrl.StopPlayBack());
    EXPECT_EQ(S_OK, ctrl.StopPlayVod());
    LONG size = -1;
    EXPECT_EQ(S_FALSE, ctrl.VideoWidth(&size));
    EXPECT_EQ(0, size);
    size = -1;
    EXPECT_EQ(S_FALSE, ctrl.VideoHeight(&size));
    EXPECT_EQ(0, size);
    EXPECT_EQ(S_FALSE, ctrl.VideoWidth(nullptr));
    EXPECT_EQ(S_FALSE, ctrl.DrawRect1());
    EXPECT_EQ(S_FALSE, ctrl.DrawRect());
    EXPECT_EQ(S_FALSE, ctrl.DrawPolygon());
    EXPECT_EQ(S_FALSE, ctrl.StopDraw());
    EXPECT_EQ(S_FALSE, ctrl.ClearShape());
    BSTR shapes = SysAllocString(u"[[0,0],[9,0],[9,9],[0,9],[0,0]]");
    EXPECT_EQ(S_FALSE, ctrl.PushMultiShape(shapes));
    SysFreeString(shapes);
    BSTR version = nullptr;
    EXPECT_EQ(S_OK, ctrl.GetVersion(&version));
    SysFreeString(version);

    EXPECT_TRUE(bare.factory->adapters.empty());
    EXPECT_FALSE(PlayNoticeQueued());
    HeadlessDesktop::PumpMessages();
    EXPECT_TRUE(bare.sink.events.empty());
}
}  // namespace

TEST(FacadeNoWindowTest, BeforeTheWindowExists) {
    BareControl bare;
    ExpectSafeWithoutWindow(bare);
    EXPECT_FALSE(bare.factory->window);
}

TEST(FacadeNoWindowTest, AfterTheWindowWasDestroyedAndWhenActivatedAgain) {
    BareControl bare;
    HWND host = CreateHostWindow(320, 240);
    ASSERT_NE(nullptr, bare.ctrl->CreateControlWindow(host, RECT{0, 0, 320, 240}));
    bare.ctrl->DestroyControlWindow();
    HeadlessDesktop::PumpMessages();
    ExpectSafeWithoutWindow(bare);

    // A fresh video window, and runs work again.
    ASSERT_NE(nullptr, bare.ctrl->CreateControlWindow(host, RECT{0, 0, 320, 240}));
    EXPECT_TRUE(bare.factory->window->alive);
    EXPECT_EQ(S_OK, bare.ctrl->RealPlay());
    HeadlessDesktop::PumpMessages();
    EXPECT_EQ(VIEW_CONNECTING, bare.factory->window->viewState);
    bare.ctrl->DestroyControlWindow();
    DestroyWindow(host);
    HeadlessDesktop::PumpMessages();
}

TEST(FacadeNoWindowTest, WithoutAVideoWindowStartsAreRefused) {
    BareControl bare(false);
    HWND host = CreateHostWindow(320, 240);
    ASSERT_NE(nullptr, bare.ctrl->CreateControlWindow(host, RECT{0, 0, 320, 240}));
    PushParam(*bare.ctrl, u"devtype", u"hik");
    EXPECT_EQ(S_FALSE, bare.ctrl->RealPlay());
    EXPECT_TRUE(bare.factory->adapters.empty());
    // A stop still reports its end through the control's own window.
    EXPECT_EQ(S_OK, bare.ctrl->StopRealPlay());
    HeadlessDesktop::PumpMessages();
    ASSERT_EQ(1u, bare.sink.events.size());
    EXPECT_EQ("preview eof", bare.sink.events[0].desc);
    bare.ctrl->DestroyControlWindow();
    DestroyWindow(host);
    HeadlessDesktop::PumpMessages();
}
