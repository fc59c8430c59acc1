#pragma once
// Text encodings the graphics layer meets: UTF-8 narrow texts (bytes of
// invalid sequences read as Latin-1), UTF-16 wide texts, code points between.
#include <string>

namespace gdi {

std::u32string DecodeUtf8(const char* text, size_t length);
std::u32string DecodeUtf16(const char16_t* text, size_t length);
std::string EncodeUtf8(const std::u32string& text);
std::u16string EncodeUtf16(const std::u32string& text);

}  // namespace gdi
