/*
 * Converts text between UTF-8, UTF-16 and the locale's character set, and holds small helpers for
 * wide strings. The UTF converters work by hand; the two Ansi functions ask AnsiCharset and either
 * pass the text on to them or run iconv with little-endian UTF-16 on the other side. In strict
 * mode bad input makes a conversion return false, otherwise a replacement is written and the work
 * goes on. False also comes back when iconv cannot open the conversion, strict or not.
 */
#include "TextConversion.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace win32 {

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

bool Utf8ToUtf16(const char* text, size_t length, bool strict, std::u16string& out) {
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        unsigned char c = s[i];
        char32_t cp = 0;
        size_t extra = 0;
        // Smallest code point that needs this many bytes. It rejects overlong forms such as C0 80,
        // which decodes to 0 but is below 0x80.
        char32_t minimum = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, extra = 1, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, extra = 2, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, extra = 3, minimum = 0x10000;
        } else {
            // Marks a byte that cannot start a sequence.
            extra = SIZE_MAX;
        }
        // The marker is tested first because adding it to i would wrap around. A sequence cut off
        // by the end of the text is invalid too.
        bool valid = extra != SIZE_MAX && i + extra < length;
        for (size_t k = 1; valid && k <= extra; ++k) {
            valid = (s[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        valid = valid && cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!valid) {
            if (strict) return false;
            out.push_back(0xFFFD);
            // Only one byte is skipped, so the next is tried as a new start: E2 41 gives U+FFFD
            // and then "A".
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return true;
}

bool Utf16ToUtf8(const char16_t* text, size_t length, bool strict, std::string& out) {
    out.clear();
    for (size_t i = 0; i < length; ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Reverses the split above: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of i consumes the second half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (strict) return false;
            // A surrogate without its partner becomes U+FFFD, written as EF BF BD.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // U+20AC becomes E2 82 AC: 4, 6 and 6 bits behind the marker bits.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return true;
}

namespace {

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
bool IconvConvert(const std::string& to, const std::string& from, const char* in, size_t inBytes, size_t unit,
                  bool strict, const std::string& replacement, std::string& out) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    char buffer[256];
    char* input = const_cast<char*>(in);
    bool ok = true;
    while (inBytes > 0) {
        char* output = buffer;
        size_t room = sizeof(buffer);
        size_t result = iconv(cd, &input, &inBytes, &output, &room);
        // iconv may stop after converting part of the input, so what it wrote is kept whatever the
        // result.
        out.append(buffer, static_cast<size_t>(output - buffer));
        if (result != static_cast<size_t>(-1)) continue;
        // Only the 256-byte buffer was full; input and inBytes have moved on, and the next round
        // continues there with an empty buffer.
        if (errno == E2BIG) continue;
        if (strict) {
            ok = false;
            break;
        }
        out += replacement;
        // iconv stops at the unit it could not convert, so one unit is stepped over: 1 byte for
        // locale text, 2 for UTF-16. The minimum covers a shorter rest at the end.
        size_t skip = std::min(unit, inBytes);
        input += skip;
        inBytes -= skip;
    }
    iconv_close(cd);
    return ok;
}

}  // namespace

bool AnsiToUtf16(const char* text, size_t length, bool strict, std::u16string& out) {
    std::string charset = AnsiCharset();
    if (charset.empty()) return Utf8ToUtf16(text, length, strict, out);
    std::string bytes;
    const char replacement[2] = {'\xFD', '\xFF'};  // U+FFFD, little-endian
    // Naming the byte order keeps iconv from putting a byte order mark in front.
    if (!IconvConvert("UTF-16LE", charset, text, length, 1, strict, std::string(replacement, 2), bytes)) return false;
    // Units are put together from byte pairs by shifting, which gives the same result on any host
    // byte order: AC 20 becomes 0x20AC.
    out.assign(bytes.size() / 2, 0);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return true;
}

bool Utf16ToAnsi(const char16_t* text, size_t length, bool strict, std::string& out) {
    std::string charset = AnsiCharset();
    if (charset.empty()) return Utf16ToUtf8(text, length, strict, out);
    std::string bytes(length * 2, '\0');
    for (size_t i = 0; i < length; ++i) {
        // Low byte first, to match the UTF-16LE named in the iconv call.
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return IconvConvert(charset, "UTF-16LE", bytes.data(), bytes.size(), 2, strict, "?", out);
}

}  // namespace win32
