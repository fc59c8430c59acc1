// VARIANT lifetime and conversions for the automation types the layer keeps
// (integers, reals, booleans, errors, BSTRs, interfaces, references).
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "TextConversion.h"
#include "windows.h"

namespace {

// The gate for lifetime and conversion calls. Dates, currency, decimals and arrays are not listed
// and end in DISP_E_BADVARTYPE. Callers strip or test VT_BYREF themselves, since a type with that
// flag matches nothing here.
bool IsKnownType(VARTYPE type) {
    switch (type) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

// A number taken from a variant: integral (signed or not) or real.
struct Number {
    // Says which one of the three values counts; the others keep their zeros.
    enum { enSigned, enUnsigned, enReal } kind = enSigned;
    int64_t s = 0;
    uint64_t u = 0;
    double r = 0;
};

// Reads a whole string as a number after trimming blanks and tabs. The integer reading comes first
// so that large 64-bit values keep all their digits; "1e3" stops it at the 'e' and becomes the
// real 1000. Text left over, as in "12abc", fails both readings.
bool ParseNumber(BSTR text, Number& out) {
    std::string narrow;
    win32::Utf16ToUtf8(text, SysStringLen(text), false, narrow);
    size_t begin = narrow.find_first_not_of(" \t");
    size_t end = narrow.find_last_not_of(" \t");
    if (begin == std::string::npos) return false;
    narrow = narrow.substr(begin, end - begin + 1);
    if (narrow == "True" || narrow == "true" || narrow == "#TRUE#") {
        // True is -1, as in VARIANT_TRUE, so "True" converted to VT_I4 gives -1.
        out.kind = Number::enSigned, out.s = -1;
        return true;
    }
    if (narrow == "False" || narrow == "false" || narrow == "#FALSE#") {
        out.kind = Number::enSigned, out.s = 0;
        return true;
    }
    char* stop = nullptr;
    // Neither function clears errno on success, so an older error would be mistaken for an
    // overflow. An integer beyond 64 bits, such as "9223372036854775808", sets it here and is then
    // read as a real.
    errno = 0;
    long long integral = std::strtoll(narrow.c_str(), &stop, 10);
    if (*stop == 0 && errno == 0) {
        out.kind = Number::enSigned, out.s = integral;
        return true;
    }
    errno = 0;
    double real = std::strtod(narrow.c_str(), &stop);
    if (*stop != 0 || errno != 0 || !std::isfinite(real)) return false;
    out.kind = Number::enReal, out.r = real;
    return true;
}

// The signed cases set only s and rely on kind still being enSigned, so out must be a fresh
// Number. VT_NULL and interfaces have no numeric value and end as a type mismatch.
HRESULT ToNumber(const VARIANT& v, Number& out) {
    switch (v.vt) {
    case VT_EMPTY:
        out.kind = Number::enSigned, out.s = 0;
        return S_OK;
    case VT_I1:
        out.s = v.cVal;
        return S_OK;
    case VT_I2:
        out.s = v.iVal;
        return S_OK;
    case VT_I4:
        out.s = v.lVal;
        return S_OK;
    case VT_ERROR:
        out.s = v.scode;
        return S_OK;
    case VT_INT:
        out.s = v.intVal;
        return S_OK;
    case VT_I8:
        out.s = v.llVal;
        return S_OK;
    case VT_BOOL:
        // Any nonzero boolVal counts as true and is normalized to -1.
        out.s = v.boolVal ? -1 : 0;
        return S_OK;
    case VT_UI1:
        out.kind = Number::enUnsigned, out.u = v.bVal;
        return S_OK;
    case VT_UI2:
        out.kind = Number::enUnsigned, out.u = v.uiVal;
        return S_OK;
    case VT_UI4:
        out.kind = Number::enUnsigned, out.u = v.ulVal;
        return S_OK;
    case VT_UINT:
        out.kind = Number::enUnsigned, out.u = v.uintVal;
        return S_OK;
    case VT_UI8:
        out.kind = Number::enUnsigned, out.u = v.ullVal;
        return S_OK;
    case VT_R4:
        out.kind = Number::enReal, out.r = v.fltVal;
        return S_OK;
    case VT_R8:
        out.kind = Number::enReal, out.r = v.dblVal;
        return S_OK;
    case VT_BSTR:
        return ParseNumber(v.bstrVal, out) ? S_OK : DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// The number rounded (halves to even, as automation does) into [low, high].
template <typename T>
HRESULT Fit(const Number& n, T& out) {
    using Limits = std::numeric_limits<T>;
    if (n.kind == Number::enReal) {
        // Rounds before the range check: 2.5 gives 2 and 3.5 gives 4, while 32767.6 becomes 32768
        // and overflows a short. The check is written as a negation so that NaN, which fails every
        // comparison, is refused too.
        double rounded = std::nearbyint(n.r);
        if (!(rounded >= static_cast<double>(Limits::lowest()) && rounded <= static_cast<double>(Limits::max())))
            return DISP_E_OVERFLOW;
        out = static_cast<T>(rounded);
        return S_OK;
    }
    if (n.kind == Number::enUnsigned) {
        // Compared as unsigned, which is enough because the value can't be negative: 40000 is too
        // large for a short.
        if (n.u > static_cast<uint64_t>(Limits::max())) return DISP_E_OVERFLOW;
        out = static_cast<T>(n.u);
        return S_OK;
    }
    if constexpr (Limits::is_signed) {
        if (n.s < static_cast<int64_t>(Limits::lowest()) || n.s > static_cast<int64_t>(Limits::max()))
            return DISP_E_OVERFLOW;
    } else {
        // The sign is tested before the cast, because -1 as uint64_t would be 18446744073709551615
        // and pass for VT_UI8.
        if (n.s < 0 || static_cast<uint64_t>(n.s) > static_cast<uint64_t>(Limits::max())) return DISP_E_OVERFLOW;
    }
    out = static_cast<T>(n.s);
    return S_OK;
}

// Integers beyond 2^53 may lose their lowest digits here. The integer targets go through Fit
// instead.
double AsReal(const Number& n) {
    return n.kind == Number::enReal       ? n.r
           : n.kind == Number::enUnsigned ? static_cast<double>(n.u)
                                          : static_cast<double>(n.s);
}

std::string NumberText(const VARIANT& v) {
    char buffer[64];
    switch (v.vt) {
    case VT_R4:
        // 7 and 15 significant digits are what the two types hold reliably. With 17 digits a
        // double of 0.1 would show as 0.10000000000000001.
        std::snprintf(buffer, sizeof buffer, "%.7g", v.fltVal);
        return buffer;
    case VT_R8:
        std::snprintf(buffer, sizeof buffer, "%.15g", v.dblVal);
        return buffer;
    default:
        break;
    }
    Number n;
    ToNumber(v, n);
    // Booleans that ToText didn't spell out arrive here too and give "-1" or "0".
    return n.kind == Number::enUnsigned ? std::to_string(n.u) : std::to_string(n.s);
}

HRESULT ToText(const VARIANT& v, USHORT flags, BSTR& out) {
    std::string text;
    if (v.vt == VT_BSTR) {
        out = SysAllocStringLen(v.bstrVal, SysStringLen(v.bstrVal));
        return out || !v.bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    if (v.vt == VT_EMPTY) {
        // An empty variant gives an empty string, although ToNumber reads it as 0.
        text = "";
    } else if (v.vt == VT_BOOL && (flags & VARIANT_ALPHABOOL)) {
        text = v.boolVal ? "True" : "False";
    } else if (v.vt == VT_NULL || v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) {
        return DISP_E_TYPEMISMATCH;
    } else {
        text = NumberText(v);
    }
    std::u16string wide;
    win32::Utf8ToUtf16(text.data(), text.size(), false, wide);
    out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return out ? S_OK : E_OUTOFMEMORY;
}

// The value a reference points at, as a plain variant that owns nothing.
HRESULT Dereference(const VARIANT& source, VARIANT& plain) {
    // Clears the whole value first, so that the bytes above a short copy below are zero. The
    // result borrows its string or interface from the source and must not be passed to
    // VariantClear.
    VariantInit(&plain);
    if (!(source.vt & VT_BYREF)) {
        plain = source;
        return S_OK;
    }
    const VARTYPE type = source.vt & ~VT_BYREF;
    if (!source.byref) return E_INVALIDARG;
    // A reference to a variant may lead to one that is itself a reference, so this repeats until a
    // plain value is reached.
    if (type == VT_VARIANT) return Dereference(*source.pvarVal, plain);
    if (!IsKnownType(type)) return DISP_E_BADVARTYPE;
    plain.vt = type;
    // Copies exactly the width of the referenced type; reading 8 bytes for a VT_I2 would run past
    // the caller's variable. The union members share their address, so llVal serves for all of
    // them.
    switch (type) {
    case VT_I1:
    case VT_UI1:
        std::memcpy(&plain.llVal, source.byref, 1);
        break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        std::memcpy(&plain.llVal, source.byref, 2);
        break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        std::memcpy(&plain.llVal, source.byref, 4);
        break;
    default:
        std::memcpy(&plain.llVal, source.byref, 8);
        break;  // 64-bit values, BSTRs, interfaces
    }
    return S_OK;
}

HRESULT Convert(const VARIANT& plain, USHORT flags, VARTYPE type, VARIANT& out) {
    // Needed before the VariantCopy below, which clears its target and would otherwise release
    // whatever the uninitialized memory seemed to hold.
    VariantInit(&out);
    // A real copy, since plain only borrows its content and the result must own it.
    if (plain.vt == type) return VariantCopy(&out, &plain);
    if (plain.vt == VT_NULL) return DISP_E_TYPEMISMATCH;
    if (type == VT_EMPTY) return S_OK;
    if (type == VT_BSTR) {
        BSTR text = nullptr;
        HRESULT hr = ToText(plain, flags, text);
        if (SUCCEEDED(hr)) out.vt = VT_BSTR, out.bstrVal = text;
        return hr;
    }
    if (type == VT_UNKNOWN || type == VT_DISPATCH) {
        if (plain.vt != VT_UNKNOWN && plain.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
        // A null interface stays null under the new type, as there is nothing to query.
        if (!plain.punkVal) {
            out.vt = type;
            return S_OK;
        }
        void* answer = nullptr;
        // Asks the object even when going from VT_DISPATCH to VT_UNKNOWN. The reference that
        // QueryInterface adds becomes the one out holds.
        HRESULT hr = plain.punkVal->QueryInterface(type == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &answer);
        if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
        out.vt = type;
        out.punkVal = static_cast<IUnknown*>(answer);
        return S_OK;
    }
    if (plain.vt == VT_UNKNOWN || plain.vt == VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    Number n;
    HRESULT hr = ToNumber(plain, n);
    if (FAILED(hr)) return hr;
    switch (type) {
    case VT_BOOL:
        // Compared as a real without rounding, so 0.5 is true, although it becomes 0 as an
        // integer.
        out.boolVal = AsReal(n) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_I1:
        hr = Fit(n, out.cVal);
        break;
    case VT_I2:
        hr = Fit(n, out.iVal);
        break;
    case VT_I4:
        hr = Fit(n, out.lVal);
        break;
    case VT_INT:
        hr = Fit(n, out.intVal);
        break;
    case VT_ERROR:
        hr = Fit(n, out.scode);
        break;
    case VT_I8:
        hr = Fit(n, out.llVal);
        break;
    case VT_UI1:
        hr = Fit(n, out.bVal);
        break;
    case VT_UI2:
        hr = Fit(n, out.uiVal);
        break;
    case VT_UI4:
        hr = Fit(n, out.ulVal);
        break;
    case VT_UINT:
        hr = Fit(n, out.uintVal);
        break;
    case VT_UI8:
        hr = Fit(n, out.ullVal);
        break;
    case VT_R4:
        out.fltVal = static_cast<FLOAT>(AsReal(n));
        break;
    case VT_R8:
        out.dblVal = AsReal(n);
        break;
    default:
        return DISP_E_BADVARTYPE;
    }
    // The type is set only after the value fitted, so a failed conversion leaves out as VT_EMPTY
    // with nothing to free.
    if (SUCCEEDED(hr)) out.vt = type;
    return hr;
}

}  // namespace

extern "C" {

// Overwrites without releasing, so it is for fresh memory or for a value whose content has been
// moved elsewhere.
void VariantInit(VARIANTARG* value) {
    if (!value) return;
    std::memset(value, 0, sizeof(*value));
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* value) {
    if (!value) return E_INVALIDARG;
    // An unknown type is refused and the value left as it was, because it isn't known what it
    // owns.
    if (!(value->vt & VT_BYREF) && !IsKnownType(value->vt)) return DISP_E_BADVARTYPE;
    // The type is compared with its flags, so a VT_BYREF value matches no case: what it points at
    // belongs to someone else, and only the reference is dropped.
    switch (value->vt) {
    case VT_BSTR:
        SysFreeString(value->bstrVal);
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if (value->punkVal) value->punkVal->Release();
        break;
    default:
        break;
    }
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source) {
    if (!target || !source) return E_INVALIDARG;
    if (target == source) return S_OK;
    // Tested before the target is cleared, so a bad source leaves the target intact.
    if (!(source->vt & VT_BYREF) && !IsKnownType(source->vt)) return DISP_E_BADVARTYPE;
    HRESULT hr = VariantClear(target);
    if (FAILED(hr)) return hr;
    *target = *source;
    // The assignment above copied only the pointer. A string now gets its own copy and an
    // interface one more reference; a VT_BYREF value keeps pointing at the same place.
    if (source->vt == VT_BSTR && source->bstrVal) {
        target->bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!target->bstrVal) {
            // The target still holds the type of a string; resetting it leaves a valid empty
            // variant.
            VariantInit(target);
            return E_OUTOFMEMORY;
        }
    } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
        source->punkVal->AddRef();
    }
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* target, const VARIANTARG* source) {
    if (!target || !source) return E_INVALIDARG;
    VARIANT plain;
    HRESULT hr = Dereference(*source, plain);
    if (FAILED(hr)) return hr;
    // The copy is complete before the target is cleared, so the source may be the target or refer
    // to it, and a failure leaves the target unchanged.
    VARIANT copy;
    VariantInit(&copy);
    hr = VariantCopy(&copy, &plain);
    if (FAILED(hr)) return hr;
    VariantClear(target);
    *target = copy;
    return S_OK;
}

HRESULT VariantChangeTypeEx(VARIANTARG* target, const VARIANTARG* source, LCID, USHORT flags, VARTYPE type) {
    if (!target || !source) return E_INVALIDARG;
    // VT_VARIANT is known only as something a reference can point at, so it can't be the type of a
    // result.
    if (type & VT_BYREF || !IsKnownType(type) || type == VT_VARIANT) return DISP_E_BADVARTYPE;
    VARIANT plain;
    // plain borrows from the source and is never cleared. Convert makes a value with its own
    // content, and the final assignment moves that into the target. The locale has no influence on
    // the conversion.
    HRESULT hr = Dereference(*source, plain);
    if (FAILED(hr)) return hr;
    VARIANT converted;
    hr = Convert(plain, flags, type, converted);
    if (FAILED(hr)) return hr;
    // The source may be the target: it is cleared only once the value is made.
    VariantClear(target);
    *target = converted;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, USHORT flags, VARTYPE type) {
    return VariantChangeTypeEx(target, source, GetThreadLocale(), flags, type);
}

}  // extern "C"
