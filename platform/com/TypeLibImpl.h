#pragma once
// ITypeLib over a parsed type library. Reference counted (atomic); each
// type information it hands out holds a reference to it. Any thread.
#include <atomic>
#include <memory>

#include "TypeLibData.h"

namespace com {

class TypeLibImpl : public ITypeLib {
public:
    // A library with one reference, the caller's.
    explicit TypeLibImpl(std::shared_ptr<const LibData> data);

    const LibData& Data() const { return *m_data; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    UINT STDMETHODCALLTYPE GetTypeInfoCount() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* kind) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** attr) override;
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** comp) override;
    HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* name, BSTR* docString, DWORD* helpContext,
                                               BSTR* helpFile) override;
    HRESULT STDMETHODCALLTYPE IsName(LPOLESTR name, ULONG hash, BOOL* found) override;
    HRESULT STDMETHODCALLTYPE FindName(LPOLESTR name, ULONG hash, ITypeInfo** infos, MEMBERID* memids,
                                       USHORT* found) override;
    void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* attr) override;

private:
    virtual ~TypeLibImpl() = default;

    std::shared_ptr<const LibData> m_data;
    std::atomic<ULONG> m_references{1};
};

// Fills the documentation outputs (each may be null) from a name and help text.
HRESULT DeliverDocumentation(const std::string& name, const std::string& help, UINT codePage, BSTR* nameOut,
                             BSTR* docOut, DWORD* contextOut, BSTR* fileOut);
// Case-insensitive comparison of a wide name with a library name.
bool SameName(LPCOLESTR wide, const std::string& name);

}  // namespace com
