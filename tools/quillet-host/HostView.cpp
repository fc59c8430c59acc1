/*
 * Hosts the control as an in-place COM object in one tile of a window and drives it by method
 * name. Create makes the control, gives it the Site, activates it and connects the Sink; Call then
 * turns a name and texts into an IDispatch call, and events gather in the Sink until TakeEvent
 * claims them. Call uses m_control unchecked, so Create must have made the control first. The
 * HostView owns the Site and Sink whatever their COM counts say, so Destroy has to part the
 * control from them before they go.
 */
#include "HostView.h"

#include <quillet/QuilletLib.h>

#include "Diagnostics.h"

namespace {

// Asks for the size first, then converts. With length -1 the text must end in a NUL, which the
// size then includes: u"ab" gives 3 bytes, cut back to 2 at the end. With a real length no NUL is
// counted and NULs inside the text are kept.
std::string Utf8(const char16_t* text, int length = -1) {
    if (!text) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    if (length < 0 && !out.empty()) out.pop_back();  // the NUL
    return out;
}

// The length is passed explicitly, so no terminator is counted and nothing has to be cut off. An
// empty text gives size 0 and an empty string.
std::u16string Utf16(const std::string& text) {
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(size), u'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

}  // namespace

// The client and in-place sites of the view's tile.
class HostView::Site final : public IOleClientSite, public IOleInPlaceSite {
public:
    Site(HWND window, const RECT& tile) : m_window(window), m_tile(tile) {}

    // Both bases derive from IUnknown, so the cast has to name one of them. IUnknown is answered
    // through IOleClientSite each time, since COM compares that pointer to tell whether two
    // interfaces belong to one object.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
            *object = static_cast<IOleClientSite*>(this);
        } else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow) {
            *object = static_cast<IOleInPlaceSite*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    // Reaching zero deletes nothing: the HostView's smart pointer owns the site, and the count is
    // only reported back.
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }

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

    // The container's window, which becomes the parent of the control's own.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        *window = m_window;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // There is no frame or document window to offer, so both are null. Position and clip are both
    // the tile, which keeps the control within it.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO) override {
        *frame = nullptr;
        *document = nullptr;
        *position = m_tile;
        *clip = m_tile;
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
    RECT m_tile;
    ULONG m_references = 0;
};

// The view's _IQuilletCtrlEvents sink: prints and keeps every EventAction.
class HostView::Sink final : public IDispatch {
public:
    explicit Sink(int view) : m_view(view) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID__IQuilletCtrlEvents) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    // As in Site, the last Release does not delete; the HostView owns the sink.
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        if (dispid != 1) return DISP_E_MEMBERNOTFOUND;
        if (!params || params->cArgs != 3) return DISP_E_BADPARAMCOUNT;
        // Arguments arrive last one first: description, value, type.
        VARIANT type, value, text;
        // All three are initialised before the first conversion, so that text can be cleared below
        // even if a conversion fails before reaching it.
        VariantInit(&type);
        VariantInit(&value);
        VariantInit(&text);
        // Converting instead of testing the type also accepts other variants that can become a
        // number, such as a VT_I2. The first failure skips the rest, and the event is then neither
        // printed nor kept.
        HRESULT hr = VariantChangeType(&type, &params->rgvarg[2], 0, VT_I4);
        if (SUCCEEDED(hr)) hr = VariantChangeType(&value, &params->rgvarg[1], 0, VT_I4);
        if (SUCCEEDED(hr)) hr = VariantChangeType(&text, &params->rgvarg[0], 0, VT_BSTR);
        if (SUCCEEDED(hr)) {
            // The BSTR's own length is used, so a NUL inside the description does not cut it; a
            // null BSTR has length 0 and prints as empty.
            LogInfo("EventAction ", m_view, " ", type.lVal, " ", value.lVal, " \"",
                    Utf8(text.bstrVal, static_cast<int>(SysStringLen(text.bstrVal))), "\"");
            events.push_back({type.lVal, false});
        }
        // Only text can own memory; type and value hold plain numbers.
        VariantClear(&text);
        return hr;
    }

    struct Event {
        LONG type;
        // Set by TakeEvent once a caller has claimed the event.
        bool taken;
    };
    // In order of arrival. Entries are marked, not removed, so the list grows for as long as the
    // view lives.
    std::vector<Event> events;

private:
    int m_view;
    ULONG m_references = 0;
};

// Makes only the two COM objects the control will be given; the control itself comes with Create.
HostView::HostView(int number, HWND parent, const RECT& tile)
    : m_number(number),
      m_parent(parent),
      m_tile(tile),
      m_site(std::make_unique<Site>(parent, tile)),
      m_sink(std::make_unique<Sink>(number)) {}

// Destroy runs before the members go, so the control lets go of the site and sink while both still
// exist.
HostView::~HostView() { Destroy(); }

HRESULT HostView::Create() {
    HRESULT hr = CoCreateInstance(CLSID_QuilletCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&m_control));
    // With no control made, Destroy has nothing to undo.
    if (FAILED(hr)) return hr;
    CComPtr<IOleObject> object;
    hr = m_control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object));
    // The site has to be set before activation, during which the control asks it for the window
    // and the rectangle. From here on each step runs only if those before it succeeded, and the
    // first failing HRESULT is returned.
    if (SUCCEEDED(hr)) hr = object->SetClientSite(m_site.get());
    if (SUCCEEDED(hr)) hr = object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_site.get(), 0, m_parent, &m_tile);
    CComPtr<IConnectionPointContainer> container;
    if (SUCCEEDED(hr))
        hr = m_control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    CComPtr<IConnectionPoint> point;
    if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(DIID__IQuilletCtrlEvents, &point);
    // Connected last, so events fired during activation do not reach the sink. If this or an
    // earlier step fails, m_control stays set and Destroy cleans up.
    if (SUCCEEDED(hr)) hr = point->Advise(m_sink.get(), &m_cookie);
    return hr;
}

void HostView::Destroy() {
    if (!m_control) return;
    CComPtr<IConnectionPointContainer> container;
    CComPtr<IConnectionPoint> point;
    // The event connection is cut first, so that nothing raised while closing reaches the sink. A
    // zero cookie skips this.
    if (SUCCEEDED(m_control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
        SUCCEEDED(container->FindConnectionPoint(DIID__IQuilletCtrlEvents, &point)) && m_cookie)
        point->Unadvise(m_cookie);
    CComPtr<IOleObject> object;
    if (SUCCEEDED(m_control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)))) {
        object->Close(OLECLOSE_NOSAVE);
        // Makes the control drop its pointer to the site, which the HostView is about to delete
        // when this runs from the destructor.
        object->SetClientSite(nullptr);
    }
    // Leaves m_control null, so a second Destroy returns at once. The local pointers above still
    // hold references until the function ends.
    m_control.Release();
}

HRESULT HostView::Call(const std::string& method, const std::vector<std::string>& args, std::string& result) {
    result.clear();
    std::u16string name = Utf16(method);
    LPOLESTR names[] = {name.data()};
    DISPID dispid = DISPID_UNKNOWN;
    HRESULT hr = m_control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
    // Nothing has been allocated for the arguments yet, so an unknown name can return directly.
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        // With two arguments, args[0] goes to values[1] and args[1] to values[0].
        VARIANT& value = values[args.size() - 1 - i];  // last argument first
        VariantInit(&value);
        std::u16string text = Utf16(args[i]);
        value.vt = VT_BSTR;
        // The explicit length keeps NULs inside the text and gives an empty text an empty BSTR,
        // not a null one.
        value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    DISPPARAMS params{values.empty() ? nullptr : values.data(), nullptr, static_cast<UINT>(values.size()), 0};
    VARIANT returned;
    VariantInit(&returned);
    EXCEPINFO exception{};
    UINT argError = 0;
    hr = m_control->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &returned, &exception,
                           &argError);
    // The caller keeps ownership of the arguments in an IDispatch call, so they are freed whether
    // or not it succeeded.
    for (VARIANT& value : values)
        VariantClear(&value);
    VARIANT text;
    VariantInit(&text);
    // A method without a return value leaves VT_EMPTY and an empty result. Others are converted to
    // text, so a VT_I4 of 640 becomes "640". A failed conversion also leaves the result empty and
    // does not change the returned HRESULT.
    if (returned.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&text, &returned, 0, VT_BSTR)))
        result = Utf8(text.bstrVal, static_cast<int>(SysStringLen(text.bstrVal)));
    VariantClear(&text);
    VariantClear(&returned);
    return hr;
}

// Claims the oldest unclaimed event of this type, whatever its value. Two events of type 3 satisfy
// two calls, and a third call returns false until another arrives. It looks only at events already
// received and does not wait.
bool HostView::TakeEvent(LONG type) {
    for (Sink::Event& event : m_sink->events) {
        if (event.type == type && !event.taken) {
            event.taken = true;
            return true;
        }
    }
    return false;
}
