// A tiny host built outside the tree against the installed package: it
// creates the control by its class id, activates it in a window, connects
// a sink and plays the clip named on its command line through IDispatch.
// Exit code 0 once the first picture was reported, 1 otherwise.
#include <cstdio>
#include <string>
#include <vector>

#include <HeadlessDesktop.h>
#include <quillet/QuilletLib.h>

namespace {

// The container side of in-place activation. It answers with the host window and a fixed
// rectangle, and agrees to activation without offering a frame, a document window or a container.
class Site : public IOleClientSite, public IOleInPlaceSite {
public:
    explicit Site(HWND window) : m_window(window) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        // Both bases derive from IUnknown, so each id needs a cast to the matching base. IUnknown
        // is answered with the same pointer every time, as COM identity requires.
        if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
            *object = static_cast<IOleClientSite*>(this);
        } else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow) {
            *object = static_cast<IOleInPlaceSite*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // The object lives on main's stack, so the counts are constants and Release never deletes. It
    // must therefore outlive the control's use of it, which main ends with SetClientSite(nullptr).
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        *window = m_window;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // Null frame and document mean there are no host menus or borders to negotiate. The rectangle
    // equals the client area of the 320x240 window made in main.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO) override {
        *frame = nullptr;
        *document = nullptr;
        *position = *clip = RECT{0, 0, 320, 240};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

private:
    HWND m_window;
};

// Receives the control's events and remembers in started whether an event with first argument 1
// has arrived. Like Site it is a stack object with constant counts, so it has to be unadvised
// before main returns.
class Sink : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        // The event interface is a dispinterface: its calls come through IDispatch::Invoke, so its
        // id gets the plain IDispatch pointer.
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID__IQuilletCtrlEvents) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        // Arguments are stored in reverse, so with three of them rgvarg[2] is the first. The type
        // is checked before lVal is read, and events of another shape are accepted but ignored.
        if (params && params->cArgs == 3 && params->rgvarg[2].vt == VT_I4) {
            std::printf("EventAction %d\n", static_cast<int>(params->rgvarg[2].lVal));
            // Once set it stays set, so later events with other values don't undo it.
            if (params->rgvarg[2].lVal == 1) started = true;
        }
        return S_OK;
    }
    bool started = false;
};

// Late-bound call: looks up the method's DISPID by name, then invokes it and drops any return
// value. args must be in reverse order. Copying the vector copies the VARIANT structs but not
// their strings, so the caller still owns and clears them.
HRESULT Call(IDispatch* control, const char16_t* method, std::vector<VARIANT> args) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(method)};
    DISPID dispid = 0;
    HRESULT hr = control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
    if (FAILED(hr)) return hr;
    DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    return control->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

// Makes a string argument that the caller must free with VariantClear. Each char becomes one
// UTF-16 unit, which is exact for ASCII text.
VARIANT Text(const std::string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    std::u16string wide(text.begin(), text.end());
    v.bstrVal = SysAllocString(wide.c_str());
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong argument count gives 2, distinct from the 1 of a failed run.
    if (argc != 2) return 2;
    // A single-threaded apartment relies on this thread dispatching messages, hence the pumping
    // further down.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"TinyHost";
    RegisterClassExW(&wc);
    HWND window =
        CreateWindowExW(0, u"TinyHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    Site site(window);
    Sink sink;
    IDispatch* control = nullptr;
    if (FAILED(CoCreateInstance(CLSID_QuilletCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&control))))
        return 1;
    IOleObject* object = nullptr;
    control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object));
    RECT position{0, 0, 320, 240};
    // The site has to be set before the verb, since in-place activation asks it for the window and
    // position.
    object->SetClientSite(&site);
    object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, window, &position);
    IConnectionPointContainer* container = nullptr;
    control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    IConnectionPoint* point = nullptr;
    container->FindConnectionPoint(DIID__IQuilletCtrlEvents, &point);
    DWORD cookie = 0;
    // Connected before PlayVod, so that even an early event reaches the sink.
    point->Advise(&sink, &cookie);
    // Arguments go last one first.
    std::vector<VARIANT> pushed = {Text(argv[1]), Text("url")};
    Call(control, u"PushParameter", pushed);
    for (VARIANT& v : pushed)
        VariantClear(&v);
    Call(control, u"PlayVod", {});
    // Ends as soon as the sink has seen its event or the limit of 20000 runs out; either way
    // playback is stopped and everything torn down below.
    const bool started = HeadlessDesktop::PumpUntil([&] { return sink.started; }, 20000);
    Call(control, u"StopPlayVod", {});
    HeadlessDesktop::PumpMessages();
    // The sink is disconnected first, then the object is closed while it still has its site. All
    // interface pointers are released before CoUninitialize, after which calling into the control
    // would be invalid.
    point->Unadvise(cookie);
    point->Release();
    container->Release();
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    object->Release();
    control->Release();
    DestroyWindow(window);
    CoUninitialize();
    std::printf(started ? "played\n" : "no picture\n");
    return started ? 0 : 1;
}
