#include "ParentWindow.h"

#include <mutex>
#include <vector>

#include "EmbeddingThread.h"

namespace embedding {

namespace {

// Regions are kRegionSize apart, well beyond any screen; no parent is
// larger than half a region.
constexpr int kRegionSize = 65536;
constexpr int kMaxRegions = 4096;

// Which regions are taken (by the parent window's handle). Guarded by
// RegionLock().
std::vector<HWND>& Regions() {
    static auto* regions = new std::vector<HWND>();
    return *regions;
}
std::mutex& RegionLock() {
    static auto* lock = new std::mutex();
    return *lock;
}

// Marks a region taken while its window is being made.
const HWND kReserved = reinterpret_cast<HWND>(-1);

int TakeRegion() {
    std::lock_guard<std::mutex> lock(RegionLock());
    std::vector<HWND>& regions = Regions();
    for (size_t i = 0; i < regions.size(); ++i) {
        if (regions[i]) continue;
        regions[i] = kReserved;
        return static_cast<int>(i);
    }
    if (regions.size() >= kMaxRegions) return -1;
    regions.push_back(kReserved);
    return static_cast<int>(regions.size() - 1);
}

void SetRegionOwner(int region, HWND hwnd) {
    std::lock_guard<std::mutex> lock(RegionLock());
    Regions()[static_cast<size_t>(region)] = hwnd;
}

void FreeRegionOf(HWND hwnd) {
    std::lock_guard<std::mutex> lock(RegionLock());
    for (HWND& owner : Regions())
        if (owner == hwnd) owner = nullptr;
}

// The client size of the parent before the resize in progress, kept in
// GWLP_USERDATA as width << 32 | height.
LONG_PTR PackSize(int width, int height) {
    return static_cast<LONG_PTR>((static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32) |
                                 static_cast<uint32_t>(height));
}

void FillChildren(HWND parent, int width, int height) {
    auto previous = static_cast<uint64_t>(GetWindowLongPtrW(parent, GWLP_USERDATA));
    SetWindowLongPtrW(parent, GWLP_USERDATA, PackSize(width, height));
    int oldWidth = static_cast<int>(previous >> 32), oldHeight = static_cast<int>(previous & 0xFFFFFFFFu);
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (HWND child : children) {
        RECT r{};
        GetClientRect(child, &r);
        POINT at{0, 0};
        MapWindowPoints(child, parent, &at, 1);
        if (at.x == 0 && at.y == 0 && r.right == oldWidth && r.bottom == oldHeight)
            MoveWindow(child, 0, 0, width, height, TRUE);
    }
}

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        FillChildren(hwnd, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;  // it shows nothing of its own
    case WM_DESTROY:
        EmbeddingThread::Current().OnParentDestroyed(hwnd);
        FreeRegionOf(hwnd);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

const char16_t* ParentClass() {
    static const char16_t* name = [] {
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"QuilletEmbeddedParent";
        RegisterClassW(&wc);
        return wc.lpszClassName;
    }();
    return name;
}

}  // namespace

HWND CreateParentWindow(int width, int height) {
    if (width < 0 || height < 0 || width > kMaxParentSize || height > kMaxParentSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int region = TakeRegion();
    if (region < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    int x = kRegionSize * (1 + region % 16), y = kRegionSize * (1 + region / 16);
    HWND hwnd = CreateWindowExW(0, ParentClass(), u"", WS_POPUP | WS_CLIPCHILDREN, x, y, width, height, nullptr,
                                nullptr, nullptr, nullptr);
    if (!hwnd) {
        SetRegionOwner(region, nullptr);
        return nullptr;
    }
    SetRegionOwner(region, hwnd);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, PackSize(width, height));
    ShowWindow(hwnd, SW_SHOWNA);
    return hwnd;
}

}  // namespace embedding
