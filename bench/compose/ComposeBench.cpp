// Cost of composing a 1920x1080 screen holding one 1280x720 window whose
// content changes every frame, as video reaches it (GetDC,
// SetDIBitsToDevice, ReleaseDC), in ms per frame. Single-threaded.
#include <chrono>
#include <cstdio>
#include <vector>

#include "HeadlessDesktop.h"
#include "VirtualScreen.h"
#include "windows.h"

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    HeadlessDesktop::SetScreenSize(1920, 1080);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = u"QuilletBenchWindow";
    RegisterClassExW(&wc);
    // The popup has no border or caption, so its client area is the full 1280x720. At 320,180 it
    // sits centred: (1920-1280)/2 = 320 and (1080-720)/2 = 180.
    HWND video = CreateWindowExW(0, u"QuilletBenchWindow", u"", WS_POPUP | WS_VISIBLE, 320, 180, 1280, 720, nullptr,
                                 nullptr, nullptr, nullptr);
    // Creation messages and the first compose are dealt with before any clock starts, so neither
    // loop below pays for the window's first appearance.
    HeadlessDesktop::PumpMessages();
    VirtualScreen::Compose();

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 1280;
    // A negative height marks the rows as stored top to bottom; with +720 the first row in memory
    // would be the bottom one.
    info.bmiHeader.biHeight = -720;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Two pictures alternate, so every frame changes every pixel.
    std::vector<uint32_t> pictures[2] = {std::vector<uint32_t>(1280 * 720), std::vector<uint32_t>(1280 * 720)};
    for (size_t i = 0; i < pictures[0].size(); ++i) {
        // The cast keeps the low 32 bits of the product and the mask clears the unused top byte.
        // The second picture flips the remaining 24 bits: pixel 0 is 0x000000 in one and 0xFFFFFF
        // in the other.
        pictures[0][i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
        pictures[1][i] = ~pictures[0][i] & 0xFFFFFF;
    }

    Clock::duration present{}, compose{};
    for (int frame = 0; frame < frames; ++frame) {
        Clock::time_point t0 = Clock::now();
        HDC hdc = GetDC(video);
        SetDIBitsToDevice(hdc, 0, 0, 1280, 720, 0, 0, 0, 720, pictures[frame & 1].data(), &info, DIB_RGB_COLORS);
        ReleaseDC(video, hdc);
        // t1 ends the present stage and starts the compose stage, so no time falls between the two
        // sums.
        Clock::time_point t1 = Clock::now();
        VirtualScreen::Compose();
        Clock::time_point t2 = Clock::now();
        present += t1 - t0;
        compose += t2 - t1;
    }
    // For scale: a frame with nothing changed.
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < frames; ++i)
        VirtualScreen::Compose();
    Clock::duration idle = Clock::now() - t0;

    double composeMs = Ms(compose) / frames;
    std::printf("bench_compose: 1920x1080 screen, one 1280x720 window changing every frame, %d frames\n", frames);
    std::printf("  compose (damaged area only): %.3f ms/frame  (target 2 ms: %.2fx of budget)\n", composeMs,
                composeMs / 2.0);
    std::printf("  SetDIBitsToDevice into the window: %.3f ms/frame\n", Ms(present) / frames);
    std::printf("  compose with nothing changed: %.4f ms/frame\n", Ms(idle) / frames);
    DestroyWindow(video);
    // Only the compose time of changing frames decides the exit code; the present and idle figures
    // are just printed.
    return composeMs < 2.0 ? 0 : 1;
}
