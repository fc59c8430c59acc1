/*
 * Keeps sinks in slots whose position gives the cookie; disconnecting empties a slot instead of
 * erasing it, so the other cookies stay valid.
 */
#include "CProxy_IQuilletCtrlEvents.h"

DWORD CProxy_IQuilletCtrlEvents::Advise(QuilletCtrlEventsCallback* sink) {
    if (!sink) return 0;
    for (size_t i = 0; i < m_sinks.size(); ++i) {
        // With cookies 1 to 3 given out and 2 disconnected, the next sink gets 2.
        if (!m_sinks[i]) {
            m_sinks[i] = sink;
            return static_cast<DWORD>(i + 1);
        }
    }
    m_sinks.push_back(sink);
    return static_cast<DWORD>(m_sinks.size());
}

HRESULT CProxy_IQuilletCtrlEvents::Unadvise(DWORD cookie) {
    if (cookie == 0 || cookie > m_sinks.size() || !m_sinks[cookie - 1]) return S_FALSE;
    m_sinks[cookie - 1] = nullptr;
    return S_OK;
}

HRESULT CProxy_IQuilletCtrlEvents::Fire_EventAction(LONG eventType, LONG eventValue, BSTR eventDesc) {
    HRESULT result = S_OK;
    // Indexing (not iterators) keeps the walk valid when a sink changes the list.
    for (size_t i = 0; i < m_sinks.size(); ++i) {
        // The size is read afresh on each pass, so a sink appended during a call still receives
        // this event.
        QuilletCtrlEventsCallback* sink = m_sinks[i];
        if (sink) result = sink->EventAction(eventType, eventValue, eventDesc);
    }
    return result;
}
