/*
 * Answers the queries of ITypeLib from parsed data that stays constant for the life of the object;
 * only the reference count changes. Type informations are made in GetTypeInfo, which the searches
 * by GUID and by name also use. Whatever is handed out belongs to the caller: interfaces are
 * released, strings are freed, and library attributes go back through ReleaseTLibAttr.
 */
#include "TypeLibImpl.h"

#include "TypeInfoImpl.h"

namespace com {

// Shared by the library and its types. An empty help text gives a null string, whereas the name is
// passed on even when empty.
HRESULT DeliverDocumentation(const std::string& name, const std::string& help, UINT codePage, BSTR* nameOut,
                             BSTR* docOut, DWORD* contextOut, BSTR* fileOut) {
    if (nameOut) *nameOut = DecodeBstr(name, codePage);
    if (docOut) *docOut = help.empty() ? nullptr : DecodeBstr(help, codePage);
    if (contextOut) *contextOut = 0;
    if (fileOut) *fileOut = nullptr;
    return S_OK;
}

// Folds only A to Z; other characters must be equal in value. A null name matches nothing.
bool SameName(LPCOLESTR wide, const std::string& name) {
    if (!wide) return false;
    size_t i = 0;
    for (; wide[i] && i < name.size(); ++i) {
        char16_t a = wide[i];
        // Through unsigned char, as a plain char of 0xE9 could be sign-extended to 0xFFE9.
        char16_t b = static_cast<unsigned char>(name[i]);
        if (a >= u'A' && a <= u'Z') a = a - u'A' + u'a';
        if (b >= u'A' && b <= u'Z') b = b - u'A' + u'a';
        if (a != b) return false;
    }
    // Both must end together: "Item" against "Items" leaves the loop without a difference but
    // fails here.
    return wide[i] == 0 && i == name.size();
}

TypeLibImpl::TypeLibImpl(std::shared_ptr<const LibData> data) : m_data(std::move(data)) {}

HRESULT TypeLibImpl::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_ITypeLib) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<ITypeLib*>(this);
    return S_OK;
}

ULONG TypeLibImpl::AddRef() { return ++m_references; }

ULONG TypeLibImpl::Release() {
    // The count is kept in a local because the object may be gone by the return. The atomic
    // decrement lets exactly one thread see 0.
    ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
}

UINT TypeLibImpl::GetTypeInfoCount() { return static_cast<UINT>(m_data->types.size()); }

// Makes a new object on each call, so asking twice for one index gives two different pointers.
HRESULT TypeLibImpl::GetTypeInfo(UINT index, ITypeInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (index >= m_data->types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *info = new TypeInfoImpl(this, index);
    return S_OK;
}

HRESULT TypeLibImpl::GetTypeInfoType(UINT index, TYPEKIND* kind) {
    if (!kind) return E_INVALIDARG;
    if (index >= m_data->types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *kind = m_data->types[index].kind;
    return S_OK;
}

HRESULT TypeLibImpl::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    // The first type with the GUID wins if several share it.
    for (size_t i = 0; i < m_data->types.size(); ++i)
        if (m_data->types[i].guid == guid) return GetTypeInfo(static_cast<UINT>(i), info);
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeLibImpl::GetLibAttr(TLIBATTR** attr) {
    if (!attr) return E_INVALIDARG;
    *attr = new TLIBATTR{m_data->guid, m_data->lcid, SYS_WIN64, m_data->major, m_data->minor, m_data->flags};
    return S_OK;
}

HRESULT TypeLibImpl::GetTypeComp(ITypeComp** comp) {
    if (comp) *comp = nullptr;
    return E_NOTIMPL;
}

HRESULT TypeLibImpl::GetDocumentation(INT index, BSTR* name, BSTR* docString, DWORD* helpContext, BSTR* helpFile) {
    // -1 stands for the library itself. Other negative values are refused before the cast to
    // size_t would make them huge.
    if (index == -1)
        return DeliverDocumentation(m_data->name, m_data->help, m_data->codePage, name, docString, helpContext,
                                    helpFile);
    if (index < 0 || static_cast<size_t>(index) >= m_data->types.size()) return TYPE_E_ELEMENTNOTFOUND;
    const TypeData& type = m_data->types[index];
    return DeliverDocumentation(type.name, type.help, m_data->codePage, name, docString, helpContext, helpFile);
}

// Looks at the names of types and their functions, not at parameters. The hash is ignored.
HRESULT TypeLibImpl::IsName(LPOLESTR name, ULONG, BOOL* found) {
    if (!name || !found) return E_INVALIDARG;
    *found = FALSE;
    for (const TypeData& type : m_data->types) {
        if (SameName(name, type.name)) *found = TRUE;
        for (const FuncData& func : type.funcs)
            if (SameName(name, func.name)) *found = TRUE;
    }
    return S_OK;
}

HRESULT TypeLibImpl::FindName(LPOLESTR name, ULONG, ITypeInfo** infos, MEMBERID* memids, USHORT* found) {
    if (!name || !infos || !memids || !found) return E_INVALIDARG;
    // *found carries the room in the arrays on entry and the number of matches on return. With
    // room for 2 and three matching types, the first two are given.
    USHORT wanted = *found;
    *found = 0;
    for (size_t t = 0; t < m_data->types.size() && *found < wanted; ++t) {
        const TypeData& type = m_data->types[t];
        MEMBERID memid = MEMBERID_NIL;
        bool match = SameName(name, type.name);
        // Each type gives at most one entry. Its own name comes before its members and leaves
        // MEMBERID_NIL; otherwise the first matching function supplies the id.
        for (const FuncData& func : type.funcs)
            if (!match && SameName(name, func.name)) match = true, memid = func.memid;
        if (!match) continue;
        GetTypeInfo(static_cast<UINT>(t), &infos[*found]);
        memids[*found] = memid;
        ++*found;
    }
    return S_OK;
}

// Pairs with the new in GetLibAttr, so the two must change together.
void TypeLibImpl::ReleaseTLibAttr(TLIBATTR* attr) { delete attr; }

}  // namespace com
