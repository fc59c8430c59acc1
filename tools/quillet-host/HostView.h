#pragma once
// One view of the host: a control created by its class id through the
// registry, activated in place in a tile of the host window, scripted by
// method name through IDispatch, with an event sink that prints every
// EventAction as `EventAction <view> <type> <value> "<desc>"`.
//
// Threads: everything on the host's apartment thread. The view owns its
// site and sink (which count references but are not deleted by them) and
// releases the control before they go.
#include <memory>
#include <string>
#include <vector>

#include <atlbase.h>

class HostView {
public:
    HostView(int number, HWND parent, const RECT& tile);
    ~HostView();
    HostView(const HostView&) = delete;
    HostView& operator=(const HostView&) = delete;

    // Creates and activates the control; the failure otherwise.
    HRESULT Create();
    // Calls the method with text arguments; `result` gets its [retval] as
    // text (empty when it has none).
    HRESULT Call(const std::string& method, const std::vector<std::string>& args, std::string& result);
    // Takes the first event of that type not taken yet.
    bool TakeEvent(LONG type);

private:
    class Site;
    class Sink;
    void Destroy();

    int m_number;
    HWND m_parent;
    RECT m_tile;
    std::unique_ptr<Site> m_site;  // outlives the control
    std::unique_ptr<Sink> m_sink;  // outlives the control
    CComPtr<IDispatch> m_control;
    DWORD m_cookie = 0;
};
