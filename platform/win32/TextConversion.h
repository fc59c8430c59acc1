#pragma once
// UTF-16 helpers of the layer and the narrow "ANSI code page" conversion:
// the character set of the current C locale (LC_CTYPE), or UTF-8 when that
// is the plain C/POSIX locale.
#include <string>

#include "windows.h"

namespace win32 {

size_t WideLength(LPCWSTR text);
bool EqualsIgnoreCase(const std::u16string& a, LPCWSTR b);
// Copies text into buffer (truncating, always NUL-terminated); returns the
// characters written without the NUL.
int CopyWide(const std::u16string& text, LPWSTR buffer, int size);

// Invalid input becomes U+FFFD (or '?' in a non-Unicode character set);
// with strict, false is returned instead.
bool Utf8ToUtf16(const char* text, size_t length, bool strict, std::u16string& out);
bool Utf16ToUtf8(const char16_t* text, size_t length, bool strict, std::string& out);
bool AnsiToUtf16(const char* text, size_t length, bool strict, std::u16string& out);
bool Utf16ToAnsi(const char16_t* text, size_t length, bool strict, std::string& out);

}  // namespace win32
