/*
 * Gives desktop windows their pixel surfaces, hands out DCs that draw into them, and composes the
 * visible ones into one screen. A single instance is created at load and registers its Impl with
 * the desktop as paint provider and observer; the desktop's callbacks then drive it. Surfaces are
 * made on demand and stored in the window records, where painting, resizing, shaping and composing
 * all find them again. Methods that need both sides first ask the desktop, then take GdiLock, and
 * new code has to keep that order.
 */
#include "WindowGraphics.h"

#include "Desktop.h"
#include "Diagnostics.h"

namespace gdi {

namespace {

// The surface of a window, kept as the window record's graphics data.
class WindowSurfaceHolder {
public:
    // Made together with the holder, so code that finds a holder in a window record need not test
    // the surface for null.
    std::shared_ptr<WindowSurface> surface = std::make_shared<WindowSurface>();
};

}  // namespace

struct WindowGraphics::Impl : win32::IPaintProvider, win32::IWindowObserver {
    // The size is a placeholder until the constructor of WindowGraphics applies the desktop's real
    // one. The background is a COLORREF and has to be converted to the framebuffer's pixel order.
    Compositor compositor{1920, 1080, ColourToPixel(GetSysColor(COLOR_BACKGROUND))};

    std::shared_ptr<WindowSurface> Surface(HWND hwnd, bool create) {
        win32::Desktop& desktop = win32::Desktop::Instance();
        // The cast is unchecked: it relies on window records holding no graphics data but a
        // WindowSurfaceHolder.
        auto holder = std::static_pointer_cast<WindowSurfaceHolder>(desktop.GraphicsData(hwnd));
        if (holder || !create) return holder ? holder->surface : nullptr;
        win32::WindowInfo info;
        if (!desktop.GetWindowInfo(hwnd, info)) return nullptr;
        holder = std::make_shared<WindowSurfaceHolder>();
        {
            // The lock is confined to this block because SetGraphicsData below is a desktop call.
            // Releasing a surface also takes GdiLock, in its destructor.
            GdiGuard guard(GdiLock());
            holder->surface->Resize(info.screenRect.right - info.screenRect.left,
                                    info.screenRect.bottom - info.screenRect.top);
        }
        desktop.SetGraphicsData(hwnd, holder);
        // Another thread may have set one first; use whichever the record kept.
        auto kept = std::static_pointer_cast<WindowSurfaceHolder>(desktop.GraphicsData(hwnd));
        // The record may hold nothing by now, for instance if the window has gone, so callers must
        // handle null.
        return kept ? kept->surface : nullptr;
    }

    HDC NewWindowDc(HWND hwnd, const std::shared_ptr<WindowSurface>& surface, const RECT& clip) {
        GdiGuard guard(GdiLock());
        std::shared_ptr<DcObject> dc = NewDc(false);
        dc->m_bitmap = surface->Bitmap();
        dc->m_window = hwnd;
        dc->m_clip = clip;
        dc->m_fixedClip = true;
        return static_cast<HDC>(Register(dc));
    }

    HDC BeginPaintDC(HWND hwnd, const std::vector<RECT>& clip) override {
        std::shared_ptr<WindowSurface> surface = Surface(hwnd, true);
        if (!surface) return nullptr;
        // The DC clips to the bounds of the area being painted.
        RECT bounds{0, 0, 0, 0};
        // One rectangle covers all parts and the gaps between them: parts spanning x 0 to 10 and
        // 90 to 100 allow drawing from 0 to 100. An empty list leaves an empty clip.
        for (const RECT& r : clip)
            bounds = Union(bounds, r);
        return NewWindowDc(hwnd, surface, bounds);
    }

    void EndPaintDC(HWND, const PAINTSTRUCT& paint) override { ReleaseDc(paint.hdc); }

    HDC GetWindowDC(HWND hwnd) override {
        if (!hwnd) {
            // The screen: composed first, so reads see what is shown.
            Compose(nullptr);
            // Taken after Compose, which makes desktop calls and locks for itself.
            GdiGuard guard(GdiLock());
            std::shared_ptr<DcObject> dc = NewDc(false);
            dc->m_bitmap = compositor.ScreenBitmap();
            return static_cast<HDC>(Register(dc));
        }
        std::shared_ptr<WindowSurface> surface = Surface(hwnd, true);
        if (!surface) return nullptr;
        // The large clip sets no limit of its own; the DC can reach the whole window surface.
        return NewWindowDc(hwnd, surface, RECT{0, 0, 32767, 32767});
    }

    int ReleaseWindowDC(HWND, HDC hdc) override { return ReleaseDc(hdc) ? 1 : 0; }

    BOOL EraseBackground(HWND, HDC hdc, HBRUSH background) override {
        // Without a brush nothing is drawn, and FALSE tells the caller that the background is not
        // erased.
        if (!background) return FALSE;
        // Deliberately oversized: the DC's clip decides what is filled, so during painting that is
        // the bounds set in BeginPaintDC.
        RECT all{0, 0, 32767, 32767};
        return FillRect(hdc, &all, background) ? TRUE : FALSE;
    }

    bool ReleaseDc(HDC hdc) {
        GdiGuard guard(GdiLock());
        std::shared_ptr<DcObject> dc = LookupDc(hdc);
        // Unknown handles and memory DCs are refused; a memory DC stays registered.
        if (!dc || dc->m_memory) return false;
        return Unregister(hdc);
    }

    void OnWindowChanged(HWND hwnd, win32::enWindowChange change) override {
        win32::Desktop& desktop = win32::Desktop::Instance();
        if (change == win32::enScreenResized) {
            SIZE size = desktop.ScreenSize();
            GdiGuard guard(GdiLock());
            compositor.Resize(size.cx, size.cy);
            return;
        }
        // Other changes need no work here, because Compose takes a fresh list of visible windows
        // with their positions and order each time.
        if (change != win32::enWindowCreated && change != win32::enWindowMovedOrResized) return;
        win32::WindowInfo info;
        if (!desktop.GetWindowInfo(hwnd, info)) return;
        std::shared_ptr<WindowSurface> surface = Surface(hwnd, true);
        if (!surface) return;
        GdiGuard guard(GdiLock());
        // Does nothing after a mere move, or when Surface has just made the surface at this size.
        surface->Resize(info.screenRect.right - info.screenRect.left, info.screenRect.bottom - info.screenRect.top);
    }

    RECT Compose(const std::function<void(const gdi::Surface&, const RECT&)>& use) {
        win32::Desktop& desktop = win32::Desktop::Instance();
        std::vector<win32::WindowInfo> windows = desktop.VisibleWindowsBottomToTop();
        std::vector<ComposeLayer> layers;
        layers.reserve(windows.size());
        for (const win32::WindowInfo& info : windows) {
            std::shared_ptr<WindowSurface> surface = Surface(info.hwnd, true);
            // A window that vanished after the snapshot may have no surface and is left out. The
            // layer shares ownership, so a window destroyed from here on cannot free its pixels
            // during composition.
            if (surface) layers.push_back(ComposeLayer{info.hwnd, info.screenRect, info.clipRect, surface});
        }
        // Declared after layers, so it is released before they are destroyed. That matters when a
        // layer is a surface's last owner, as the surface's destructor takes GdiLock itself.
        GdiGuard guard(GdiLock());
        RECT changed = compositor.Compose(layers);
        // The framebuffer reference is meant for use inside the callback; once the lock is
        // released, other threads may draw or resize.
        if (use) use(compositor.Screen(), changed);
        return changed;
    }
};

WindowGraphics& WindowGraphics::Instance() {
    static WindowGraphics* instance = new WindowGraphics;  // lives to process exit
    return *instance;
}

WindowGraphics::WindowGraphics() : m_impl(new Impl) {
    win32::Desktop& desktop = win32::Desktop::Instance();
    SIZE size = desktop.ScreenSize();
    // No lock is needed yet: other threads cannot reach the compositor until the desktop is given
    // the Impl below.
    m_impl->compositor.Resize(size.cx, size.cy);
    // The desktop receives plain pointers, which stay valid because the instance is not deleted.
    desktop.SetPaintProvider(m_impl.get());
    desktop.AddObserver(m_impl.get());
}

std::shared_ptr<WindowSurface> WindowGraphics::SurfaceOf(HWND hwnd) { return m_impl->Surface(hwnd, true); }

RECT WindowGraphics::Compose(const std::function<void(const Surface&, const RECT&)>& use) {
    return m_impl->Compose(use);
}

namespace {
// Installs the provider when the library loads, before any window paints.
struct Installer {
    Installer() { WindowGraphics::Instance(); }
} g_installer;
}  // namespace

}  // namespace gdi

// SetWindowRgn: the window takes the region over; its handle is gone after
// the call. A null region gives the window back its rectangle.
int WINAPI SetWindowRgn(HWND hwnd, HRGN region, BOOL) {
    // Fetched before the lock, since SurfaceOf calls the desktop.
    std::shared_ptr<gdi::WindowSurface> surface = gdi::WindowGraphics::Instance().SurfaceOf(hwnd);
    gdi::GdiGuard guard(gdi::GdiLock());
    if (!surface) return 0;
    if (!region) {
        surface->SetShape(std::nullopt);
        return 1;
    }
    std::shared_ptr<gdi::RegionObject> object = gdi::LookupRegion(region);
    // On failure the old shape stays and the region handle is not taken over.
    if (!object) return 0;
    // The shape is handed over before the handle is unregistered. Nothing is redrawn here; the new
    // shape version lets the next Compose notice it.
    surface->SetShape(object->m_region);
    gdi::Unregister(region);
    return 1;
}
