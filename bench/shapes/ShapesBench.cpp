// The shape overlay over a playing 1920x1080 run in an 800x600 control:
// mouse moves in rectangle mode, injected as fast as the control takes them
// (each move handled, and with it the WM_SHAPE_NOTIFY it posts), in rounds of
// 1,000 for as long as the frame rate is measured. Prints the median and p99
// time to handle one WM_SHAPE_NOTIFY, and the frame rate the renderer
// presents during the storm against the frame rate without it, side by side
// in this run (target: ratio >= 0.95, drawing does not stall the video).
//
// Then the same with the cap's worth of shapes on the overlay (4096 outlines,
// 65536 points): the frame rate against the empty overlay, the longest
// WM_SHAPE_NOTIFY handling and the time of ClearShape, the host calls that
// take the renderer's lock (target: none waits longer than 20 ms).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>
#include <windows.h>

#include "BenchProcess.h"
#include "CQuilletCtrl.h"
#include "HeadlessDesktop.h"
#include "QuilletWnd.h"
#include "ShapeTexts.h"
#include "TestSupport.h"
#include "d3d9_testhooks.h"

namespace {

constexpr int kX = 50, kY = 50, kW = 800, kH = 600;
constexpr int kMovesPerRound = 1000;
constexpr DWORD kMeasureMs = 4000;

typedef std::chrono::steady_clock Clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class Sink : public QuilletCtrlEventsCallback {
public:
    HRESULT EventAction(LONG eventType, LONG, BSTR) override {
        if (eventType == EVENT_PREVIEW_SUCCESS) started = true;
        return S_OK;
    }
    bool started = false;
};

BSTR Text(const std::string& text) { return SysAllocString(std::u16string(text.begin(), text.end()).c_str()); }

// Handles every message there is; the time of each WM_SHAPE_NOTIFY goes to `times`.
void Handle(std::vector<double>* times) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        const auto start = Clock::now();
        DispatchMessageW(&msg);
        if (msg.message == WM_SHAPE_NOTIFY && times) times->push_back(Since(start));
    }
}

// Pictures presented per second over kMeasureMs while `step` runs over and over.
template <typename Step>
double FrameRate(Step step) {
    const long before = D3d9Test_PresentCount();
    const auto start = Clock::now();
    while (Since(start) * 1000 < kMeasureMs)
        step();
    return (D3d9Test_PresentCount() - before) / Since(start);
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

// A storm round: kMovesPerRound moves over the window, each one handled.
void Storm(std::vector<double>* times) {
    for (int i = 0; i < kMovesPerRound; ++i) {
        HeadlessDesktop::MouseMove(kX + 150 + (i * 7) % 600, kY + 100 + (i * 13) % 450);
        Handle(times);
    }
}

}  // namespace

int main() {
    // The libraries' log lines go to /dev/null, the results to the real stdout.
    std::FILE* results = fdopen(dup(STDOUT_FILENO), "w");
    bench::SilenceOutput();
    const std::string clip = testsupport::CachedClip(
        "bench-shapes-1080p-40s.mp4",
        "-f lavfi -i testsrc2=size=1920x1080:rate=25 -t 40 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25");
    if (clip.empty()) {
        std::fprintf(stderr, "bench_shapes: ffmpeg could not make the clip\n");
        return 1;
    }
    HeadlessDesktop::SetScreenSize(1280, 800);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ShapesBenchHost";
    RegisterClassExW(&wc);
    HWND host = CreateWindowExW(0, u"ShapesBenchHost", u"", WS_POPUP | WS_VISIBLE, kX, kY, kW, kH, nullptr, nullptr,
                                nullptr, nullptr);
    Sink sink;
    auto ctrl = std::make_unique<CQuilletCtrl>(IControlFactory::CreateDefault());
    ctrl->Advise(&sink);
    if (!host || !ctrl->CreateControlWindow(host, RECT{0, 0, kW, kH})) {
        std::fprintf(stderr, "bench_shapes: no control window\n");
        return 1;
    }
    BSTR key = Text("url"), value = Text(clip);
    ctrl->PushParameter(key, value);
    SysFreeString(key);
    SysFreeString(value);
    if (ctrl->PlayVod() != S_OK || !HeadlessDesktop::PumpUntil([&] { return sink.started; }, 30000)) {
        std::fprintf(stderr, "bench_shapes: the run did not start\n");
        return 1;
    }
    HeadlessDesktop::PumpUntil([] { return false; }, 1000);  // past the start

    const double quiet = FrameRate([] { HeadlessDesktop::PumpUntil([] { return false; }, 50); });
    ctrl->DrawRect1();
    HeadlessDesktop::Click(kX + 100, kY + 50);
    Handle(nullptr);
    std::vector<double> times;
    const double storm = FrameRate([&] { Storm(&times); });
    // The cap's worth of shapes.
    ctrl->StopDraw();
    ctrl->ClearShape();
    BSTR cap = Text(testsupport::OutlineGridText(64, 64, 30, 16));
    auto start = Clock::now();
    ctrl->PushMultiShape(cap);
    const double push = Since(start);
    SysFreeString(cap);
    const double capQuiet = FrameRate([] { HeadlessDesktop::PumpUntil([] { return false; }, 50); });
    ctrl->DrawRect1();
    HeadlessDesktop::Click(kX + 100, kY + 50);
    Handle(nullptr);
    std::vector<double> capTimes;
    const double capStorm = FrameRate([&] { Storm(&capTimes); });
    start = Clock::now();
    ctrl->ClearShape();
    const double clear = Since(start);
    const double longest = capTimes.empty() ? 0 : *std::max_element(capTimes.begin(), capTimes.end());
    std::fprintf(results,
                 "shapes: with 4096 shapes / 65536 points: WM_SHAPE_NOTIFY median %.1f us, p99 %.1f us, longest "
                 "%.2f ms; ClearShape %.2f ms; PushMultiShape of them %.1f ms\n",
                 Percentile(capTimes, 0.5) * 1e6, Percentile(capTimes, 0.99) * 1e6, longest * 1e3, clear * 1e3,
                 push * 1e3);
    std::fprintf(results,
                 "shapes: with 4096 shapes presented %.1f pictures/s, %.1f during the storm, against %.1f with none: "
                 "share %.3f\n",
                 capQuiet, capStorm, quiet, quiet > 0 ? std::min(capQuiet, capStorm) / quiet : 0.0);

    std::fprintf(results,
                 "shapes: %zu mouse moves in rectangle mode; WM_SHAPE_NOTIFY handling median %.1f us, p99 %.1f us\n",
                 times.size(), Percentile(times, 0.5) * 1e6, Percentile(times, 0.99) * 1e6);
    std::fprintf(results, "shapes: presented %.1f pictures/s during the mouse storm, %.1f without: ratio %.3f\n", storm,
                 quiet, quiet > 0 ? storm / quiet : 0.0);

    ctrl->StopPlayVod();
    Handle(nullptr);
    ctrl->DestroyControlWindow();
    ctrl.reset();
    DestroyWindow(host);
    std::fclose(results);
    return 0;
}
