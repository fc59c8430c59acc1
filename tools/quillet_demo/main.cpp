// Runs the control facade on the headless desktop: a host window with the
// control's window inside it, a start that fails for want of a device type,
// then a URL run on the demo adapter that plays for a while and is stopped.
// Prints every EventAction as one line; exits non-zero when an expected
// event is missing.
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "CQuilletCtrl.h"
#include "DemoParts.h"
#include "HeadlessDesktop.h"

namespace {
class PrintingSink : public QuilletCtrlEventsCallback {
public:
    HRESULT EventAction(LONG eventType, LONG eventValue, BSTR eventDesc) override {
        char* desc = _com_util::ConvertBSTRToString(eventDesc);
        std::printf("EventAction %d %d \"%s\"\n", static_cast<int>(eventType), static_cast<int>(eventValue),
                    desc ? desc : "");
        std::fflush(stdout);
        delete[] desc;
        types.push_back(eventType);
        return S_OK;
    }
    bool Seen(LONG type) const {
        for (LONG t : types)
            if (t == type) return true;
        return false;
    }
    std::vector<LONG> types;
};

void Push(CQuilletCtrl& ctrl, const char16_t* key, const char16_t* value) {
    BSTR k = SysAllocString(key), v = SysAllocString(value);
    ctrl.PushParameter(k, v);
    SysFreeString(k);
    SysFreeString(v);
}

HWND CreateHostWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QuilletDemoHost";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, u"QuilletDemoHost", u"Quillet demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 800,
                           600, nullptr, nullptr, nullptr, nullptr);
}
}  // namespace

int main() {
    HeadlessDesktop::SetScreenSize(1920, 1080);
    HWND host = CreateHostWindow();
    RECT client{};
    GetClientRect(host, &client);

    PrintingSink sink;
    CQuilletCtrl ctrl(CreateDemoFactory());
    ctrl.Advise(&sink);
    if (!host || !ctrl.CreateControlWindow(host, client)) {
        std::fprintf(stderr, "quillet_demo: cannot create the windows\n");
        return 1;
    }

    // No "devtype": the live view fails with "parameter error".
    ctrl.RealPlay();
    HeadlessDesktop::PumpMessages();

    Push(ctrl, u"url", u"demo://three-seconds");
    ctrl.PlayVod();
    HeadlessDesktop::PumpUntil([&] { return sink.Seen(EVENT_PREVIEW_SUCCESS); }, 5000);
    DWORD until = GetTickCount() + 1500;
    HeadlessDesktop::PumpUntil([&] { return GetTickCount() >= until; }, 3000);
    ctrl.StopPlayVod();
    HeadlessDesktop::PumpUntil([&] { return sink.Seen(EVENT_PREVIEW_EOF); }, 5000);

    ctrl.DestroyControlWindow();
    DestroyWindow(host);
    HeadlessDesktop::PumpMessages();
    const bool complete = sink.Seen(EVENT_ERROR) && sink.Seen(EVENT_PREVIEW_SUCCESS) && sink.Seen(EVENT_PREVIEW_EOF);
    return complete ? 0 : 1;
}
