#pragma once
// The connection point for _IQuilletCtrlEvents and the firing of its one
// event, EventAction, to the connected dispatch sinks.
#include <atlcom.h>

#include <quillet/QuilletLib.h>

template <class T>
class QuilletCtrlEventsPoint : public IConnectionPointImpl<T, &DIID__IQuilletCtrlEvents> {
public:
    // Calls each connected sink in connection order, skipping empty
    // entries: a reference is held for the call, the arguments are built
    // last one first (a copy of eventDesc as a BSTR, eventValue and
    // eventType as VT_I4) and Invoke is called with dispid 1, IID_NULL,
    // LOCALE_USER_DEFAULT and DISPATCH_METHOD. A failing sink does not stop
    // the others. Returns the last Invoke's result (S_OK when none ran).
    // Sinks are called synchronously on the control's thread; one may
    // connect or disconnect sinks while it is called.
    HRESULT Fire_EventAction(LONG eventType, LONG eventValue, BSTR eventDesc) {
        HRESULT result = S_OK;
        for (int i = 0; i < this->m_vec.GetSize(); ++i) {
            IUnknown* entry = this->m_vec.GetAt(i);
            if (!entry) continue;
            auto* sink = static_cast<IDispatch*>(entry);
            sink->AddRef();
            VARIANTARG args[3];
            for (VARIANTARG& arg : args)
                VariantInit(&arg);
            args[0].vt = VT_BSTR;
            args[0].bstrVal = SysAllocStringLen(eventDesc, SysStringLen(eventDesc));
            args[1].vt = VT_I4;
            args[1].lVal = eventValue;
            args[2].vt = VT_I4;
            args[2].lVal = eventType;
            DISPPARAMS params{args, nullptr, 3, 0};
            VARIANT returned;
            VariantInit(&returned);
            result =
                sink->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &returned, nullptr, nullptr);
            VariantClear(&returned);
            for (VARIANTARG& arg : args)
                VariantClear(&arg);
            sink->Release();
        }
        return result;
    }
};
