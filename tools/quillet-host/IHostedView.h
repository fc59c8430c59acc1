#pragma once
// One control as a container hosts it: placed as a child window in a tile of
// the container's window, driven by method name with text arguments, its
// EventAction reported to the container's callback. The implementations
// differ only in how they reach the control (as a C++ object, or by class id
// through its dispatch interface).
//
// Threads: every call, and every callback, on the container's thread (the
// one that pumps the window messages).
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

// Receives each view's EventAction. view is the number the container gave
// the view (1 for the first); desc is UTF-8.
class HostedViewEventCallback {
public:
    virtual void OnEventAction(int view, long eventType, long eventValue, const std::string& desc) = 0;

protected:
    ~HostedViewEventCallback() = default;
};

class IHostedView {
public:
    virtual ~IHostedView() = default;

    // Creates the control's window as a child of parent covering rect (parent
    // client coordinates). 0, or -1 when the control cannot be made or placed.
    virtual int Place(HWND parent, const RECT& rect) = 0;
    // The control's own window; null before Place and after Close.
    virtual HWND Window() const = 0;
    // Whether the control has a method `method` taking `argCount` texts
    // (the COM view asks the control's type library): 0, or -1 with a
    // message in *error. Needs a placed view.
    virtual int Check(const std::string& method, size_t argCount, std::string* error) = 0;
    // Calls the control's method `method` with `args` (texts, converted to
    // the method's argument types). Its answer (S_OK or S_FALSE) with the
    // method's output (a number or a text; empty when it has none) in
    // *result, or a failure code (an unknown method, a wrong number of
    // arguments, a failed call) with a message in *error.
    virtual HRESULT Invoke(const std::string& method, const std::vector<std::string>& args, std::string* result,
                           std::string* error) = 0;
    // Destroys the control's window (ending any run) and releases the control.
    virtual void Close() = 0;
};

// Both hear their events on sink (not owned, outliving the view) as number
// `view`.
// The control made by its class id through the registry (the module must be
// registered), scripted through IDispatch by name; the calling thread must
// be in an apartment.
std::unique_ptr<IHostedView> CreateComHostedView(int view, HostedViewEventCallback* sink);
// The control's C++ class built in, the methods looked up in a table.
std::unique_ptr<IHostedView> CreateDirectHostedView(int view, HostedViewEventCallback* sink);
