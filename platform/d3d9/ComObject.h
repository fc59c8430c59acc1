#pragma once
// Reference counting shared by every object of this layer. An object starts
// with one reference (the creator's) and deletes itself when the last one is
// released; the count is atomic, so references may be dropped on any thread.
#include <atomic>
#include <initializer_list>

#include "D3d9Hooks.h"

namespace d3d9 {

inline constexpr IID kIidUnknown = {0, 0, 0, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};

template <class Interface>
class ComObject : public Interface {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }

    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() { D3d9Hooks::Get().ObjectCreated(); }
    virtual ~ComObject() { D3d9Hooks::Get().ObjectFreed(); }

    // Answers the interface when riid is IUnknown or one of `iids`.
    HRESULT Answer(REFIID riid, void** object, std::initializer_list<IID> iids) {
        if (!object) return E_POINTER;
        *object = nullptr;
        bool known = riid == kIidUnknown;
        for (const IID& iid : iids)
            known = known || riid == iid;
        if (!known) return E_NOINTERFACE;
        AddRef();
        *object = static_cast<Interface*>(this);
        return S_OK;
    }

private:
    std::atomic<ULONG> m_references{1};
};

}  // namespace d3d9
