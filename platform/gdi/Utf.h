#pragma once
// Text encodings the graphics layer meets: UTF-8 narrow texts (bytes of
// invalid sequences read as Latin-1), UTF-16 wide texts, code points between.
#include <string>

namespace gdi {

// How a decoder reads what is not part of a valid sequence (a stray or cut
// UTF-8 byte, a lone UTF-16 surrogate): kept (the byte as Latin-1, the
// surrogate as its own code) or replaced by U+FFFD.
enum enInvalidText { enInvalidKept, enInvalidReplaced };

std::u32string DecodeUtf8(const char* text, size_t length, enInvalidText invalid = enInvalidKept);
std::u32string DecodeUtf16(const char16_t* text, size_t length, enInvalidText invalid = enInvalidKept);
std::string EncodeUtf8(const std::u32string& text);
std::u16string EncodeUtf16(const std::u32string& text);

// Whole texts between UTF-8 and UTF-16 (BSTRs), invalid input as U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace gdi
