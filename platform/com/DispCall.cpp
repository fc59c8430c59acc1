// Calls one slot of an interface's function table with arguments held in
// variants. On x86-64 (System V) every integer, pointer, BSTR and interface
// argument travels in an integer register or stack slot of 8 bytes, so the
// call is made through a function type of that many uintptr_t arguments.
#include <cstdint>

#include "windows.h"

namespace {

// Must equal the number of U parameters in CallSlot's Wide type, because that call reads this many
// array entries. The object pointer is not counted.
constexpr UINT kMaxArguments = 12;

// Widens one argument to 8 bytes, choosing the union member by type, not by value.vt. Signed types
// pass through intptr_t to extend the sign: an iVal of -2 becomes 0xFFFFFFFFFFFFFFFE, while a
// uiVal of 0xFFFE stays 0xFFFE.
bool ArgumentBits(VARTYPE type, const VARIANTARG& value, uintptr_t& bits) {
    // A reference travels as a plain pointer whatever it points to, so a reference to a real is
    // accepted although a real by value is not.
    if (type & VT_BYREF) {
        bits = reinterpret_cast<uintptr_t>(value.byref);
        return true;
    }
    switch (type) {
    case VT_I1:
        bits = static_cast<uintptr_t>(static_cast<intptr_t>(value.cVal));
        return true;
    case VT_I2:
        bits = static_cast<uintptr_t>(static_cast<intptr_t>(value.iVal));
        return true;
    case VT_BOOL:
        bits = static_cast<uintptr_t>(static_cast<intptr_t>(value.boolVal));
        return true;
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
        bits = static_cast<uintptr_t>(static_cast<intptr_t>(value.lVal));
        return true;
    case VT_UI1:
        bits = value.bVal;
        return true;
    case VT_UI2:
        bits = value.uiVal;
        return true;
    case VT_UI4:
    case VT_UINT:
        bits = value.ulVal;
        return true;
    case VT_I8:
    case VT_UI8:
        bits = static_cast<uintptr_t>(value.ullVal);
        return true;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        bits = reinterpret_cast<uintptr_t>(value.byref);
        return true;
    default:
        return false;  // reals travel in other registers
    }
}

typedef uintptr_t U;
// Calls function with self as the hidden first argument. Above four arguments the widest form is
// used, so a must then have kMaxArguments readable entries even if count is 5. The result is
// returned as 64 bits and the caller narrows it.
uint64_t CallSlot(void* function, void* self, const U* a, UINT count) {
    switch (count) {
    case 0:
        return reinterpret_cast<uint64_t (*)(void*)>(function)(self);
    case 1:
        return reinterpret_cast<uint64_t (*)(void*, U)>(function)(self, a[0]);
    case 2:
        return reinterpret_cast<uint64_t (*)(void*, U, U)>(function)(self, a[0], a[1]);
    case 3:
        return reinterpret_cast<uint64_t (*)(void*, U, U, U)>(function)(self, a[0], a[1], a[2]);
    case 4:
        return reinterpret_cast<uint64_t (*)(void*, U, U, U, U)>(function)(self, a[0], a[1], a[2], a[3]);
    default: {
        // Up to kMaxArguments: the surplus zeros are ignored by the callee.
        typedef uint64_t (*Wide)(void*, U, U, U, U, U, U, U, U, U, U, U, U);
        return reinterpret_cast<Wide>(function)(self, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10],
                                                a[11]);
    }
    }
}

}  // namespace

// The return value only tells whether the call could be made. The member's own HRESULT arrives in
// result->scode, so a member that fails still yields S_OK here.
extern "C" HRESULT DispCallFunc(void* instance, ULONG_PTR offset, CALLCONV callConv, VARTYPE resultType, UINT count,
                                VARTYPE* types, VARIANTARG** values, VARIANT* result) {
    if (!instance || !result || (count > 0 && (!types || !values))) return E_INVALIDARG;
    if (callConv != CC_STDCALL && callConv != CC_CDECL) return E_INVALIDARG;
    // The offset is in bytes and must fall on a slot boundary: with 8-byte pointers, 56 selects
    // slot 7 and 60 is refused.
    if (count > kMaxArguments || offset % sizeof(void*) != 0) return E_INVALIDARG;
    U arguments[kMaxArguments] = {};
    // Every argument is converted before the call, so a bad one is reported without the member
    // having run.
    for (UINT i = 0; i < count; ++i)
        if (!values[i] || !ArgumentBits(types[i], *values[i], arguments[i])) return DISP_E_BADVARTYPE;
    // An interface pointer points to an object whose first word is the address of its function
    // table.
    void** table = *static_cast<void***>(instance);
    void* function = table[offset / sizeof(void*)];
    // This overwrites result without freeing what it held, so the caller must pass a variant that
    // owns nothing.
    VariantInit(result);
    const uint64_t returned = CallSlot(function, instance, arguments, count);
    switch (resultType) {
    case VT_EMPTY:
    case VT_VOID:
        break;
    case VT_HRESULT:
    case VT_ERROR:
        result->vt = VT_ERROR;
        result->scode = static_cast<SCODE>(returned);
        break;
    case VT_I4:
    case VT_INT:
        result->vt = resultType;
        result->lVal = static_cast<LONG>(returned);
        break;
    case VT_UI4:
    case VT_UINT:
        result->vt = resultType;
        result->ulVal = static_cast<ULONG>(returned);
        break;
    default:
        return DISP_E_BADVARTYPE;
    }
    return S_OK;
}
