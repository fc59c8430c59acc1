// A minimal host of the Quillet control, written as a Windows ActiveX host
// would be: it creates the control by its class id, gives it a client site
// and activates it in place in a window of its own (IOleObject::DoVerb),
// connects a sink to its events, pushes the parameters named on the command
// line, starts a run and serves its window until the first picture (or an
// error) is reported.
//
//   com-host [KEY=VALUE ...] [PlayVod | RealPlay | PlayBack]
//
// For example: com-host url=/tmp/clip.mp4 PlayVod
//              com-host devtype=dahua devaddress=127.0.0.1 devport=37777
//                       username=admin password=secret channel=0 RealPlay
// Exit 0 after "preview success", 1 when the run failed or nothing came
// within 20 s, 2 for a bad command line, 3 when the control is not there.
//
// Threads: one, the host's apartment thread; the control's events arrive on
// it while it dispatches messages. Ownership: main holds the one reference to
// each COM object it asks for and releases it; the site and the sink live on
// main's stack and outlive the control's use of them.
#include <quillet/QuilletLib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr UINT kTimeoutMs = 20000;
constexpr LONG kWidth = 640, kHeight = 360;

// The client site and in-place site the control needs for DoVerb: it goes
// into the host's window at a fixed rectangle. No frame, no document window,
// nothing to save. Its references are not counted: it lives on main's stack.
class Site : public IOleClientSite, public IOleInPlaceSite {
public:
    explicit Site(HWND window) : m_window(window) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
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
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
        *moniker = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        *window = m_window;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO) override {
        *frame = nullptr;
        *document = nullptr;
        *position = *clip = RECT{0, 0, kWidth, kHeight};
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

std::string Narrow(const OLECHAR* text) {
    std::string out;
    for (; text && *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

// The sink of _IQuilletCtrlEvents: EventAction is dispid 1 with (eventType,
// eventValue, eventDesc), the arguments last one first. It prints each event
// and ends the message loop at the first picture or an error.
class Sink : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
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
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        if (dispid != 1 || !params || params->cArgs != 3) return DISP_E_MEMBERNOTFOUND;
        const VARIANT* args = params->rgvarg;
        const long type = args[2].lVal;
        std::printf("EventAction %ld %ld \"%s\"\n", type, static_cast<long>(args[1].lVal),
                    Narrow(args[0].bstrVal).c_str());
        std::fflush(stdout);
        if (type == 0 || type == 1) {
            played = type == 1;
            PostQuitMessage(0);
        }
        return S_OK;
    }
    bool played = false;
};

// Calls a method of the control by name through IDispatch, as a script host
// does. args are given first one first.
HRESULT Call(IDispatch* control, const char16_t* method, const std::vector<std::u16string>& args = {}) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(method)};
    DISPID dispid = 0;
    HRESULT hr = control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> variants(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        VARIANT& v = variants[args.size() - 1 - i];  // DISPPARAMS hold the last argument first
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(args[i].c_str());
    }
    DISPPARAMS params{variants.empty() ? nullptr : variants.data(), nullptr, static_cast<UINT>(variants.size()), 0};
    hr = control->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    for (VARIANT& v : variants)
        VariantClear(&v);
    return hr;
}

// The module registered for the control's class (HKEY_CLASSES_ROOT merges the
// machine's and the user's registrations); empty when there is none.
std::string RegisteredModule() {
    OLECHAR clsid[64];
    StringFromGUID2(CLSID_QuilletCtrl, clsid, 64);
    const std::u16string path = u"CLSID\\" + std::u16string(clsid) + u"\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    WCHAR module[1024] = {};
    DWORD size = sizeof(module) - sizeof(WCHAR), type = 0;
    const LSTATUS status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(module), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? Narrow(module) : std::string();
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> parameters;
    std::string start = "PlayVod";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t equals = arg.find('=');
        if (equals != std::string::npos && equals > 0) {
            parameters.emplace_back(arg.substr(0, equals), arg.substr(equals + 1));
        } else if (arg == "PlayVod" || arg == "RealPlay" || arg == "PlayBack") {
            start = arg;
        } else {
            std::fprintf(stderr, "com-host: bad argument %s\nusage: com-host [KEY=VALUE ...] [PlayVod | RealPlay | PlayBack]\n",
                         arg.c_str());
            return 2;
        }
    }

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
    const std::string module = RegisteredModule();
    if (module.empty()) {
        std::fprintf(stderr, "com-host: the control's class is not registered; run: regsvr /path/to/libquillet.so\n");
        CoUninitialize();
        return 3;
    }
    std::printf("control module %s\n", module.c_str());

    // The host's window; the control becomes its child.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QuilletComHost";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, u"QuilletComHost", u"com-host", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                  nullptr, nullptr, nullptr, nullptr);
    Site site(window);
    Sink sink;

    IDispatch* control = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_QuilletCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&control));
    if (FAILED(hr)) {
        std::fprintf(stderr, "com-host: CoCreateInstance failed (0x%08X)\n", static_cast<unsigned>(hr));
        DestroyWindow(window);
        CoUninitialize();
        return 3;
    }
    IOleObject* object = nullptr;
    IConnectionPointContainer* points = nullptr;
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
    RECT position{0, 0, kWidth, kHeight};
    if (FAILED(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object))) ||
        FAILED(object->SetClientSite(&site)) ||
        FAILED(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, window, &position)) ||
        FAILED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points))) ||
        FAILED(points->FindConnectionPoint(DIID__IQuilletCtrlEvents, &point)) ||
        FAILED(point->Advise(&sink, &cookie))) {
        std::fprintf(stderr, "com-host: the control cannot be activated or connected\n");
        return 3;
    }

    for (const auto& parameter : parameters)
        Call(control, u"PushParameter", {Wide(parameter.first), Wide(parameter.second)});
    hr = Call(control, Wide(start).c_str());
    std::printf("%s %s\n", start.c_str(), hr == S_OK ? "S_OK" : "S_FALSE");
    std::fflush(stdout);

    // Serve the windows until the sink ends the loop or the time is up.
    SetTimer(window, 1, kTimeoutMs, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == window) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    KillTimer(window, 1);

    // Stop the run, then take the control down in the order a container does.
    Call(control, u"StopPlayVod");
    point->Unadvise(cookie);
    point->Release();
    points->Release();
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    object->Release();
    control->Release();
    DestroyWindow(window);
    CoUninitialize();
    std::printf(sink.played ? "played\n" : "no picture\n");
    return sink.played ? 0 : 1;
}
