#pragma once
// Conversions at the COM boundary between BSTRs and the narrow texts the
// control works with (the system ANSI code page).
#include <string>

#include <windows.h>

// Converts text up to its first NUL character. False when it cannot be
// converted or memory runs out; out is then unchanged.
bool BstrToAnsi(BSTR text, std::string& out);
// A new BSTR the caller frees with SysFreeString; null when memory runs out.
BSTR AnsiToBstr(const std::string& text);
