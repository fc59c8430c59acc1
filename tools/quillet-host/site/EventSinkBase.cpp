/*
 * Answers queries for this sink with one IDispatch pointer, which also serves the events'
 * interface because a dispinterface is called through Invoke.
 */
#include "EventSinkBase.h"

#include <quillet/QuilletLib.h>

HRESULT STDMETHODCALLTYPE EventSinkBase::QueryInterface(REFIID riid, void** object) {
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID__IQuilletCtrlEvents) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IDispatch*>(this);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EventSinkBase::GetTypeInfoCount(UINT* count) {
    *count = 0;
    return S_OK;
}
