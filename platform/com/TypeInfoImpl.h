#pragma once
// ITypeInfo over one type of a parsed library: attributes, functions,
// names, documentation, and Invoke through the instance's function table
// for dual and plain interfaces. Holds a reference to its library.
// Reference counted (atomic); any thread.
#include <atomic>

#include "TypeLibImpl.h"

namespace com {

class TypeInfoImpl : public ITypeInfo {
public:
    // A type information with one reference, the caller's.
    TypeInfoImpl(TypeLibImpl* lib, UINT index);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** attr) override;
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** comp) override;
    HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** desc) override;
    HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** desc) override;
    HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) override;
    // index -1 on a dual dispatch type: its interface side, which is this
    // same type information.
    HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override;
    HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* flags) override;
    // names[0] is a member (DISP_E_UNKNOWNNAME when unknown), the others
    // its parameters, whose ids are their positions.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* memids) override;
    // Positional arguments only (DISP_E_NONAMEDARGS otherwise), converted to
    // the parameter types; the [retval] parameter goes to result. A failure
    // HRESULT of the member becomes DISP_E_EXCEPTION with its code in the
    // exception information; a success code is returned as it is.
    HRESULT STDMETHODCALLTYPE Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argError) override;
    HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* name, BSTR* docString, DWORD* helpContext,
                                               BSTR* helpFile) override;
    HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID memid, INVOKEKIND kind, BSTR* dllName, BSTR* name,
                                          WORD* ordinal) override;
    HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID memid, INVOKEKIND kind, void** address) override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE GetMops(MEMBERID memid, BSTR* mops) override;
    HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** lib, UINT* index) override;
    void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attr) override;
    void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* desc) override;
    void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* desc) override;

private:
    virtual ~TypeInfoImpl();
    const TypeData& Type() const;
    const FuncData* FindFunc(MEMBERID memid) const;

    TypeLibImpl* m_lib;  // one reference held
    UINT m_index;
    std::atomic<ULONG> m_references{1};
};

}  // namespace com
