// IHostedView over the control's C++ class: the methods of its dispatch
// interface in a table by name, each converting the text arguments to the
// method's parameters (BSTRs) and its output back to text.
#include <cstdlib>
#include <functional>
#include <map>

#include "CQuilletCtrl.h"
#include "Diagnostics.h"
#include "IHostedView.h"
#include "TextConversion.h"

namespace {

class BstrArg {
public:
    explicit BstrArg(const std::string& text) : m_bstr(SysAllocString(win32::Utf8ToUtf16(text).c_str())) {}
    ~BstrArg() { SysFreeString(m_bstr); }
    BstrArg(const BstrArg&) = delete;
    BstrArg& operator=(const BstrArg&) = delete;
    operator BSTR() const { return m_bstr; }

private:
    BSTR m_bstr;
};

struct MethodEntry {
    // Invoke compares this with the number of texts before it runs call, so the entries below
    // index a[0] and a[1] without a check of their own.
    size_t argCount;
    std::function<HRESULT(CQuilletCtrl&, const std::vector<std::string>&, std::string*)> call;
};

HRESULT NoArgs(CQuilletCtrl& ctrl, HRESULT (CQuilletCtrl::*method)()) { return (ctrl.*method)(); }

// A whole number argument; anything else is 0 (refused by the method's range).
LONG LongArg(const std::string& text) { return static_cast<LONG>(std::strtol(text.c_str(), nullptr, 10)); }

// The result text is written whatever the method returns: if it fails without storing a number,
// the text is "0". The HRESULT alone tells success from failure.
HRESULT LongOut(CQuilletCtrl& ctrl, HRESULT (CQuilletCtrl::*method)(LONG*), std::string* result) {
    LONG value = 0;
    const HRESULT hr = (ctrl.*method)(&value);
    *result = std::to_string(value);
    return hr;
}

// The control's methods by name, in the dispatch interface's order.
const std::map<std::string, MethodEntry>& MethodTable() {
    using Args = const std::vector<std::string>&;
    static const std::map<std::string, MethodEntry> table = {
        {"PushParameter",
         {2, [](CQuilletCtrl& c, Args a, std::string*) { return c.PushParameter(BstrArg(a[0]), BstrArg(a[1])); }}},
        {"RealPlay", {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::RealPlay); }}},
        {"StopRealPlay",
         {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::StopRealPlay); }}},
        {"PlayBack", {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::PlayBack); }}},
        {"StopPlayBack",
         {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::StopPlayBack); }}},
        {"PlayVod", {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::PlayVod); }}},
        {"StopPlayVod", {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::StopPlayVod); }}},
        {"VideoWidth",
         {0, [](CQuilletCtrl& c, Args, std::string* r) { return LongOut(c, &CQuilletCtrl::VideoWidth, r); }}},
        {"VideoHeight",
         {0, [](CQuilletCtrl& c, Args, std::string* r) { return LongOut(c, &CQuilletCtrl::VideoHeight, r); }}},
        {"DrawRect1", {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::DrawRect1); }}},
        {"DrawRect", {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::DrawRect); }}},
        {"DrawPolygon", {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::DrawPolygon); }}},
        {"StopDraw", {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::StopDraw); }}},
        {"ClearShape", {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::ClearShape); }}},
        {"PushMultiShape", {1, [](CQuilletCtrl& c, Args a, std::string*) { return c.PushMultiShape(BstrArg(a[0])); }}},
        {"GetVersion",
         {0,
          [](CQuilletCtrl& c, Args, std::string* r) {
              BSTR version = nullptr;
              const HRESULT hr = c.GetVersion(&version);
              *r = version ? win32::Utf16ToUtf8(version) : std::string();
              SysFreeString(version);
              return hr;
          }}},
        {"CapturePicture", {1, [](CQuilletCtrl& c, Args a, std::string*) { return c.CapturePicture(BstrArg(a[0])); }}},
        {"StartRecord", {1, [](CQuilletCtrl& c, Args a, std::string*) { return c.StartRecord(BstrArg(a[0])); }}},
        {"StopRecord", {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::StopRecord); }}},
        {"SetZoomMode", {1, [](CQuilletCtrl& c, Args a, std::string*) { return c.SetZoomMode(LongArg(a[0])); }}},
        {"ResetZoom", {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::ResetZoom); }}},
        {"SetAspectMode", {1, [](CQuilletCtrl& c, Args a, std::string*) { return c.SetAspectMode(LongArg(a[0])); }}},
        {"SetPlaySpeed", {1, [](CQuilletCtrl& c, Args a, std::string*) { return c.SetPlaySpeed(LongArg(a[0])); }}},
        {"GetPlaySpeed",
         {0, [](CQuilletCtrl& c, Args, std::string* r) { return LongOut(c, &CQuilletCtrl::GetPlaySpeed, r); }}},
        {"StepFrame", {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::StepFrame); }}},
        {"StepFrameBack",
         {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::StepFrameBack); }}},
        {"SeekTo", {1, [](CQuilletCtrl& c, Args a, std::string*) { return c.SeekTo(LongArg(a[0])); }}},
        {"SeekToTime", {1, [](CQuilletCtrl& c, Args a, std::string*) { return c.SeekToTime(BstrArg(a[0])); }}},
        {"OpenSound", {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::OpenSound); }}},
        {"CloseSound", {0, [](CQuilletCtrl& c, Args, std::string*) { return NoArgs(c, &CQuilletCtrl::CloseSound); }}},
        {"SetVolume", {1, [](CQuilletCtrl& c, Args a, std::string*) { return c.SetVolume(LongArg(a[0])); }}},
        {"GetVolume",
         {0, [](CQuilletCtrl& c, Args, std::string* r) { return LongOut(c, &CQuilletCtrl::GetVolume, r); }}},
    };
    return table;
}

// The control lives from Place to Close; its sink is this object.
class DirectHostedViewImpl : public IHostedView, private QuilletCtrlEventsCallback {
public:
    DirectHostedViewImpl(int view, HostedViewEventCallback* sink) : m_view(view), m_sink(sink) {}
    // Closing in the destructor's body takes the control down while m_view and m_sink, which
    // EventAction uses, still exist.
    ~DirectHostedViewImpl() override { Close(); }

    int Place(HWND parent, const RECT& rect) override {
        // A second Place without a Close in between is refused and leaves the present control as
        // it is.
        if (m_ctrl) return -1;
        m_ctrl = std::make_unique<CQuilletCtrl>(IControlFactory::CreateDefault());
        // The sink is set before the window is made, so that an event raised during creation
        // already has a receiver.
        m_ctrl->Advise(this);
        if (!m_ctrl->CreateControlWindow(parent, rect)) {
            LogError("quillet-host: cannot place view ", m_view);
            // Dropping the control brings the view back to its state before Place, so Window gives
            // null, Invoke reports no control and Place can be tried again.
            m_ctrl.reset();
            return -1;
        }
        return 0;
    }

    HWND Window() const override { return m_ctrl ? m_ctrl->GetHwnd() : nullptr; }

    int Check(const std::string& method, size_t argCount, std::string* error) override {
        const auto& table = MethodTable();
        const auto entry = table.find(method);
        if (entry == table.end()) {
            *error = "unknown method " + method;
            return -1;
        }
        if (argCount != entry->second.argCount) {
            *error = method + " does not take " + std::to_string(argCount) + " argument(s)";
            return -1;
        }
        return 0;
    }

    HRESULT Invoke(const std::string& method, const std::vector<std::string>& args, std::string* result,
                   std::string* error) override {
        result->clear();
        if (Check(method, args.size(), error) != 0) return E_INVALIDARG;
        const auto entry = MethodTable().find(method);
        if (!m_ctrl) {
            *error = "the view has no control";
            return E_FAIL;
        }
        const HRESULT hr = entry->second.call(*m_ctrl, args, result);
        if (FAILED(hr)) *error = method + " failed";
        return hr;
    }

    void Close() override {
        // Makes a repeated Close do nothing, as when the owner closes the view and the destructor
        // follows.
        if (!m_ctrl) return;
        // The window goes first, while the object behind it is still alive.
        m_ctrl->DestroyControlWindow();
        m_ctrl.reset();
    }

private:
    HRESULT EventAction(LONG eventType, LONG eventValue, BSTR eventDesc) override {
        m_sink->OnEventAction(m_view, eventType, eventValue, eventDesc ? win32::Utf16ToUtf8(eventDesc) : std::string());
        return S_OK;
    }

    const int m_view;
    // Not owned and used without a null check: it must be valid and outlive the view.
    HostedViewEventCallback* const m_sink;
    std::unique_ptr<CQuilletCtrl> m_ctrl;
};

}  // namespace

std::unique_ptr<IHostedView> CreateDirectHostedView(int view, HostedViewEventCallback* sink) {
    return std::make_unique<DirectHostedViewImpl>(view, sink);
}
