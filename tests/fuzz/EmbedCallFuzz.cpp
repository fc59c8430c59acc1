// The C embedding API's method calls (quillet_view_call's CallMethod) with
// arbitrary method names, argument counts and UTF-8 texts, through the
// control's own type library, on an object whose every slot succeeds.
// Input bytes: a method pick (a name of the library, or the text that
// follows), an argument count, then the arguments separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MethodCall.h"
#include "oaidl.h"
#include "objbase.h"

extern "C" unsigned long long QuilletFuzzSlot(void);

namespace {

const char* const kMethods[] = {"PushParameter", "RealPlay",   "StopRealPlay", "PlayBack",     "StopPlayBack",
                                "PlayVod",       "StopPlayVod", "VideoWidth",  "VideoHeight",  "DrawRect1",
                                "DrawRect",      "DrawPolygon", "StopDraw",    "ClearShape",   "PushMultiShape",
                                "GetVersion"};

// An IDispatch over the control's interface type information, calling into
// a table of succeeding slots. Lives for the process.
class FuzzDispatch : public IDispatch {
public:
    explicit FuzzDispatch(ITypeInfo* info) : m_info(info) {
        for (void*& slot : m_table)
            slot = reinterpret_cast<void*>(&QuilletFuzzSlot);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        m_info->AddRef();
        *info = m_info;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return m_info->GetIDsOfNames(names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argError) override {
        return m_info->Invoke(&m_object, id, flags, params, result, exception, argError);
    }

private:
    ITypeInfo* m_info;
    void* m_table[128];
    struct {
        void** table;
    } m_object{m_table};
};

// The library's type that knows the control's methods by name.
ITypeInfo* ControlInterface() {
    ITypeLib* lib = nullptr;
    if (FAILED(LoadTypeLibEx(QUILLET_TLB_PATH, REGKIND_NONE, &lib))) __builtin_trap();
    std::u16string name = u"PushParameter";
    LPOLESTR names[] = {name.data()};
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        MEMBERID id = 0;
        if (FAILED(lib->GetTypeInfo(i, &info))) continue;
        if (SUCCEEDED(info->GetIDsOfNames(names, 1, &id))) return info;
        info->Release();
    }
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzDispatch& object = *new FuzzDispatch(ControlInterface());
    if (size < 2) return 0;
    const size_t pick = data[0];
    const size_t argc = data[1] % 5;
    std::vector<std::string> texts(1);
    for (size_t i = 2; i < size; ++i) {
        if (data[i] == 0)
            texts.emplace_back();
        else
            texts.back() += static_cast<char>(data[i]);
    }
    const size_t known = sizeof(kMethods) / sizeof(kMethods[0]);
    std::string method = pick < known ? kMethods[pick] : texts.front();
    std::vector<std::string> args(texts.begin() + (pick < known ? 0 : 1), texts.end());
    args.resize(argc);
    const embed::MethodResult result = embed::CallMethod(&object, method, args);
    // A failure always says what went wrong.
    if (result.code < 0 && result.error.empty()) __builtin_trap();
    return 0;
}
