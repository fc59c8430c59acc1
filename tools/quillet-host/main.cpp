// quillet-host: a container of the control. It creates each view's control
// by its class id through the registry (register the module first, e.g.
// `regsvr libquillet.so`), activates it in place in a tile of its window,
// prints each view's EventAction lines and drives the views by method name
// through IDispatch from a line script (HostScript.h gives the language).
//
//   quillet-host [--grid COLSxROWS] [--size WIDTHxHEIGHT] [--display] [SCRIPT]
//
// The script is read from SCRIPT or, without one, from standard input.
// Output: the diagnostics form (each line begins on a line of its own):
// `EventAction <view> <type> <value> "<desc>"`, `<view> <Method> S_OK|S_FALSE
// [result]`, `pixel x y r g b`, `screenshot <file>`; errors on standard error.
// Exit codes: 0 the script ran to its end; 1 bad arguments or a bad script
// line (reported with its line number); 2 a wait timed out; 3 a control
// could not be made.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include <windows.h>

#include "Diagnostics.h"
#include "HeadlessDesktop.h"
#include "HostScript.h"
#include "HostView.h"
#include "SdlDisplay.h"
#include "VirtualScreen.h"

namespace {

struct Options {
    int columns = 1;
    int rows = 1;
    int width = 960;
    int height = 540;
    bool display = false;
    std::string script;
};

// "AxB" with both numbers in 1..limit.
bool ParsePair(const std::string& text, int limit, int& a, int& b) {
    char end = 0;
    return std::sscanf(text.c_str(), "%dx%d%c", &a, &b, &end) == 2 && a > 0 && b > 0 && a <= limit && b <= limit;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--grid" && i + 1 < argc && ParsePair(argv[i + 1], 16, options.columns, options.rows)) {
            ++i;
        } else if (arg == "--size" && i + 1 < argc && ParsePair(argv[i + 1], 8192, options.width, options.height)) {
            ++i;
        } else if (arg == "--display") {
            options.display = true;
        } else if (options.script.empty() && arg[0] != '-') {
            options.script = arg;
        } else {
            std::fprintf(stderr, "usage: quillet-host [--grid COLSxROWS] [--size WIDTHxHEIGHT] [--display] [SCRIPT]\n");
            return false;
        }
    }
    options.width = std::max(options.width, options.columns * 16);
    options.height = std::max(options.height, options.rows * 16);
    return true;
}

HWND CreateHostWindow(const Options& options) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = u"QuilletHost";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, u"QuilletHost", u"quillet-host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                           options.width, options.height, nullptr, nullptr, nullptr, nullptr);
}

void PumpFor(unsigned ms) {
    const DWORD end = GetTickCount() + ms;
    HeadlessDesktop::PumpUntil([&] { return static_cast<LONG>(GetTickCount() - end) >= 0; }, ms);
}

// Runs the script; the exit code.
int RunScript(std::istream& in, std::vector<std::unique_ptr<HostView>>& views) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        HostCommand command;
        bool skip = false;
        std::string error;
        if (!ParseHostLine(line, static_cast<int>(views.size()), command, skip, error)) {
            std::fprintf(stderr, "quillet-host: line %d: %s\n", number, error.c_str());
            return 1;
        }
        if (skip) continue;
        switch (command.kind) {
        case HostCommand::enCall: {
            std::string result;
            const HRESULT hr = views[command.view - 1]->Call(command.method, command.args, result);
            if (FAILED(hr)) {
                std::fprintf(stderr, "quillet-host: line %d: %s failed with 0x%08X\n", number, command.method.c_str(),
                             static_cast<unsigned>(hr));
                return 1;
            }
            LogInfo(command.view, " ", command.method, hr == S_OK ? " S_OK" : " S_FALSE", result.empty() ? "" : " ",
                    result);
            HeadlessDesktop::PumpMessages();
            break;
        }
        case HostCommand::enWait: {
            HostView& view = *views[command.view - 1];
            if (!HeadlessDesktop::PumpUntil([&] { return view.TakeEvent(command.eventType); }, command.timeMs)) {
                std::fprintf(stderr, "quillet-host: line %d: no event %ld from view %d within %u ms\n", number,
                             command.eventType, command.view, command.timeMs);
                return 2;
            }
            break;
        }
        case HostCommand::enSleep:
            PumpFor(command.timeMs);
            break;
        case HostCommand::enMove:
            HeadlessDesktop::MouseMove(command.x, command.y);
            HeadlessDesktop::PumpMessages();
            break;
        case HostCommand::enClick:
            HeadlessDesktop::Click(command.x, command.y);
            HeadlessDesktop::PumpMessages();
            break;
        case HostCommand::enDoubleClick:
            HeadlessDesktop::DoubleClick(command.x, command.y);
            HeadlessDesktop::PumpMessages();
            break;
        case HostCommand::enPixel: {
            HeadlessDesktop::PumpMessages();
            const COLORREF colour = VirtualScreen::GetScreenPixel(command.x, command.y);
            LogInfo("pixel ", command.x, " ", command.y, " ", GetRValue(colour), " ", GetGValue(colour), " ",
                    GetBValue(colour));
            break;
        }
        case HostCommand::enScreenshot:
            HeadlessDesktop::PumpMessages();
            if (VirtualScreen::SaveScreenshot(command.path.c_str()) != 0) {
                std::fprintf(stderr, "quillet-host: line %d: cannot write %s\n", number, command.path.c_str());
                return 1;
            }
            LogInfo("screenshot ", command.path);
            break;
        case HostCommand::enQuit:
            return 0;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return 1;
    std::ifstream file;
    if (!options.script.empty()) {
        file.open(options.script);
        if (!file) {
            std::fprintf(stderr, "quillet-host: cannot read %s\n", options.script.c_str());
            return 1;
        }
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (options.display) SdlDisplay::Start("quillet-host");
    HWND host = CreateHostWindow(options);
    int status = 0;
    {
        std::vector<std::unique_ptr<HostView>> views;
        const int tileWidth = options.width / options.columns;
        const int tileHeight = options.height / options.rows;
        for (int row = 0; row < options.rows && status == 0; ++row) {
            for (int column = 0; column < options.columns && status == 0; ++column) {
                RECT tile{column * tileWidth, row * tileHeight, (column + 1) * tileWidth, (row + 1) * tileHeight};
                views.push_back(std::make_unique<HostView>(static_cast<int>(views.size()) + 1, host, tile));
                const HRESULT hr = views.back()->Create();
                if (FAILED(hr)) {
                    std::fprintf(stderr,
                                 "quillet-host: cannot make the control of view %zu (0x%08X); is the module "
                                 "registered (regsvr libquillet.so)?\n",
                                 views.size(), static_cast<unsigned>(hr));
                    status = 3;
                }
            }
        }
        HeadlessDesktop::PumpMessages();
        if (status == 0) status = options.script.empty() ? RunScript(std::cin, views) : RunScript(file, views);
        // With a display, the views stay until the person closes the window.
        while (status == 0 && options.display && SdlDisplay::IsRunning())
            PumpFor(50);
    }
    DestroyWindow(host);
    HeadlessDesktop::PumpMessages();
    if (options.display) SdlDisplay::Stop();
    CoFreeUnusedLibraries();
    CoUninitialize();
    return status;
}
