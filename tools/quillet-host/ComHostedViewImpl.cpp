// IHostedView over the control as a COM server: created by its class id
// through the registry (CoCreateInstance), given a client and in-place site
// and activated in place in its tile of the container's window, its events
// taken through the connection point by a dispatch sink, and every method
// called by name through IDispatch (GetIDsOfNames, then Invoke), so each call
// goes through the control's type library.
//
// Threads: the container's thread, which the wall made an apartment.
//
// Ownership: the view holds the control's one reference; the site and the
// sink are members of the view, counted but never deleted by their last
// Release, and the view releases the control before they go.
#include <atlbase.h>
#include <QuilletRegistry.h>
#include <quillet/QuilletLib.h>

#include <cstdio>

#include "ContainerSiteImpl.h"
#include "Diagnostics.h"
#include "EventSinkBase.h"
#include "IHostedView.h"
#include "TextConversion.h"

namespace {

// The dispatch sink of _IQuilletCtrlEvents: EventAction (dispid 1) with its
// three arguments, passed on to the container's callback.
class EventSink : public EventSinkBase {
public:
    EventSink(int view, HostedViewEventCallback* callback) : m_view(view), m_callback(callback) {}

    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        if (dispid != 1) return DISP_E_MEMBERNOTFOUND;
        if (!params || params->cArgs != 3) return DISP_E_BADPARAMCOUNT;
        const VARIANT* args = params->rgvarg;  // last argument first
        if (args[2].vt != VT_I4 || args[1].vt != VT_I4 || args[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
        m_callback->OnEventAction(m_view, args[2].lVal, args[1].lVal,
                                  args[0].bstrVal ? win32::Utf16ToUtf8(args[0].bstrVal) : std::string());
        return S_OK;
    }

private:
    const int m_view;
    HostedViewEventCallback* const m_callback;
};

// A VARIANT that clears itself.
struct Variant : VARIANT {
    Variant() { VariantInit(this); }
    ~Variant() { VariantClear(this); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

std::string HresultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
    return text;
}

class ComHostedViewImpl : public IHostedView {
public:
    ComHostedViewImpl(int view, HostedViewEventCallback* callback) : m_view(view), m_sink(view, callback) {}
    ~ComHostedViewImpl() override { Close(); }

    int Place(HWND parent, const RECT& rect) override {
        if (m_ctrl) return -1;
        HRESULT hr = CoCreateInstance(CLSID_QuilletCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                      reinterpret_cast<void**>(&m_ctrl));
        if (FAILED(hr)) {
            LogError("quillet-host: cannot make the control of view ", m_view, " (", HresultText(hr),
                     "): is the module registered? The host looks in ", QuilletRegistry::Describe(),
                     "; register it for every user with: sudo regsvr /path/to/libquillet.so, or for yourself "
                     "with: regsvr /n /i:user /path/to/libquillet.so");
            return -1;
        }
        if (FAILED(m_site.ActivateControl(m_ctrl, parent, rect))) {
            LogError("quillet-host: the control cannot be activated in place");
            Close();
            return -1;
        }
        CComPtr<IConnectionPointContainer> container;
        if (FAILED(m_ctrl->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
            FAILED(container->FindConnectionPoint(DIID__IQuilletCtrlEvents, &m_point)) ||
            FAILED(m_point->Advise(&m_sink, &m_cookie))) {
            LogError("quillet-host: cannot connect to the control's events");
            Close();
            return -1;
        }
        CComPtr<IOleInPlaceObject> inPlace;
        if (SUCCEEDED(m_ctrl->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))))
            inPlace->GetWindow(&m_window);
        return 0;
    }

    HWND Window() const override { return m_window; }

    int Check(const std::string& method, size_t argCount, std::string* error) override {
        ITypeInfo* info = nullptr;
        if (!m_ctrl || FAILED(m_ctrl->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) || !info) {
            *error = "the control offers no type information";
            return -1;
        }
        const std::u16string name = win32::Utf8ToUtf16(method);
        LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
        MEMBERID memid = DISPID_UNKNOWN;
        int texts = -1;  // the method's arguments, its output not counted
        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(info->GetIDsOfNames(names, 1, &memid)) && SUCCEEDED(info->GetTypeAttr(&attr))) {
            for (UINT i = 0; i < attr->cFuncs && texts < 0; ++i) {
                FUNCDESC* desc = nullptr;
                if (FAILED(info->GetFuncDesc(i, &desc))) continue;
                if (desc->memid == memid) {
                    texts = 0;
                    for (SHORT p = 0; p < desc->cParams; ++p)
                        texts += (desc->lprgelemdescParam[p].paramdesc.wParamFlags & PARAMFLAG_FRETVAL) == 0;
                }
                info->ReleaseFuncDesc(desc);
            }
            info->ReleaseTypeAttr(attr);
        }
        info->Release();
        if (texts < 0) {
            *error = "unknown method " + method;
            return -1;
        }
        if (static_cast<size_t>(texts) != argCount) {
            *error = method + " does not take " + std::to_string(argCount) + " argument(s)";
            return -1;
        }
        return 0;
    }

    HRESULT Invoke(const std::string& method, const std::vector<std::string>& args, std::string* result,
                   std::string* error) override {
        result->clear();
        if (!m_ctrl) {
            *error = "the view has no control";
            return E_FAIL;
        }
        const std::u16string name = win32::Utf8ToUtf16(method);
        LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
        DISPID dispid = DISPID_UNKNOWN;
        const HRESULT found = m_ctrl->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
        if (FAILED(found)) {
            *error = "unknown method " + method;
            return found;
        }
        // Positional arguments go last first.
        std::vector<Variant> texts(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            Variant& v = texts[args.size() - 1 - i];
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(win32::Utf8ToUtf16(args[i]).c_str());
        }
        DISPPARAMS params{texts.empty() ? nullptr : texts.data(), nullptr, static_cast<UINT>(texts.size()), 0};
        Variant output;
        EXCEPINFO exception{};
        UINT argError = 0;
        const HRESULT hr = m_ctrl->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &output,
                                          &exception, &argError);
        if (FAILED(hr)) {
            *error =
                method + (hr == DISP_E_BADPARAMCOUNT ? " does not take " + std::to_string(args.size()) + " argument(s)"
                                                     : " failed (" + HresultText(hr) + ")");
            return hr;
        }
        if (output.vt == VT_I4)
            *result = std::to_string(output.lVal);
        else if (output.vt == VT_BSTR && output.bstrVal)
            *result = win32::Utf16ToUtf8(output.bstrVal);
        return hr;
    }

    void Close() override {
        if (!m_ctrl) return;
        if (m_point) {
            if (m_cookie) m_point->Unadvise(m_cookie);
            m_point.Release();
        }
        m_cookie = 0;
        ContainerSiteImpl::CloseControl(m_ctrl);
        m_ctrl.Release();
        m_window = nullptr;
    }

private:
    const int m_view;
    ContainerSiteImpl m_site;
    EventSink m_sink;
    CComPtr<IDispatch> m_ctrl;  // the control; released before the site and the sink
    CComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
    HWND m_window = nullptr;
};

}  // namespace

std::unique_ptr<IHostedView> CreateComHostedView(int view, HostedViewEventCallback* sink) {
    return std::make_unique<ComHostedViewImpl>(view, sink);
}
