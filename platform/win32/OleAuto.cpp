// BSTRs and the narrow/wide conversions.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "TextConversion.h"
#include "windows.h"

namespace {

// The length prefix sits in the 4 bytes before the characters; the block
// starts 8 bytes before them to keep the characters 8-byte aligned.
constexpr size_t kHeader = 8;

// With a block at 0x1000 the characters start at 0x1008 and the prefix sits at 0x1004.
uint32_t* LengthPrefix(BSTR text) { return reinterpret_cast<uint32_t*>(text) - 1; }

// Writes converted units to out (or only counts with outSize 0), as the
// Win32 conversion functions do.
template <typename Unit>
int Deliver(const std::basic_string<Unit>& converted, Unit* out, int outSize) {
    // The result is an int, so a longer text could not be reported.
    if (converted.size() > static_cast<size_t>(INT32_MAX)) return 0;
    int needed = static_cast<int>(converted.size());
    // Tested before out, so a caller who only wants the size can pass a null buffer.
    if (outSize == 0) return needed;
    if (!out || outSize < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The copy is all or nothing and adds no terminator; there is one only if the converted input
    // included it.
    std::memcpy(out, converted.data(), converted.size() * sizeof(Unit));
    return needed;
}

}  // namespace

extern "C" {

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
    // Keeps the whole block, with header and terminator, within 32 bits, so the byte count always
    // fits the prefix.
    if (bytes > UINT32_MAX - kHeader - sizeof(OLECHAR)) return nullptr;
    // Zeroed memory supplies the terminator, and also the characters when text is null. The prefix
    // counts bytes without the terminator, so "abc" stores 6.
    auto* block = static_cast<char*>(std::calloc(1, kHeader + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    BSTR result = reinterpret_cast<BSTR>(block + kHeader);
    *LengthPrefix(result) = static_cast<uint32_t>(bytes);
    if (text) std::memcpy(result, text, bytes);
    return result;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    // Stops at the first null character; text with embedded nulls has to go through
    // SysAllocStringLen.
    return SysAllocStringLen(text, static_cast<UINT>(win32::WideLength(text)));
}

void SysFreeString(BSTR text) {
    // Steps back to the start of the block, so text must be a pointer that SysAllocStringLen
    // returned.
    if (text) std::free(reinterpret_cast<char*>(text) - kHeader);
}

UINT SysStringByteLen(BSTR text) { return text ? *LengthPrefix(text) : 0; }

// A null string counts as empty. For "abc" the 6 bytes give 3 characters.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideSize) {
    if (!text || length < -1 || wideSize < 0 || (codePage != CP_ACP && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A length of -1 takes in the terminator, which is then converted and counted: "abc" gives 4.
    // With an explicit length of 3 the result is 3 and the output is not terminated.
    size_t n = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    std::u16string converted;
    bool ok = codePage == CP_UTF8 ? win32::Utf8ToUtf16(text, n, strict, converted)
                                  : win32::AnsiToUtf16(text, n, strict, converted);
    if (!ok) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return Deliver(converted, wide, wideSize);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int length, LPSTR text, int textSize, LPCSTR,
                        BOOL* usedDefaultChar) {
    if (!wide || length < -1 || textSize < 0 || (codePage != CP_ACP && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (usedDefaultChar) *usedDefaultChar = FALSE;
    // As in MultiByteToWideChar, -1 includes the terminator and an explicit length may span
    // embedded nulls.
    size_t n = length == -1 ? win32::WideLength(wide) + 1 : static_cast<size_t>(length);
    bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    std::string converted;
    bool ok = codePage == CP_UTF8 ? win32::Utf16ToUtf8(wide, n, strict, converted)
                                  : win32::Utf16ToAnsi(wide, n, strict, converted);
    if (!ok) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return Deliver(converted, text, textSize);
}
}

namespace _com_util {

char* ConvertBSTRToString(BSTR text) {
    if (!text) return nullptr;
    std::string narrow;
    // Measured up to the first null character instead of by the length prefix, so anything after
    // an embedded null is dropped.
    win32::Utf16ToAnsi(text, win32::WideLength(text), false, narrow);
    // The caller owns the array and must release it with delete[]; null means that memory ran out.
    char* result = new (std::nothrow) char[narrow.size() + 1];
    if (result) std::memcpy(result, narrow.c_str(), narrow.size() + 1);
    return result;
}

BSTR ConvertStringToBSTR(const char* text) {
    if (!text) return nullptr;
    std::u16string wide;
    win32::AnsiToUtf16(text, std::strlen(text), false, wide);
    // The caller owns the result and frees it with SysFreeString.
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

}  // namespace _com_util
