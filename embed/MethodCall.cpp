#include "MethodCall.h"

#include <quillet/quillet_embed.h>

#include <atlbase.h>

#include "EmbedErrors.h"
#include "TextConversion.h"

namespace embed {

namespace {

// A VARIANT that clears itself.
struct Variant : VARIANT {
    Variant() { VariantInit(this); }
    ~Variant() { VariantClear(this); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

// The method's description in its type information, released with it.
class FuncDescription {
public:
    FuncDescription(ITypeInfo* info, DISPID dispid) : m_info(info) {
        TYPEATTR* attr = nullptr;
        if (FAILED(info->GetTypeAttr(&attr))) return;
        for (UINT i = 0; i < attr->cFuncs && !m_desc; ++i) {
            FUNCDESC* desc = nullptr;
            if (FAILED(info->GetFuncDesc(i, &desc))) continue;
            if (desc->memid == dispid && desc->invkind == INVOKE_FUNC)
                m_desc = desc;
            else
                info->ReleaseFuncDesc(desc);
        }
        info->ReleaseTypeAttr(attr);
    }
    ~FuncDescription() {
        if (m_desc) m_info->ReleaseFuncDesc(m_desc);
    }
    FuncDescription(const FuncDescription&) = delete;
    FuncDescription& operator=(const FuncDescription&) = delete;

    const FUNCDESC* Get() const { return m_desc; }

private:
    ITypeInfo* const m_info;
    FUNCDESC* m_desc = nullptr;
};

const char* TypeName(VARTYPE type) {
    switch (type) {
    case VT_I2: case VT_I4: case VT_INT: case VT_UI2: case VT_UI4: case VT_UINT: return "an integer";
    case VT_R4: case VT_R8: return "a number";
    case VT_BOOL: return "a boolean";
    default: return "of its type";
    }
}

MethodResult Failure(int code, const std::string& error) {
    MethodResult result;
    result.code = code;
    result.error = error;
    return result;
}

}  // namespace

MethodResult CallMethod(IDispatch* object, const std::string& method, const std::vector<std::string>& args) {
    std::u16string name = win32::Utf8ToUtf16(method);
    LPOLESTR names[] = {name.data()};
    DISPID dispid = DISPID_UNKNOWN;
    if (method.empty() || FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid)))
        return Failure(QUILLET_E_UNKNOWN_METHOD, "unknown method " + method);
    CComPtr<ITypeInfo> info;
    if (FAILED(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) || !info)
        return Failure(QUILLET_E_FAILED, "the control offers no type information");
    FuncDescription func(info, dispid);
    const FUNCDESC* desc = func.Get();
    if (!desc) return Failure(QUILLET_E_UNKNOWN_METHOD, "unknown method " + method);

    // The [in] parameters take the texts in order; a [retval] one is the out
    // value.
    std::vector<VARTYPE> inTypes;
    bool hasOutput = false;
    for (SHORT p = 0; p < desc->cParams; ++p) {
        const ELEMDESC& param = desc->lprgelemdescParam[p];
        if (param.paramdesc.wParamFlags & PARAMFLAG_FRETVAL)
            hasOutput = true;
        else
            inTypes.push_back(param.tdesc.vt);
    }
    if (args.size() != inTypes.size())
        return Failure(QUILLET_E_ARGUMENT_COUNT, "method " + method + " takes " + std::to_string(inTypes.size()) +
                                                     (inTypes.size() == 1 ? " argument" : " arguments") + ", got " +
                                                     std::to_string(args.size()));
    // Dispatch arguments go last first.
    std::vector<Variant> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        Variant text;
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(win32::Utf8ToUtf16(args[i]).c_str());
        if (FAILED(VariantChangeType(&values[args.size() - 1 - i], &text, 0, inTypes[i])))
            return Failure(QUILLET_E_ARGUMENT_TYPE, "argument " + std::to_string(i + 1) + " of " + method +
                                                        " must be " + TypeName(inTypes[i]) + ", got \"" + args[i] +
                                                        "\"");
    }
    DISPPARAMS params{values.empty() ? nullptr : values.data(), nullptr, static_cast<UINT>(values.size()), 0};
    Variant returned;
    EXCEPINFO exception{};
    UINT argError = 0;
    const HRESULT hr =
        object->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &returned, &exception, &argError);
    if (FAILED(hr)) return Failure(QUILLET_E_FAILED, method + " failed (" + HresultText(hr) + ")");
    MethodResult done;
    done.code = hr == S_FALSE ? QUILLET_FALSE : QUILLET_OK;
    Variant text;
    if (hasOutput && SUCCEEDED(VariantChangeType(&text, &returned, 0, VT_BSTR))) {
        done.hasOutput = true;
        if (text.bstrVal) done.output = win32::Utf16ToUtf8(text.bstrVal);
    }
    return done;
}

}  // namespace embed
