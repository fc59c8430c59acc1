// The public face of the composed screen: reads and PNG screenshots.
#include "VirtualScreen.h"

#include "Desktop.h"
#include "Diagnostics.h"
#include "PngCodec.h"
#include "WindowGraphics.h"

using gdi::WindowGraphics;

namespace VirtualScreen {

namespace {
// Composes and hands the part of area on the screen to use (under GdiLock).
template <typename Use>
bool WithArea(const RECT& area, Use use) {
    // Stays false when area misses the screen, and use is then not called. Callers must not hold
    // GdiLock, because Compose queries the desktop before taking it.
    bool inside = false;
    WindowGraphics::Instance().Compose([&](const gdi::Surface& screen, const RECT&) {
        RECT part = gdi::Intersect(area, screen.Bounds());
        if (gdi::IsEmpty(part)) return;
        inside = true;
        use(screen, part);
    });
    return inside;
}

int Save(const RECT& area, const char* path, const char* origin) {
    if (!path) return -1;
    std::string error;
    bool written = false;
    bool inside = WithArea(area, [&](const gdi::Surface& screen, const RECT& part) {
        written = gdi::WritePng(path, screen.Row(part.top) + part.left * 4, part.right - part.left,
                                    part.bottom - part.top, screen.stride, false, error);
    });
    if (!inside) error = "area outside the screen";
    if (!written) {
        LogError(origin, " cannot write ", path, ": ", error);
        return -1;
    }
    return 0;
}
}  // namespace

RECT Compose() { return WindowGraphics::Instance().Compose(); }

bool ReadPixels(const RECT& area, std::vector<uint32_t>& pixels, int& width, int& height) {
    // Reset first, so that a false return leaves an empty result instead of the caller's old
    // values.
    width = height = 0;
    pixels.clear();
    return WithArea(area, [&](const gdi::Surface& screen, const RECT& part) {
        width = part.right - part.left;
        height = part.bottom - part.top;
        pixels.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            // part.left is added after the cast, so it counts pixels, not bytes. The mask below
            // clears the top byte, which holds no colour.
            const auto* row = reinterpret_cast<const uint32_t*>(screen.Row(part.top + y)) + part.left;
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = row[x] & 0xFFFFFF;
        }
    });
}

COLORREF GetScreenPixel(int x, int y) {
    std::vector<uint32_t> pixels;
    int width, height;
    // A one-pixel area is either wholly on the screen or wholly off it, so success means that
    // pixels[0] exists.
    if (!ReadPixels(RECT{x, y, x + 1, y + 1}, pixels, width, height)) return CLR_INVALID;
    return gdi::PixelToColour(pixels[0]);
}

int SaveScreenshot(const char* path) { return Save(RECT{0, 0, 32767, 32767}, path, "VirtualScreen::SaveScreenshot()"); }

int SaveWindowScreenshot(HWND hwnd, const char* path) {
    win32::WindowInfo info;
    if (!win32::Desktop::Instance().GetWindowInfo(hwnd, info)) {
        LogError("VirtualScreen::SaveWindowScreenshot() no such window");
        return -1;
    }
    // The rectangle is a snapshot taken before composing. Parts beyond the screen edge are cut
    // off, so the picture can be smaller than the window.
    return Save(info.screenRect, path, "VirtualScreen::SaveWindowScreenshot()");
}

}  // namespace VirtualScreen
