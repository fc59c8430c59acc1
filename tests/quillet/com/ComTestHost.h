#pragma once
// A small test container for the control as a COM server: a registry root
// of its own, registration from a child process (so the test process
// loads the module only through the registry), a host window with a site
// for in-place activation, an event sink, and dispatch calls by name.
//
// The test-side COM objects live on the test's stack: they count
// references but never delete themselves, and must outlive the control.
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <atlbase.h>
#include <quillet/QuilletLib.h>

#include "ContainerSiteImpl.h"
#include "EventSinkBase.h"
#include "HeadlessDesktop.h"
#include "TestSupport.h"

namespace comtest {

inline std::string ModulePath() { return QUILLET_BINARY_DIR "/lib/libquillet.so"; }

// QUILLET_REGISTRY_ROOT points at a fresh folder while the object lives.
class RegistryRoot {
public:
    RegistryRoot() { setenv("QUILLET_REGISTRY_ROOT", m_dir.Path().c_str(), 1); }
    ~RegistryRoot() { unsetenv("QUILLET_REGISTRY_ROOT"); }
    const std::string& Path() const { return m_dir.Path(); }

private:
    testsupport::TempDir m_dir;
};

// Runs regsvr with the arguments (the module's path last); its exit status.
inline int RunRegsvr(std::vector<std::string> args) {
    args.insert(args.begin(), QUILLET_BINARY_DIR "/bin/regsvr");
    testsupport::ChildProcess child(args);
    return child.Wait();
}

// True while the module is loaded in this process.
inline bool ModuleLoaded() {
    void* handle = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// A registry value as text; empty when missing.
inline std::u16string ReadText(HKEY root, const std::u16string& path, const char16_t* name = nullptr) {
    char16_t buffer[1024] = {};
    DWORD size = sizeof(buffer) - sizeof(char16_t);
    DWORD type = 0;
    if (RegGetValueW(root, path.c_str(), name, 0, &type, buffer, &size) != ERROR_SUCCESS) return u"";
    return buffer;
}

inline bool KeyExists(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

inline DWORD SubkeyCount(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD count = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return count;
}

inline std::u16string GuidText(REFGUID guid) { return AtlGuidText(guid); }

inline std::u16string ClassKey() { return u"CLSID\\" + GuidText(CLSID_QuilletCtrl); }

// Reference counting for objects that are not deleted by their last Release.
class Counted {
public:
    ULONG Add() { return ++m_references; }
    ULONG Drop() { return --m_references; }
    ULONG References() const { return m_references; }

private:
    ULONG m_references = 0;
};

// One EventAction as a sink received it.
struct ReceivedEvent {
    LONG type;
    LONG value;
    std::u16string text;
    bool operator==(const ReceivedEvent& other) const {
        return type == other.type && value == other.value && text == other.text;
    }
};

// A dispatch sink of _IQuilletCtrlEvents that records each EventAction
// (and its name in a shared call log) and answers with `result`.
class EventSink : public EventSinkBase {
public:
    EventSink(std::string name = "sink", std::vector<std::string>* log = nullptr)
        : m_name(std::move(name)), m_log(log) {}

    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT*) override {
        EXPECT_EQ(1, dispid);
        EXPECT_EQ(IID_NULL, riid);
        EXPECT_EQ(LOCALE_USER_DEFAULT, lcid);
        EXPECT_EQ(DISPATCH_METHOD, flags);
        EXPECT_NE(nullptr, result);
        if (!params || params->cArgs != 3 || params->cNamedArgs != 0) {
            ADD_FAILURE() << "EventAction takes three positional arguments";
            return DISP_E_BADPARAMCOUNT;
        }
        const VARIANT* args = params->rgvarg;  // last argument first
        EXPECT_EQ(VT_I4, args[2].vt);
        EXPECT_EQ(VT_I4, args[1].vt);
        EXPECT_EQ(VT_BSTR, args[0].vt);
        events.push_back({args[2].lVal, args[1].lVal, args[0].bstrVal ? args[0].bstrVal : u""});
        if (m_log) m_log->push_back(m_name);
        return answer;
    }

    bool Received(const ReceivedEvent& wanted) const {
        for (const ReceivedEvent& e : events)
            if (e == wanted) return true;
        return false;
    }

    std::vector<ReceivedEvent> events;
    HRESULT answer = S_OK;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// A visible host window with the client and in-place sites of one control
// inside it.
class HostSite : public ContainerSiteImpl {
public:
    HostSite(int width, int height) {
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"QuilletComTestHost";
            return RegisterClassExW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        m_window = CreateWindowExW(0, u"QuilletComTestHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                   nullptr, nullptr, nullptr, nullptr);
        SetPlace(m_window, {0, 0, width, height});
        HeadlessDesktop::PumpMessages();
    }
    ~HostSite() {
        DestroyWindow(m_window);
        HeadlessDesktop::PumpMessages();
    }

    HWND Window() const { return m_window; }

private:
    HWND m_window = nullptr;
};

// A variant that clears itself.
struct Variant : VARIANT {
    Variant() { VariantInit(this); }
    explicit Variant(const char16_t* text) : Variant() {
        vt = VT_BSTR;
        bstrVal = SysAllocString(text);
    }
    explicit Variant(LONG number) : Variant() {
        vt = VT_I4;
        lVal = number;
    }
    ~Variant() { VariantClear(this); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

// The member's dispid, or DISPID_UNKNOWN.
inline DISPID DispidOf(IDispatch* object, const char16_t* name) {
    DISPID dispid = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
    return dispid;
}

// Calls the member by name with arguments given first to last.
inline HRESULT CallByName(IDispatch* object, const char16_t* name, std::vector<VARIANT*> args = {},
                          VARIANT* result = nullptr) {
    DISPID dispid = DispidOf(object, name);
    if (dispid == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        reversed.push_back(**it);
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO exception{};
    UINT argError = 0;
    return object->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, &exception,
                          &argError);
}

// An apartment for the calling thread while the object lives.
class Apartment {
public:
    Apartment() { EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    ~Apartment() { CoUninitialize(); }
};

}  // namespace comtest
