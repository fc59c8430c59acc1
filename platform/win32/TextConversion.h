#pragma once
// The platform's one text-conversion module: UTF-8, UTF-16, code points, and
// the narrow "ANSI code page" (the character set of the current C locale
// (LC_CTYPE), or UTF-8 when that is the plain C/POSIX locale) and other
// character sets through iconv.
//
// One rule for invalid input everywhere: a stray, cut or overlong UTF-8
// sequence, an encoded surrogate or a value above U+10FFFF (each byte of it),
// a lone UTF-16 surrogate, or a byte a character set does not map becomes
// U+FFFD ('?' when writing to a character set without it). The functions
// with a strict argument return false instead when it is true.
#include <string>

#include "windows.h"

namespace win32 {

size_t WideLength(LPCWSTR text);
bool EqualsIgnoreCase(const std::u16string& a, LPCWSTR b);
// Copies text into buffer (truncating, always NUL-terminated); returns the
// characters written without the NUL.
int CopyWide(const std::u16string& text, LPWSTR buffer, int size);

// Code points, for drawing text.
std::u32string DecodeUtf8(const char* text, size_t length);
std::u32string DecodeUtf16(const char16_t* text, size_t length);

bool Utf8ToUtf16(const char* text, size_t length, bool strict, std::u16string& out);
bool Utf16ToUtf8(const char16_t* text, size_t length, bool strict, std::string& out);
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

bool AnsiToUtf16(const char* text, size_t length, bool strict, std::u16string& out);
bool Utf16ToAnsi(const char16_t* text, size_t length, bool strict, std::string& out);
// Text in the named iconv character set; false when iconv does not know it.
bool CharsetToUtf16(const char* charset, const char* text, size_t length, bool strict, std::u16string& out);

}  // namespace win32
