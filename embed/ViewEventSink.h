#pragma once
// The view's sink of the control's events: EventAction (dispid 1) passed on
// to the host's callback with its description as UTF-8.
//
// Threads: the host's thread (the control fires synchronously on it).
#include <quillet/quillet_embed.h>

#include "EventSinkBase.h"

namespace embed {

class ViewEventSink : public EventSinkBase {
public:
    void SetCallback(quillet_event_cb callback, void* user) {
        m_callback = callback;
        m_user = user;
    }
    bool InCallback() const { return m_depth > 0; }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

private:
    quillet_event_cb m_callback = nullptr;
    void* m_user = nullptr;
    int m_depth = 0;  // callbacks running now (a callback may call the view again)
};

}  // namespace embed
