// Dispatch calls with arbitrary member ids, flags, argument counts, named
// arguments and variant types, through the type information of the
// control's own type library (what IDispatchImpl::Invoke does), on an
// object whose every slot succeeds. Input bytes: type, member id, flags,
// argument count, named count, then per argument a type byte and 4 value
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "oaidl.h"
#include "objbase.h"

extern "C" unsigned long long QuilletFuzzSlot(void);

namespace {

const VARTYPE kTypes[] = {VT_EMPTY, VT_NULL,  VT_I2,    VT_I4,    VT_R4,      VT_R8,      VT_CY,
                          VT_DATE,  VT_BSTR,  VT_DISPATCH, VT_ERROR, VT_BOOL, VT_UNKNOWN, VT_I1,
                          VT_UI1,   VT_UI2,   VT_UI4,   VT_I8,    VT_UI8,     VT_INT,     VT_UINT,
                          VT_I4 | VT_BYREF, VT_BSTR | VT_BYREF, VT_VARIANT | VT_BYREF, VT_BOOL | VT_BYREF};

struct FuzzObject {
    void** table;
};

std::vector<ITypeInfo*> LoadInfos() {
    std::vector<ITypeInfo*> infos;
    ITypeLib* lib = nullptr;
    if (FAILED(LoadTypeLibEx(QUILLET_TLB_PATH, REGKIND_NONE, &lib))) __builtin_trap();
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        if (SUCCEEDED(lib->GetTypeInfo(i, &info))) infos.push_back(info);
    }
    lib->Release();
    return infos;
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = w << 8 | Byte();
        return w;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Loaded once and held to the end of the process (never destroyed, so
    // the type information stays reachable when leaks are checked at exit).
    static const std::vector<ITypeInfo*>& infos = *new std::vector<ITypeInfo*>(LoadInfos());
    static void* table[128];
    static FuzzObject object{table};
    if (table[0] == nullptr)
        for (void*& slot : table) slot = reinterpret_cast<void*>(&QuilletFuzzSlot);

    Reader in{data, size};
    ITypeInfo* info = infos[in.Byte() % infos.size()];
    const MEMBERID memid = static_cast<int8_t>(in.Byte());
    const WORD flags = in.Byte() & 0x0F;
    const UINT count = in.Byte() % 16;
    const UINT named = count == 0 ? 0 : in.Byte() % (count + 1);

    std::vector<VARIANTARG> args(count);
    std::vector<VARIANT> targets(count);  // what by-reference arguments point at
    std::vector<LONG> longs(count);
    std::vector<BSTR> bstrs(count, nullptr);
    std::vector<VARIANT_BOOL> bools(count);
    for (UINT i = 0; i < count; ++i) {
        VARIANTARG& a = args[i];
        VariantInit(&a);
        VariantInit(&targets[i]);
        const uint8_t pick = in.Byte();
        const uint32_t value = in.Word();
        // A type outside the table now and then, with its value zeroed.
        a.vt = pick >= 240 ? static_cast<VARTYPE>(value & ~VT_BYREF) : kTypes[pick % (sizeof(kTypes) / sizeof(kTypes[0]))];
        if (pick >= 240) continue;
        switch (a.vt) {
        case VT_BSTR:
        case VT_BSTR | VT_BYREF: {
            const size_t length = value % 8;
            char16_t text[8];
            for (size_t c = 0; c < length; ++c) text[c] = static_cast<char16_t>(in.Byte());
            bstrs[i] = SysAllocStringLen(text, static_cast<UINT>(length));
            if (a.vt == VT_BSTR) a.bstrVal = bstrs[i];
            else a.pbstrVal = &bstrs[i];
            break;
        }
        case VT_I4 | VT_BYREF:
            longs[i] = static_cast<LONG>(value);
            a.plVal = &longs[i];
            break;
        case VT_BOOL | VT_BYREF:
            bools[i] = value & 1 ? VARIANT_TRUE : VARIANT_FALSE;
            a.pboolVal = &bools[i];
            break;
        case VT_VARIANT | VT_BYREF:
            targets[i].vt = VT_I4;
            targets[i].lVal = static_cast<LONG>(value);
            a.pvarVal = &targets[i];
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            break;  // null interfaces
        default:
            std::memcpy(&a.llVal, &value, sizeof(value));
            break;
        }
    }
    std::vector<DISPID> namedIds(named);
    for (UINT i = 0; i < named; ++i) namedIds[i] = in.Byte() & 1 ? DISPID_PROPERTYPUT : static_cast<int8_t>(in.Byte());
    DISPPARAMS params{count ? args.data() : nullptr, named ? namedIds.data() : nullptr, count, named};

    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    UINT argError = 0;
    info->Invoke(&object, memid, flags, &params, in.Byte() & 1 ? &result : nullptr, &exception, &argError);
    VariantClear(&result);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    for (BSTR b : bstrs) SysFreeString(b);
    return 0;
}
