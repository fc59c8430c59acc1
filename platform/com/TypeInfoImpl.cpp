/*
 * Describes one type of a loaded type library, and can call its members or create its objects. An
 * object holds just the library and an index; Type() fetches the record from the library's data at
 * each use, so a reference on the library is kept for the object's whole life. Function and type
 * descriptions are handed out as separate heap blocks, which the caller returns through the
 * matching Release method. For a call by name, GetIDsOfNames yields the member id with which
 * Invoke finds the function, and InvokeThroughTable then does the work.
 */
#include "TypeInfoImpl.h"

#include <algorithm>
#include <cstring>

#include "TableInvoke.h"

namespace com {

namespace {

// One FUNCDESC with the storage its pointers point into, freed whole by
// ReleaseFuncDesc (desc is the first member).
struct FuncDescBlock {
    FUNCDESC desc;
    ELEMDESC params[kMaxParams];
    // Split into runs of kMaxChain nodes: the first run serves the function's result, and run p +
    // 1 serves parameter p.
    TYPEDESC chains[(kMaxParams + 1) * kMaxChain];
};

// Writes chain into desc, using nodes for the pointed-to types.
void FillTypeDesc(const TypeChain& chain, TYPEDESC& desc, TYPEDESC* nodes) {
    // A chain of VT_PTR, VT_BSTR gives desc the type VT_PTR and a pointer to nodes[0], which gets
    // VT_BSTR. A chain thus needs one node fewer than its length, and nodes must live as long as
    // desc. An empty chain leaves desc untouched.
    TYPEDESC* current = &desc;
    for (size_t i = 0; i < chain.size(); ++i) {
        current->vt = chain[i];
        if (chain[i] == VT_PTR && i + 1 < chain.size()) {
            current->lptdesc = &nodes[i];
            current = &nodes[i];
        }
    }
}

constexpr WORD kSlotBytes = sizeof(void*);

}  // namespace

TypeInfoImpl::TypeInfoImpl(TypeLibImpl* lib, UINT index) : m_lib(lib), m_index(index) { m_lib->AddRef(); }

TypeInfoImpl::~TypeInfoImpl() { m_lib->Release(); }

// The reference points into the library's own data and is valid only while this object holds the
// library.
const TypeData& TypeInfoImpl::Type() const { return m_lib->Data().types[m_index]; }

// Returns the first function with this id, should several share it, or null if there is none.
const FuncData* TypeInfoImpl::FindFunc(MEMBERID memid) const {
    for (const FuncData& func : Type().funcs)
        if (func.memid == memid) return &func;
    return nullptr;
}

HRESULT TypeInfoImpl::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_ITypeInfo) return E_NOINTERFACE;
    // The caller receives a reference of its own and must release it.
    AddRef();
    *object = static_cast<ITypeInfo*>(this);
    return S_OK;
}

ULONG TypeInfoImpl::AddRef() { return ++m_references; }

ULONG TypeInfoImpl::Release() {
    // The count is kept in a local because the member no longer exists after the delete.
    ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
}

// The caller owns the structure and gives it back through ReleaseTypeAttr. Fields not set below
// are zero from the value initialisation.
HRESULT TypeInfoImpl::GetTypeAttr(TYPEATTR** attr) {
    if (!attr) return E_INVALIDARG;
    const TypeData& type = Type();
    auto* out = new TYPEATTR{};
    out->guid = type.guid;
    out->lcid = m_lib->Data().lcid;
    out->memidConstructor = MEMBERID_NIL;
    out->memidDestructor = MEMBERID_NIL;
    out->cbSizeInstance = kSlotBytes;
    out->typekind = type.kind;
    out->cFuncs = static_cast<WORD>(type.funcs.size());
    out->cImplTypes = static_cast<WORD>(type.impls.size());
    WORD slots = 0;
    // A dispatch interface has at least the three slots of IUnknown and the four of IDispatch.
    if (type.kind == TKIND_DISPATCH) slots = 7;
    // The table must reach past its highest known slot: an offset of 72 with 8-byte slots means
    // slot 9, so 10 slots and 80 bytes. Functions with a negative offset have no slot and are
    // passed over.
    for (const FuncData& func : type.funcs)
        if (func.vtableOffset >= 0)
            slots = std::max<WORD>(slots, static_cast<WORD>(func.vtableOffset / kSlotBytes + 1));
    out->cbSizeVft = static_cast<WORD>(slots * kSlotBytes);
    out->cbAlignment = kSlotBytes;
    out->wTypeFlags = type.flags;
    out->wMajorVerNum = type.major;
    out->wMinorVerNum = type.minor;
    *attr = out;
    return S_OK;
}

HRESULT TypeInfoImpl::GetTypeComp(ITypeComp** comp) {
    if (comp) *comp = nullptr;
    return E_NOTIMPL;
}

// Builds the description and all the type nodes it points to in one zeroed block, so one delete
// frees everything. The pointers lead inside that block, so the FUNCDESC must not outlive it in a
// copy.
HRESULT TypeInfoImpl::GetFuncDesc(UINT index, FUNCDESC** desc) {
    if (!desc) return E_INVALIDARG;
    *desc = nullptr;
    const TypeData& type = Type();
    if (index >= type.funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
    const FuncData& func = type.funcs[index];
    auto* block = new FuncDescBlock{};
    FUNCDESC& out = block->desc;
    out.memid = func.memid;
    out.lprgelemdescParam = func.params.empty() ? nullptr : block->params;
    // Only a function with a table slot in a type that is not a dispatch interface counts as a
    // virtual one. A dual type of kind TKIND_DISPATCH therefore reports FUNC_DISPATCH, even where
    // the function has an offset.
    out.funckind = func.vtableOffset >= 0 && type.kind != TKIND_DISPATCH ? FUNC_PUREVIRTUAL : FUNC_DISPATCH;
    out.invkind = func.invkind;
    out.callconv = CC_STDCALL;
    out.cParams = static_cast<SHORT>(func.params.size());
    out.oVft = func.vtableOffset < 0 ? 0 : func.vtableOffset;
    FillTypeDesc(func.result, out.elemdescFunc.tdesc, block->chains);
    for (size_t p = 0; p < func.params.size(); ++p) {
        // Parameter 0 starts at node kMaxChain, just behind the result's run.
        FillTypeDesc(func.params[p].type, block->params[p].tdesc, block->chains + (p + 1) * kMaxChain);
        block->params[p].paramdesc.wParamFlags = func.params[p].flags;
        if (func.params[p].flags & PARAMFLAG_FOPT) ++out.cParamsOpt;
    }
    *desc = &block->desc;
    return S_OK;
}

HRESULT TypeInfoImpl::GetVarDesc(UINT, VARDESC** desc) {
    if (desc) *desc = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;  // the libraries hold no variables
}

// Writes the function's name first and then its parameters' names in order, stopping at maxNames.
// With maxNames 1 only the function's name comes back, still with S_OK; count tells how many
// entries were filled.
HRESULT TypeInfoImpl::GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) {
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    const FuncData* func = FindFunc(memid);
    if (!func) return TYPE_E_ELEMENTNOTFOUND;
    const UINT codePage = m_lib->Data().codePage;
    if (maxNames > 0) names[(*count)++] = DecodeBstr(func->name, codePage);
    for (size_t p = 0; p < func->params.size() && *count < maxNames; ++p)
        names[(*count)++] = DecodeBstr(func->params[p].name, codePage);
    return S_OK;
}

HRESULT TypeInfoImpl::GetRefTypeOfImplType(UINT index, HREFTYPE* ref) {
    if (!ref) return E_INVALIDARG;
    const TypeData& type = Type();
    // This index, -1 as an unsigned number, asks for the other half of a dual interface. The
    // answer is the type's own index, so GetRefTypeInfo called with it asks the library for this
    // same entry.
    if (index == 0xFFFFFFFFu) {
        if (type.kind != TKIND_DISPATCH || !(type.flags & TYPEFLAG_FDUAL)) return TYPE_E_ELEMENTNOTFOUND;
        *ref = m_index;
        return S_OK;
    }
    if (index >= type.impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    *ref = type.impls[index].ref;
    return S_OK;
}

HRESULT TypeInfoImpl::GetImplTypeFlags(UINT index, INT* flags) {
    if (!flags) return E_INVALIDARG;
    const TypeData& type = Type();
    if (index >= type.impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    *flags = type.impls[index].flags;
    return S_OK;
}

// The first name is the function and the others are its parameters, whose ids are their positions
// from 0. An unknown parameter keeps MEMBERID_NIL and makes the result DISP_E_UNKNOWNNAME, but the
// remaining names are still resolved.
HRESULT TypeInfoImpl::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* memids) {
    if (!names || !memids || count == 0) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i)
        memids[i] = MEMBERID_NIL;
    const FuncData* found = nullptr;
    // The search runs to the end, so among functions of the same name the last one is taken.
    for (const FuncData& func : Type().funcs)
        if (SameName(names[0], func.name)) found = &func;
    if (!found) return DISP_E_UNKNOWNNAME;
    memids[0] = found->memid;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < count; ++i) {
        for (size_t p = 0; p < found->params.size(); ++p)
            if (SameName(names[i], found->params[p].name)) memids[i] = static_cast<MEMBERID>(p);
        if (memids[i] == MEMBERID_NIL) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT TypeInfoImpl::Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* exception, UINT* argError) {
    if (!instance || !params) return E_INVALIDARG;
    const TypeData& type = Type();
    const bool throughTable = type.kind == TKIND_INTERFACE || (type.flags & TYPEFLAG_FDUAL);
    if (!throughTable) return TYPE_E_BADMODULEKIND;  // a pure dispinterface has no table to call
    const FuncData* func = FindFunc(memid);
    if (!func || func->vtableOffset < 0) return DISP_E_MEMBERNOTFOUND;
    // The flags may combine several kinds of call; one that asks for neither a method nor a
    // property read, such as a property write alone, is refused.
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    return InvokeThroughTable(instance, *func, params, result, exception, argError);
}

HRESULT TypeInfoImpl::GetDocumentation(MEMBERID memid, BSTR* name, BSTR* docString, DWORD* helpContext,
                                       BSTR* helpFile) {
    const UINT codePage = m_lib->Data().codePage;
    // MEMBERID_NIL stands for the type itself and not for one of its members.
    if (memid == MEMBERID_NIL)
        return DeliverDocumentation(Type().name, Type().help, codePage, name, docString, helpContext, helpFile);
    const FuncData* func = FindFunc(memid);
    if (!func) return TYPE_E_ELEMENTNOTFOUND;
    return DeliverDocumentation(func->name, func->help, codePage, name, docString, helpContext, helpFile);
}

HRESULT TypeInfoImpl::GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) { return TYPE_E_BADMODULEKIND; }

HRESULT TypeInfoImpl::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    // Reference handles are used directly as type indexes in the same library.
    return m_lib->GetTypeInfo(ref, info);
}

HRESULT TypeInfoImpl::AddressOfMember(MEMBERID, INVOKEKIND, void** address) {
    if (address) *address = nullptr;
    return TYPE_E_BADMODULEKIND;
}

HRESULT TypeInfoImpl::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    // Only a coclass can be created; its GUID serves as the class id, and the server must be an
    // in-process one.
    if (Type().kind != TKIND_COCLASS) return TYPE_E_WRONGTYPEKIND;
    return CoCreateInstance(Type().guid, outer, CLSCTX_INPROC_SERVER, riid, object);
}

HRESULT TypeInfoImpl::GetMops(MEMBERID, BSTR* mops) {
    if (mops) *mops = nullptr;
    return S_OK;
}

// Either output may be null. A library pointer handed out carries its own reference, which the
// caller must release.
HRESULT TypeInfoImpl::GetContainingTypeLib(ITypeLib** lib, UINT* index) {
    if (lib) {
        m_lib->AddRef();
        *lib = m_lib;
    }
    if (index) *index = m_index;
    return S_OK;
}

void TypeInfoImpl::ReleaseTypeAttr(TYPEATTR* attr) { delete attr; }

// Takes only pointers obtained from GetFuncDesc: the cast back to the whole block relies on desc
// being its first member.
void TypeInfoImpl::ReleaseFuncDesc(FUNCDESC* desc) { delete reinterpret_cast<FuncDescBlock*>(desc); }

// GetVarDesc never hands out a description, so there is nothing to free.
void TypeInfoImpl::ReleaseVarDesc(VARDESC*) {}

}  // namespace com
