/*
 * Converts text between UTF-8, UTF-16 and code points held in a std::u32string. Each decoder walks
 * its input once and turns what does not form a sequence into a code point of its own, kept or
 * replaced as the caller asks, so decoding has no failure result. The two whole-text functions
 * chain one encoding's decoder to the other's encoder.
 */
#include "Utf.h"

namespace gdi {

std::u32string DecodeUtf8(const char* text, size_t length, enInvalidText invalid) {
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        unsigned char c = p[i];
        // C0, C1 and F5 upward get 0, like ASCII and continuation bytes, since no valid sequence
        // starts with them.
        int extra = (c >= 0xC2 && c < 0xE0) ? 1 : (c >= 0xE0 && c < 0xF0) ? 2 : (c >= 0xF0 && c < 0xF5) ? 3 : 0;
        // The mask drops the length bits of the lead byte. For E2 82 AC, E2 gives 2, then 82 makes
        // it 0x82 and AC makes it 0x20AC.
        char32_t code = c & (0x3F >> extra);
        bool valid = extra > 0 && i + extra < length;
        for (int k = 1; valid && k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (valid) {
            out += code;
            i += extra + 1;
        } else {
            const bool stray = c >= 0x80;
            // ASCII, or a stray byte read as Latin-1 or replaced
            out += stray && invalid == enInvalidReplaced ? U'\xFFFD' : static_cast<char32_t>(c);
            // One byte is consumed even when a longer sequence broke off, so the bytes after it
            // are examined afresh and a valid character among them is not lost.
            ++i;
        }
    }
    return out;
}

std::u32string DecodeUtf16(const char16_t* text, size_t length, enInvalidText invalid) {
    std::u32string out;
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 and 0x10000 gives 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000 && invalid == enInvalidReplaced) {
            c = 0xFFFD;  // a lone surrogate
        }
        out += c;
    }
    return out;
}

std::string EncodeUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string EncodeUtf16(const std::u32string& text) {
    std::u16string out;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            // The 20 bits left after subtracting 0x10000 are split in halves: 0x1F600 leaves
            // 0xF600, which gives D83D and DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    return EncodeUtf8(DecodeUtf16(text.data(), text.size(), enInvalidReplaced));
}

std::u16string Utf8ToUtf16(const std::string& text) {
    return EncodeUtf16(DecodeUtf8(text.data(), text.size(), enInvalidReplaced));
}

}  // namespace gdi
