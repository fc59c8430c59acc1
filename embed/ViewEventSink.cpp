#include "ViewEventSink.h"

#include <string>

#include "TextConversion.h"

namespace embed {

HRESULT STDMETHODCALLTYPE ViewEventSink::Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                                EXCEPINFO*, UINT*) {
    if (dispid != 1) return DISP_E_MEMBERNOTFOUND;
    if (!params || params->cArgs != 3) return DISP_E_BADPARAMCOUNT;
    const VARIANT* args = params->rgvarg;  // last argument first
    if (args[2].vt != VT_I4 || args[1].vt != VT_I4 || args[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
    if (!m_callback) return S_OK;
    const std::string desc = args[0].bstrVal ? win32::Utf16ToUtf8(args[0].bstrVal) : std::string();
    ++m_depth;
    m_callback(m_user, args[2].lVal, args[1].lVal, desc.c_str());
    --m_depth;
    return S_OK;
}

}  // namespace embed
