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
// comes with the COM layer: its oaidl.h declares them after the types they
// take, so either header may come first.
#if __has_include("oaidl.h")
#include "oaidl.h"
#endif
