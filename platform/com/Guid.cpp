// GUID texts and task memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "windows.h"

namespace {

// Returns -1 for anything but a hex digit. That includes the terminating zero, which is how
// ReadHex stops at the end of a text that is too short.
int HexValue(OLECHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads `digits` hex digits at text[*pos].
bool ReadHex(LPCOLESTR text, size_t& pos, int digits, uint32_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        int digit = HexValue(text[pos]);
        if (digit < 0) return false;
        // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
        // Eight digits just fill the 32 bits.
        value = value * 16 + static_cast<uint32_t>(digit);
        ++pos;
    }
    return true;
}

// Moves pos only on a match. As c is never zero here, pos cannot step past the terminator.
bool Expect(LPCOLESTR text, size_t& pos, OLECHAR c) {
    if (text[pos] != c) return false;
    ++pos;
    return true;
}

// Accepts only the braced form with all its dashes and nothing after the closing brace. On failure
// guid may be partly filled, so CLSIDFromString parses into a local.
bool ParseGuid(LPCOLESTR text, GUID& guid) {
    if (!text) return false;
    size_t pos = 0;
    uint32_t part = 0;
    if (!Expect(text, pos, u'{') || !ReadHex(text, pos, 8, part)) return false;
    guid.Data1 = part;
    if (!Expect(text, pos, u'-') || !ReadHex(text, pos, 4, part)) return false;
    guid.Data2 = static_cast<uint16_t>(part);
    if (!Expect(text, pos, u'-') || !ReadHex(text, pos, 4, part)) return false;
    guid.Data3 = static_cast<uint16_t>(part);
    if (!Expect(text, pos, u'-')) return false;
    for (int i = 0; i < 8; ++i) {
        // The last dash falls after the second byte of Data4, splitting its eight bytes into two
        // and six.
        if (i == 2 && !Expect(text, pos, u'-')) return false;
        if (!ReadHex(text, pos, 2, part)) return false;
        guid.Data4[i] = static_cast<uint8_t>(part);
    }
    return Expect(text, pos, u'}') && text[pos] == 0;
}

// The text takes 38 characters and a terminator, hence 39. The caller owns the block and frees it
// with CoTaskMemFree.
HRESULT GuidToTaskText(REFGUID guid, LPOLESTR* text) {
    if (!text) return E_INVALIDARG;
    *text = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (!*text) return E_OUTOFMEMORY;
    StringFromGUID2(guid, *text, 39);
    return S_OK;
}

}  // namespace

extern "C" {

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (!clsid) return E_INVALIDARG;
    GUID parsed{};
    if (!ParseGuid(text, parsed)) {
        *clsid = GUID_NULL;
        return CO_E_CLASSSTRING;
    }
    *clsid = parsed;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, LPIID iid) {
    if (!iid) return E_INVALIDARG;
    // Any parse failure is reported as E_INVALIDARG, but iid has still been set to GUID_NULL by
    // then.
    return CLSIDFromString(text, iid) == S_OK ? S_OK : E_INVALIDARG;
}

// Returns the characters written, terminator included, or 0 if the buffer is missing or too small.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size) {
    if (!text || size < 39) return 0;
    char narrow[40];
    std::snprintf(narrow, sizeof narrow, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    for (int i = 0; i < 39; ++i)
        text[i] = static_cast<OLECHAR>(narrow[i]);
    return 39;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) { return GuidToTaskText(clsid, text); }
HRESULT StringFromIID(REFIID iid, LPOLESTR* text) { return GuidToTaskText(iid, text); }

// A request for zero bytes becomes one byte, so a null result means failure and nothing else.
LPVOID CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }
// realloc with size zero may free the block; asking for one byte keeps it allocated.
LPVOID CoTaskMemRealloc(LPVOID block, size_t size) { return std::realloc(block, size ? size : 1); }
void CoTaskMemFree(LPVOID block) { std::free(block); }

}  // extern "C"
