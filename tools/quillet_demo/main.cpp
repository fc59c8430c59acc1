// Plays a generated sample clip through the control on the headless desktop:
// a host window with the control inside it, the real video window and URL
// adapter. Prints every EventAction as one line and writes screenshots of the
// idle, connecting, playing (bar shown), paused and ended states into the
// folder it names. With --display (and a DISPLAY) the screen is shown in an
// SDL window as well, where a person can use the bar and double-click for
// full screen; the demo then runs until that window is closed.
//
// Exits non-zero when the clip cannot be made or an expected event is missing.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <windows.h>

#include "CQuilletCtrl.h"
#include "DemoCom.h"
#include "DemoDahua.h"
#include "DemoHik.h"
#include "DemoShapes.h"
#include "Diagnostics.h"
#include "HeadlessDesktop.h"
#include "QuilletWnd.h"
#include "SdlDisplay.h"
#include "VirtualScreen.h"

namespace {
constexpr int kHostX = 80, kHostY = 60, kHostW = 800, kHostH = 450;

class PrintingSink : public QuilletCtrlEventsCallback {
public:
    HRESULT EventAction(LONG eventType, LONG eventValue, BSTR eventDesc) override {
        char* desc = _com_util::ConvertBSTRToString(eventDesc);
        LogInfo("EventAction ", eventType, " ", eventValue, " \"", desc ? desc : "", "\"");
        delete[] desc;
        types.push_back(eventType);
        return S_OK;
    }
    size_t Count(LONG type) const {
        size_t n = 0;
        for (LONG t : types)
            n += t == type;
        return n;
    }
    std::vector<LONG> types;
};

// The control's real parts; keeps the video window in reach for the script.
class DemoFactory : public IControlFactory {
public:
    std::unique_ptr<IAdapter> CreateAdapter(enAdapterKind kind, Parameter* params, HWND notifyWnd) override {
        return m_default->CreateAdapter(kind, params, notifyWnd);
    }
    std::unique_ptr<IVideoWindow> CreateVideoWindow() override {
        auto wnd = std::make_unique<QuilletWnd>();
        window = wnd.get();
        return wnd;
    }
    QuilletWnd* window = nullptr;  // owned by the control

private:
    std::unique_ptr<IControlFactory> m_default = IControlFactory::CreateDefault();
};

// The build folder: the parent of the program's bin/ folder.
std::string BuildFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("./quillet_demo");
    std::string bin = exe.substr(0, exe.find_last_of('/'));
    return bin.substr(0, bin.find_last_of('/'));
}

// An 8 s test pattern made once with the ffmpeg program and kept.
std::string SampleClip(const std::string& folder) {
    const std::string clip = folder + "/demo-media/sample-8s.mp4";
    struct stat st {};
    if (stat(clip.c_str(), &st) == 0 && st.st_size > 0) return clip;
    // The path goes into a shell command: allow only plain path characters.
    if (clip.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-") !=
        std::string::npos)
        return std::string();
    mkdir((folder + "/demo-media").c_str(), 0755);
    const std::string partial = clip + ".part.mp4";
    const std::string command =
        "ffmpeg -y -loglevel error -f lavfi -i testsrc2=size=640x360:rate=25 -t 8 -c:v libx264 -pix_fmt yuv420p "
        "-g 25 '" +
        partial + "'";
    if (std::system(command.c_str()) != 0 || std::rename(partial.c_str(), clip.c_str()) != 0) return std::string();
    return clip;
}

HWND CreateHostWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = u"QuilletDemoHost";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, u"QuilletDemoHost", u"Quillet demo", WS_POPUP | WS_VISIBLE, kHostX, kHostY, kHostW,
                           kHostH, nullptr, nullptr, nullptr, nullptr);
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    return HeadlessDesktop::PumpUntil(done, timeoutMs);
}

void PumpFor(DWORD ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    HeadlessDesktop::PumpUntil([&] { return GetTickCount64() >= until; }, ms + 1000);
}

void Screenshot(HWND host, const std::string& folder, const char* name) {
    HeadlessDesktop::PumpMessages();
    const std::string path = folder + "/" + name;
    if (VirtualScreen::SaveWindowScreenshot(host, path.c_str()) == 0)
        LogInfo("screenshot ", path);
    else
        LogError("quillet_demo: cannot write ", path);
}

void ClickCentre(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    HeadlessDesktop::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}
}  // namespace

int main(int argc, char** argv) {
    const bool display = argc > 1 && std::strcmp(argv[1], "--display") == 0;
    const std::string build = BuildFolder();
    if (argc > 1 && std::strcmp(argv[1], "wall") == 0) {
        const std::string wallShots = build + "/demo-screenshots";
        mkdir(wallShots.c_str(), 0755);
        return RunWallDemo(build, wallShots) ? 0 : 1;
    }
    const std::string clip = SampleClip(build);
    if (clip.empty()) {
        LogError("quillet_demo: cannot make the sample clip with ffmpeg");
        return 1;
    }
    const std::string shots = build + "/demo-screenshots";
    mkdir(shots.c_str(), 0755);
    LogInfo("screenshots go to ", shots);

    HeadlessDesktop::SetScreenSize(960, 570);
    if (display && SdlDisplay::Start("Quillet demo") != 0) LogError("quillet_demo: staying headless");
    HWND host = CreateHostWindow();
    PrintingSink sink;
    auto owned = std::make_unique<DemoFactory>();
    DemoFactory* factory = owned.get();
    CQuilletCtrl ctrl(std::move(owned));
    ctrl.Advise(&sink);
    if (!host || !ctrl.CreateControlWindow(host, RECT{0, 0, kHostW, kHostH}) || !factory->window) {
        LogError("quillet_demo: cannot create the windows");
        return 1;
    }
    QuilletWnd& wnd = *factory->window;
    HeadlessDesktop::MouseMove(kHostX + kHostW / 2, kHostY + 40);
    Screenshot(host, shots, "1-idle.png");

    BSTR key = SysAllocString(u"url");
    BSTR value = SysAllocString(std::u16string(clip.begin(), clip.end()).c_str());
    ctrl.PushParameter(key, value);
    SysFreeString(key);
    SysFreeString(value);
    ctrl.PlayVod();
    // Handle the connecting notice alone, so the picture is caught before
    // the first frame arrives.
    MSG msg;
    if (PeekMessageW(&msg, ctrl.GetHwnd(), WM_PLAY_NOTIFY, WM_PLAY_NOTIFY, PM_REMOVE)) DispatchMessageW(&msg);
    UpdateWindow(wnd.GetHwnd());
    if (VirtualScreen::SaveWindowScreenshot(host, (shots + "/2-connecting.png").c_str()) == 0)
        LogInfo("screenshot ", shots, "/2-connecting.png");

    PumpUntil([&] { return sink.Count(EVENT_PREVIEW_SUCCESS) >= 1; }, 20000);
    HeadlessDesktop::MouseMove(kHostX + kHostW / 2, kHostY + kHostH - 60);
    PumpUntil([&] { return wnd.Slider().IsWindowVisible() && wnd.Slider().Pos() >= 2000; }, 10000);
    Screenshot(host, shots, "3-playing.png");
    const bool shapes = DemoShapes(ctrl, wnd, host, shots, sink.types);
    HeadlessDesktop::MouseMove(kHostX + kHostW / 2, kHostY + kHostH - 60);
    PumpUntil([&] { return wnd.PlayButton().IsWindowVisible(); }, 5000);

    ClickCentre(wnd.PlayButton().m_hWnd);
    PumpUntil([&] { return wnd.GetViewState() == VIEW_PAUSED; }, 5000);
    PumpFor(600);
    Screenshot(host, shots, "4-paused.png");
    ClickCentre(wnd.PlayButton().m_hWnd);

    PumpUntil([&] { return sink.Count(EVENT_PREVIEW_EOF) >= 1; }, 30000);
    HeadlessDesktop::MouseMove(kHostX + kHostW / 2, kHostY + 40);
    PumpFor(1200);  // a bar tick: the bar stays up after the end
    Screenshot(host, shots, "5-ended.png");

    const bool dahua = RunDahuaDemo(ctrl, wnd, clip, build, [&](const char* name) { Screenshot(host, shots, name); });
    const bool hik = DemoHik({&ctrl, &wnd, host, build, clip, shots, [&](LONG type) { return sink.Count(type); }});

    if (SdlDisplay::IsRunning()) {
        LogInfo("the demo window is open: click the bar, double-click for full screen, close it to quit");
        while (SdlDisplay::IsRunning() && !SdlDisplay::ClosedByUser())
            HeadlessDesktop::PumpUntil([] { return SdlDisplay::ClosedByUser(); }, 200);
        SdlDisplay::Stop();
    }

    ctrl.DestroyControlWindow();
    DestroyWindow(host);
    HeadlessDesktop::PumpMessages();
    const bool complete =
        sink.Count(EVENT_PREVIEW_SUCCESS) >= 1 && sink.Count(EVENT_PREVIEW_EOF) >= 1 && shapes && dahua && hik;
    const bool comComplete = RunComDemo(build, clip, shots);
    return complete && comComplete ? 0 : 1;
}
