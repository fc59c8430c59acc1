#include "TextConversion.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace win32 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One code point read from a text: its value and the units it took; an
// invalid unit is read alone.
struct CodePoint {
    char32_t value;
    size_t units;
    bool valid;
};

// The shortest-form sequence of a Unicode scalar value at s[i].
CodePoint ReadUtf8(const unsigned char* s, size_t i, size_t length) {
    const unsigned char c = s[i];
    if (c < 0x80) return {c, 1, true};
    char32_t value = 0;
    size_t extra = 0;
    char32_t minimum = 0;
    if ((c & 0xE0) == 0xC0)
        value = c & 0x1F, extra = 1, minimum = 0x80;
    else if ((c & 0xF0) == 0xE0)
        value = c & 0x0F, extra = 2, minimum = 0x800;
    else if ((c & 0xF8) == 0xF0)
        value = c & 0x07, extra = 3, minimum = 0x10000;
    else
        return {kReplacement, 1, false};
    if (i + extra >= length) return {kReplacement, 1, false};
    for (size_t k = 1; k <= extra; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return {kReplacement, 1, false};
        value = (value << 6) | (s[i + k] & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {kReplacement, 1, false};
    return {value, extra + 1, true};
}

// A unit outside the surrogates, or a high surrogate followed by a low one.
CodePoint ReadUtf16(const char16_t* s, size_t i, size_t length) {
    const char32_t c = s[i];
    if (c < 0xD800 || c > 0xDFFF) return {c, 1, true};
    if (c <= 0xDBFF && i + 1 < length && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
        return {0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00), 2, true};
    return {kReplacement, 1, false};
}

void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendUtf16(char32_t c, std::u16string& out) {
    if (c >= 0x10000) {
        out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// Reads every code point of text with read and hands each to append; false
// at the first invalid one when strict.
template <typename Unit, typename Read, typename Append>
bool Convert(const Unit* text, size_t length, bool strict, Read read, Append append) {
    for (size_t i = 0; i < length;) {
        const CodePoint c = read(text, i, length);
        if (!c.valid && strict) return false;
        append(c.value);
        i += c.units;
    }
    return true;
}

const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

// The locale's character set, or empty for UTF-8 (also for C/POSIX).
std::string AnsiCharset() {
    const char* codeset = nl_langinfo(CODESET);
    // Plain ASCII, which the C locale reports, is a subset of UTF-8, so it can share that path.
    if (!codeset || !*codeset || !strcmp(codeset, "UTF-8") || !strcmp(codeset, "utf8") ||
        !strcmp(codeset, "ANSI_X3.4-1968") || !strcmp(codeset, "ASCII"))
        return std::string();
    return codeset;
}

// One iconv pass; each unconvertible input unit becomes replacement.
bool IconvConvert(const char* to, const char* from, const char* in, size_t inBytes, size_t unit, bool strict,
                  const std::string& replacement, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    char buffer[256];
    char* input = const_cast<char*>(in);
    bool ok = true;
    while (inBytes > 0) {
        char* output = buffer;
        size_t room = sizeof(buffer);
        size_t result = iconv(cd, &input, &inBytes, &output, &room);
        out.append(buffer, static_cast<size_t>(output - buffer));
        if (result != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (strict) {
            ok = false;
            break;
        }
        out += replacement;
        size_t skip = std::min(unit, inBytes);
        input += skip;
        inBytes -= skip;
    }
    iconv_close(cd);
    return ok;
}

}  // namespace

size_t WideLength(LPCWSTR text) {
    size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

bool EqualsIgnoreCase(const std::u16string& a, LPCWSTR b) {
    // A null b has length 0 and so equals an empty string.
    size_t n = WideLength(b);
    if (n != a.size()) return false;
    // Only A to Z are folded, so accented letters must match exactly.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (size_t i = 0; i < n; ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

int CopyWide(const std::u16string& text, LPWSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Leaves room for the terminator: "hello" with size 4 becomes "hel" and returns 3.
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

std::u32string DecodeUtf8(const char* text, size_t length) {
    std::u32string out;
    Convert(Bytes(text), length, false, ReadUtf8, [&](char32_t c) { out.push_back(c); });
    return out;
}

std::u32string DecodeUtf16(const char16_t* text, size_t length) {
    std::u32string out;
    Convert(text, length, false, ReadUtf16, [&](char32_t c) { out.push_back(c); });
    return out;
}

bool Utf8ToUtf16(const char* text, size_t length, bool strict, std::u16string& out) {
    out.clear();
    return Convert(Bytes(text), length, strict, ReadUtf8, [&](char32_t c) { AppendUtf16(c, out); });
}

bool Utf16ToUtf8(const char16_t* text, size_t length, bool strict, std::string& out) {
    out.clear();
    return Convert(text, length, strict, ReadUtf16, [&](char32_t c) { AppendUtf8(c, out); });
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    Utf8ToUtf16(text.data(), text.size(), false, out);
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    Utf16ToUtf8(text.data(), text.size(), false, out);
    return out;
}

bool CharsetToUtf16(const char* charset, const char* text, size_t length, bool strict, std::u16string& out) {
    std::string bytes;
    const char replacement[2] = {'\xFD', '\xFF'};  // U+FFFD, little-endian
    if (!IconvConvert("UTF-16LE", charset, text, length, 1, strict, std::string(replacement, 2), bytes)) return false;
    out.assign(bytes.size() / 2, 0);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return true;
}

bool AnsiToUtf16(const char* text, size_t length, bool strict, std::u16string& out) {
    std::string charset = AnsiCharset();
    if (charset.empty()) return Utf8ToUtf16(text, length, strict, out);
    return CharsetToUtf16(charset.c_str(), text, length, strict, out);
}

bool Utf16ToAnsi(const char16_t* text, size_t length, bool strict, std::string& out) {
    std::string charset = AnsiCharset();
    if (charset.empty()) return Utf16ToUtf8(text, length, strict, out);
    std::string bytes(length * 2, '\0');
    for (size_t i = 0; i < length; ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return IconvConvert(charset.c_str(), "UTF-16LE", bytes.data(), bytes.size(), 2, strict, "?", out);
}

}  // namespace win32
