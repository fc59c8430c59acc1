#pragma once
// A host window with the control's window inside it, the control wired to a
// double factory and a recording sink, and helpers to push parameters, post
// notices and pump the test thread's messages.
#include <memory>

#include <gtest/gtest.h>

#include "CQuilletCtrl.h"
#include "FacadeDoubles.h"
#include "HeadlessDesktop.h"

namespace facadetest {

inline HWND CreateHostWindow(int width, int height) {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"FacadeTestHost";
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    return CreateWindowExW(0, u"FacadeTestHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           nullptr, nullptr);
}

// PushParameter with texts (a null text becomes a null BSTR).
inline HRESULT PushParam(CQuilletCtrl& ctrl, const char16_t* key, const char16_t* value) {
    BSTR k = key ? SysAllocString(key) : nullptr;
    BSTR v = value ? SysAllocString(value) : nullptr;
    HRESULT hr = ctrl.PushParameter(k, v);
    SysFreeString(k);
    SysFreeString(v);
    return hr;
}

// A control on a double factory with a recording sink, and no window yet.
struct BareControl {
    explicit BareControl(bool windowAvailable = true) {
        auto owned = std::make_unique<FakeFactory>();
        factory = owned.get();
        factory->windowAvailable = windowAvailable;
        ctrl = std::make_unique<CQuilletCtrl>(std::move(owned));
        ctrl->Advise(&sink);
    }
    FakeFactory* factory = nullptr;  // owned by ctrl
    RecordingSink sink;
    std::unique_ptr<CQuilletCtrl> ctrl;
};

class FacadeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        factory = m_bare.factory;
        host = CreateHostWindow(800, 600);
        ASSERT_NE(nullptr, host);
        ASSERT_NE(nullptr, ctrl->CreateControlWindow(host, RECT{0, 0, 800, 600}));
        ASSERT_TRUE(factory->window);
        Pump();
    }
    void TearDown() override {
        // A held start or seek would keep the control's destructor waiting.
        for (auto& rec : factory->adapters) {
            if (rec->gate) rec->gate->Open();
            if (rec->seekGate) rec->seekGate->Open();
        }
        m_bare.ctrl.reset();
        if (host) DestroyWindow(host);
        HeadlessDesktop::PumpMessages();
    }

    // Handles every queued message, waiting for the adapters' starts and
    // ends on the control's worker threads to report back first.
    // (A test that holds an adapter's start pumps with PumpMessages.)
    void Pump() {
        const ULONGLONG deadline = GetTickCount64() + 10000;
        for (;;) {
            HeadlessDesktop::PumpMessages();
            if (!ctrl || !ctrl->WorkPending() || GetTickCount64() >= deadline) return;
            HeadlessDesktop::PumpUntil([this] { return !ctrl->WorkPending(); }, 10000);
        }
    }

    // Posts a notice where its sender would: the adapter's notices to the
    // latest adapter's notify window, the playback bar's to the control's.
    void Post(int code, LPARAM value = 0) {
        const bool fromAdapter =
            code == NOTIFY_FIRST_FRAME || code == NOTIFY_PROGRESS || code == NOTIFY_END || code == NOTIFY_START_FAILED;
        HWND target = fromAdapter && LastAdapter() ? LastAdapter()->notifyWnd : ctrl->GetHwnd();
        PostMessageW(target, WM_PLAY_NOTIFY, code, value);
        Pump();
    }

    HRESULT Push(const char16_t* key, const char16_t* value) { return PushParam(*ctrl, key, value); }

    int View() const { return factory->window->viewState; }
    std::shared_ptr<AdapterRecord> LastAdapter() const {
        return factory->adapters.empty() ? nullptr : factory->adapters.back();
    }

    // Starts a run of that mode on a double adapter and pumps until its
    // first picture has been reported.
    void StartPlaying(enPlayMode mode, LPARAM duration = 0) {
        Push(u"devtype", u"hik");
        HRESULT hr = mode == MODE_REALPLAY   ? ctrl->RealPlay()
                     : mode == MODE_PLAYBACK ? ctrl->PlayBack()
                                             : ctrl->PlayVod();
        ASSERT_EQ(S_OK, hr);
        Pump();
        ASSERT_EQ(VIEW_CONNECTING, View());
        Post(NOTIFY_FIRST_FRAME, duration);
        ASSERT_EQ(VIEW_PLAYING, View());
        sink.events.clear();
    }

private:
    BareControl m_bare;

protected:
    FakeFactory* factory = nullptr;  // owned by ctrl
    std::unique_ptr<CQuilletCtrl>& ctrl = m_bare.ctrl;
    RecordingSink& sink = m_bare.sink;
    HWND host = nullptr;
};

}  // namespace facadetest
