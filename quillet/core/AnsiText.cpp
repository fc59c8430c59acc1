/*
 * Converts through the comutil helpers, which allocate each result; the narrow copy is freed here.
 */
#include "AnsiText.h"

#include <memory>

bool BstrToAnsi(BSTR text, std::string& out) {
    std::unique_ptr<char[]> narrow(_com_util::ConvertBSTRToString(text));
    if (!narrow) return false;
    out = narrow.get();
    return true;
}

BSTR AnsiToBstr(const std::string& text) { return _com_util::ConvertStringToBSTR(text.c_str()); }
