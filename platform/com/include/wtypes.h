/*
 * Names the strings, ids, handles and geometry of the COM layer, mostly as aliases, so types with
 * the same base convert into each other without a diagnostic.
 */
#pragma once
// Base types of the COM layer: wide strings, locale ids, variant type codes.
#include "wintypes.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
// The compiler sees a plain pointer, but a real BSTR has a length prefix and comes from the
// SysAllocString family.
typedef OLECHAR* BSTR;
typedef BSTR* LPBSTR;
typedef DWORD LCID;
typedef WORD LANGID;
typedef LONG SCODE;
typedef unsigned short VARTYPE;
typedef short VARIANT_BOOL;
typedef double DATE;
typedef LONG DISPID;
typedef DISPID MEMBERID;
typedef DWORD HREFTYPE;
typedef GUID* LPGUID;
typedef CLSID* LPCLSID;
typedef IID* LPIID;
typedef const GUID* LPCGUID;
typedef HANDLE HACCEL;
typedef HANDLE HMETAFILEPICT;
typedef HANDLE HENHMETAFILE;
typedef HMENU HOLEMENU;

// True is -1, all 16 bits set, so comparing with TRUE (1) fails.
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_NEUTRAL 0x0000u

struct SIZEL {
    LONG cx;
    LONG cy;
};
typedef SIZEL* LPSIZEL;
struct POINTL {
    LONG x;
    LONG y;
};
struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECTL* LPRECTL;
typedef const RECTL* LPCRECTL;

// Currency scaled by 10,000: an int64 of 12500 means 1.25.
union CY {
    struct {
        ULONG Lo;
        LONG Hi;
    };
    LONGLONG int64;
};

enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    // Modifier bits added to a base type: 0x2003 is an array of VT_I4, and VT_TYPEMASK recovers
    // the 3.
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0xfff
};
