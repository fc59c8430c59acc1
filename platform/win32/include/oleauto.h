#pragma once
// BSTR: a length-prefixed UTF-16 string. The 32-bit byte length sits right
// before the characters, which are followed by a NUL. A null BSTR is the
// empty string for SysStringLen.
#include "winbase.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* BSTR;

extern "C" {
// Null for a null text or when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// length characters copied from text (which may hold NULs); with a null text
// the characters are zero.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
}

// Conversions between a BSTR and narrow text in the ANSI code page (the
// locale's character set, UTF-8 by default). Both read their input up to its
// first NUL. Results are null for a null input or when memory runs out.
namespace _com_util {
// The caller frees the result with delete[].
char* ConvertBSTRToString(BSTR text);
// The caller frees the result with SysFreeString.
BSTR ConvertStringToBSTR(const char* text);
}  // namespace _com_util

// The rest of OLE Automation (variants, dispatch helpers, type libraries)
// comes with the COM layer.
#if __has_include("oaidl.h")
#include "oaidl.h"

#define VARIANT_NOVALUEPROP 0x1
#define VARIANT_ALPHABOOL 0x2

#define REGKIND_DEFAULT 0
#define REGKIND_REGISTER 1
#define REGKIND_NONE 2
typedef int REGKIND;

extern "C" {
// Variants hold VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_UI1, VT_UI2, VT_UI4,
// VT_I8, VT_UI8, VT_INT, VT_UINT, VT_R4, VT_R8, VT_BOOL, VT_ERROR, VT_BSTR,
// VT_UNKNOWN, VT_DISPATCH, and references (VT_BYREF) to any of them;
// other types give DISP_E_BADVARTYPE.
void VariantInit(VARIANTARG* value);
// Frees what the variant owns (BSTR, interface reference) and empties it.
HRESULT VariantClear(VARIANTARG* value);
// Clears target, then copies source (a new BSTR, an added reference).
HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source);
// Copies source with its references resolved.
HRESULT VariantCopyInd(VARIANT* target, const VARIANTARG* source);
// Converts between the numeric types, VT_BOOL and VT_BSTR (decimal text;
// booleans as "-1"/"0", or "True"/"False" with VARIANT_ALPHABOOL). A text
// that is no number gives DISP_E_TYPEMISMATCH, a number out of range
// DISP_E_OVERFLOW; source may be a reference. target may be source.
HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, USHORT flags, VARTYPE type);
HRESULT VariantChangeTypeEx(VARIANTARG* target, const VARIANTARG* source, LCID lcid, USHORT flags, VARTYPE type);

// Type libraries. A file is either a module (a shared library) carrying the
// library as resource TYPELIB 1 (or "path\N" for resource N), or a library
// file of its own.
HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** lib);
HRESULT LoadTypeLibEx(LPCOLESTR file, REGKIND kind, ITypeLib** lib);
// Finds HKCR\TypeLib\{libid}\major.minor\0\win64 and loads that file.
HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** lib);
// Writes HKCR\TypeLib\{libid}\major.minor (name, FLAGS, HELPDIR, 0\win64 =
// file) and HKCR\Interface\{iid} for each dispatch and dual interface.
HRESULT RegisterTypeLib(ITypeLib* lib, LPCOLESTR fullPath, LPCOLESTR helpDir);
HRESULT RegisterTypeLibForUser(ITypeLib* lib, OLECHAR* fullPath, OLECHAR* helpDir);
// Removes what RegisterTypeLib wrote, and the TypeLib and Interface keys
// when nothing else is left under them.
HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind);
HRESULT UnRegisterTypeLibForUser(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind);

// Dispatch through type information: names to member ids, and a call of
// the member through the instance's function table.
HRESULT DispGetIDsOfNames(ITypeInfo* info, OLECHAR** names, UINT count, DISPID* dispids);
HRESULT DispInvoke(void* instance, ITypeInfo* info, DISPID dispid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError);
// Calls slot offset / sizeof(void*) of instance's function table with the
// arguments (integer, pointer, BSTR and interface types; VT_R4/VT_R8 are
// refused with DISP_E_BADVARTYPE), the result stored as resultType.
HRESULT DispCallFunc(void* instance, ULONG_PTR offset, CALLCONV callConv, VARTYPE resultType, UINT count,
                     VARTYPE* types, VARIANTARG** values, VARIANT* result);

// The thread's error information (held with a reference).
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
}
#endif
