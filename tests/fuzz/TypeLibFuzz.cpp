// Feeds arbitrary bytes to the type-library loader as if they were a
// module's TYPELIB resource, then walks what it accepted through ITypeLib
// and ITypeInfo: attributes, functions, names and documentation.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "TypeLibData.h"
#include "TypeLibImpl.h"

namespace {

void WalkType(ITypeInfo* info) {
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) return;
    for (UINT f = 0; f < attr->cFuncs; ++f) {
        FUNCDESC* func = nullptr;
        if (FAILED(info->GetFuncDesc(f, &func))) continue;
        BSTR names[8] = {};
        UINT count = 0;
        info->GetNames(func->memid, names, 8, &count);
        for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
        BSTR name = nullptr, doc = nullptr;
        info->GetDocumentation(func->memid, &name, &doc, nullptr, nullptr);
        SysFreeString(name);
        SysFreeString(doc);
        info->ReleaseFuncDesc(func);
    }
    for (UINT i = 0; i < attr->cImplTypes; ++i) {
        HREFTYPE ref = 0;
        ITypeInfo* base = nullptr;
        if (SUCCEEDED(info->GetRefTypeOfImplType(i, &ref)) && SUCCEEDED(info->GetRefTypeInfo(ref, &base)))
            base->Release();
    }
    info->ReleaseTypeAttr(attr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto lib = std::make_shared<com::LibData>();
    if (!com::ParseTypeLib(data, size, *lib)) return 0;
    ITypeLib* typeLib = new com::TypeLibImpl(lib);
    TLIBATTR* attr = nullptr;
    if (SUCCEEDED(typeLib->GetLibAttr(&attr))) typeLib->ReleaseTLibAttr(attr);
    for (UINT i = 0; i < typeLib->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        if (FAILED(typeLib->GetTypeInfo(i, &info))) continue;
        WalkType(info);
        info->Release();
        BSTR name = nullptr;
        typeLib->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr);
        SysFreeString(name);
    }
    typeLib->Release();
    return 0;
}
