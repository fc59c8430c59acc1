/*
 * Draws shapes over the video with injected mouse input and judges success by counting shape
 * events. The mouse helper turns window points into screen points and pumps messages after each
 * input. Events reach the caller's vector during that pumping, so the function compares counts
 * taken before and after.
 */
#include "DemoShapes.h"

#include "Diagnostics.h"
#include "HeadlessDesktop.h"
#include "VirtualScreen.h"

namespace {
// Clicks, moves and double clicks at client points of the video window.
class Mouse {
public:
    // The origin is read once, so the window must stay put while this object is used. With the
    // window at (80, 60), a click at (100, 60) lands on screen at (180, 120).
    explicit Mouse(HWND video) {
        RECT r{};
        GetWindowRect(video, &r);
        m_origin = POINT{r.left, r.top};
    }
    void Click(int x, int y) const {
        Do([&] { HeadlessDesktop::Click(m_origin.x + x, m_origin.y + y); });
    }
    void Move(int x, int y) const {
        Do([&] { HeadlessDesktop::MouseMove(m_origin.x + x, m_origin.y + y); });
    }
    void DoubleClick(int x, int y) const {
        Do([&] { HeadlessDesktop::DoubleClick(m_origin.x + x, m_origin.y + y); });
    }

private:
    template <typename Input>
    static void Do(Input input) {
        input();
        // Let a few pictures pass, so that the line follows visibly.
        const ULONGLONG until = GetTickCount64() + 120;
        // The condition ends the wait after about 120 ms; 1000 is just the upper limit.
        HeadlessDesktop::PumpUntil([&] { return GetTickCount64() >= until; }, 1000);
    }
    POINT m_origin{};
};

size_t ShapeEvents(const std::vector<LONG>& types) {
    size_t n = 0;
    for (LONG t : types)
        n += t == EVENT_SHAPE;
    return n;
}
}  // namespace

bool DemoShapes(CQuilletCtrl& ctrl, QuilletWnd& wnd, HWND host, const std::string& shots,
                const std::vector<LONG>& eventTypes) {
    const Mouse mouse(wnd.GetHwnd());
    // The vector may already hold shape events from earlier, so only the increase counts.
    const size_t before = ShapeEvents(eventTypes);

    LogInfo("shapes: a rectangle by click, move, click");
    ctrl.DrawRect1();
    mouse.Click(100, 60);
    mouse.Move(200, 140);
    mouse.Move(300, 200);
    mouse.Click(300, 200);

    LogInfo("shapes: a polygon by three clicks and a double click");
    ctrl.DrawPolygon();
    mouse.Click(420, 80);
    mouse.Click(650, 120);
    mouse.Click(600, 300);
    mouse.DoubleClick(450, 260);
    ctrl.StopDraw();

    LogInfo("shapes: one host shape, in picture pixels");
    // The first point is repeated last, closing a rectangle 260 wide and 80 high.
    BSTR text = SysAllocString(u"[[40,260],[300,260],[300,340],[40,340],[40,260]]");
    ctrl.PushMultiShape(text);
    SysFreeString(text);

    const ULONGLONG until = GetTickCount64() + 300;
    HeadlessDesktop::PumpUntil([&] { return GetTickCount64() >= until; }, 1000);
    const std::string path = shots + "/3-shapes.png";
    if (VirtualScreen::SaveWindowScreenshot(host, path.c_str()) == 0)
        LogInfo("screenshot ", path);
    else
        LogError("quillet_demo: cannot write ", path);
    ctrl.ClearShape();
    // Exactly two more are required: a missing event or an extra one gives false.
    return ShapeEvents(eventTypes) == before + 2;
}
