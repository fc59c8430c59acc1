// The wall: a WS_POPUP window at the screen's origin, the screen sized to
// it, a view per tile. Owns its views; the views own their controls.
#include <memory>
#include <vector>

#include <objbase.h>

#include "Diagnostics.h"
#include "HeadlessDesktop.h"
#include "IViewWall.h"
#include "SdlDisplay.h"
#include "VirtualScreen.h"

namespace {

constexpr const char16_t* kWallClass = u"QuilletHostWall";

// View numbers start at 1 and m_views at 0, so view n is m_views[n - 1]. Init may stop halfway;
// the destructor copes with whatever was made by then.
class ViewWallImpl : public IViewWall {
public:
    ~ViewWallImpl() override {
        // The views go first, while the parent window of their controls still exists.
        for (auto& view : m_views)
            view->Close();
        m_views.clear();
        if (m_window) DestroyWindow(m_window);
        HeadlessDesktop::PumpMessages();
        if (SdlDisplay::IsRunning()) SdlDisplay::Stop();
        // CoUninitialize has to balance a successful CoInitializeEx, including one that answered
        // S_FALSE, and nothing else. It comes last because the controls must be released while the
        // apartment still exists.
        if (m_apartment) {
            CoFreeUnusedLibraries();
            CoUninitialize();
        }
    }

    bool Init(const ViewWallOptions& options, HostedViewEventCallback* sink) {
        // Stored before any view is placed, since Tile reads the grid and size from here.
        m_options = options;
        m_apartment = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        HeadlessDesktop::SetScreenSize(options.width, options.height);
        if (options.display && SdlDisplay::Start("Quillet host") != 0) LogError("quillet-host: staying headless");
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        // A window class takes a system colour as its index plus one in place of a brush handle.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = kWallClass;
        RegisterClassExW(&wc);
        m_window = CreateWindowExW(0, kWallClass, u"Quillet host", WS_POPUP | WS_VISIBLE, 0, 0, options.width,
                                   options.height, nullptr, nullptr, nullptr, nullptr);
        if (!m_window) {
            LogError("quillet-host: cannot create the wall window");
            return false;
        }
        for (int number = 1; number <= options.cols * options.rows; ++number) {
            std::unique_ptr<IHostedView> view =
                options.direct ? CreateDirectHostedView(number, sink) : CreateComHostedView(number, sink);
            // Views join the list in number order and only once placed, which keeps number and
            // index in step.
            if (view->Place(m_window, Tile(number)) != 0) return false;
            m_views.push_back(std::move(view));
        }
        return true;
    }

    int ViewCount() const override { return static_cast<int>(m_views.size()); }

    IHostedView* View(int number) override {
        return number >= 1 && number <= ViewCount() ? m_views[static_cast<size_t>(number - 1)].get() : nullptr;
    }

    // The window sits at the origin, so its client coordinates are screen ones.
    RECT Tile(int number) const override {
        // In a grid of three columns, view 4 has index 3, so column 0 and row 1.
        const int index = number - 1;
        const int col = index % m_options.cols, row = index / m_options.cols;
        // Multiplying before dividing spreads the remainder: a width of 100 in three columns has
        // edges at 0, 33, 66 and 100. Neighbours share an edge, so there are no gaps or overlaps.
        return RECT{col * m_options.width / m_options.cols, row * m_options.height / m_options.rows,
                    (col + 1) * m_options.width / m_options.cols, (row + 1) * m_options.height / m_options.rows};
    }

    HWND Window() const override { return m_window; }

    bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs) override {
        return HeadlessDesktop::PumpUntil(done, timeoutMs);
    }

    void PumpFor(unsigned ms) override {
        const ULONGLONG until = GetTickCount64() + ms;
        // The deadline in the condition ends the wait; the extra second only keeps the timeout
        // from coming first.
        HeadlessDesktop::PumpUntil([&] { return GetTickCount64() >= until; }, ms + 1000);
    }

    int Screenshot(const std::string& path) override {
        // Lets pending painting reach the window before it is captured.
        HeadlessDesktop::PumpMessages();
        return VirtualScreen::SaveWindowScreenshot(m_window, path.c_str());
    }

    bool DisplayOpen() const override { return SdlDisplay::IsRunning() && !SdlDisplay::ClosedByUser(); }

private:
    ViewWallOptions m_options;
    bool m_apartment = false;  // this thread was made an apartment by Init
    HWND m_window = nullptr;
    std::vector<std::unique_ptr<IHostedView>> m_views;
};

}  // namespace

IViewWall* IViewWall::Create(const ViewWallOptions& options, HostedViewEventCallback* sink) {
    // Also keeps Tile from dividing by zero and from giving an empty rectangle.
    if (options.cols < 1 || options.rows < 1 || options.width < options.cols || options.height < options.rows) {
        LogError("quillet-host: a wall needs at least one view and a pixel per tile");
        return nullptr;
    }
    auto wall = std::make_unique<ViewWallImpl>();
    // On failure the unique_ptr runs the destructor, which closes the views placed so far and the
    // window.
    if (!wall->Init(options, sink)) return nullptr;
    return wall.release();
}

// The interface's destructor is protected, so callers give the wall back here instead of deleting
// it.
void IViewWall::Destroy(IViewWall* wall) { delete wall; }
