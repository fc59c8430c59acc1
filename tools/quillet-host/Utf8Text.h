#pragma once
// UTF-8 <-> UTF-16 for the texts crossing between the script (UTF-8) and
// the control's BSTRs.
#include <string>

std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);
