#pragma once
// The control's one event, EventAction, and the proxy that fires it to every
// connected sink in connection order. Sinks are called synchronously on the
// control's thread; a sink may connect or disconnect sinks (itself included)
// while it is being called.
#include <vector>

#include <windows.h>

// A receiver of EventAction (the COM connection point adapts the host's
// dispatch sinks to it). eventDesc belongs to the caller for the call only.
class QuilletCtrlEventsCallback {
public:
    virtual HRESULT EventAction(LONG eventType, LONG eventValue, BSTR eventDesc) = 0;

protected:
    ~QuilletCtrlEventsCallback() = default;
};

class CProxy_IQuilletCtrlEvents {
public:
    virtual ~CProxy_IQuilletCtrlEvents() = default;

    // Connects a sink; its cookie (greater than 0), or 0 for a null sink.
    DWORD Advise(QuilletCtrlEventsCallback* sink);
    // Disconnects the sink of that cookie. S_OK, or S_FALSE for an unknown cookie.
    HRESULT Unadvise(DWORD cookie);

    // Calls every connected sink in turn, skipping empty entries; a failing
    // sink does not stop the others. The result of the last call, S_OK when
    // nothing is connected.
    HRESULT Fire_EventAction(LONG eventType, LONG eventValue, BSTR eventDesc);

private:
    // Index + 1 is the cookie; a disconnected sink leaves an empty entry that
    // a later Advise reuses.
    std::vector<QuilletCtrlEventsCallback*> m_sinks;
};
