#include <gtest/gtest.h>

#include "Utf.h"

namespace {

// Valid texts convert both ways unchanged; what is not valid reads as
// Latin-1 / its own code when kept and as U+FFFD when replaced.
TEST(GdiUtf, InvalidInputIsKeptOrReplaced) {
    struct Case {
        std::string utf8;
        std::u32string kept;
        std::u32string replaced;
    };
    const Case cases[] = {
        {"a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", U"a\u00E9\u4E2D\U0001F600", U"a\u00E9\u4E2D\U0001F600"},
        {"\x80z", U"\u0080z", U"\uFFFDz"},               // a stray continuation byte
        {"\xC0\x80", U"\u00C0\u0080", U"\uFFFD\uFFFD"},  // an overlong lead
        {"\xE4\xB8", U"\u00E4\u00B8", U"\uFFFD\uFFFD"},  // a sequence cut short
        {"\xF8\x88\x80\x80", U"\u00F8\u0088\u0080\u0080", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.kept, gdi::DecodeUtf8(c.utf8.data(), c.utf8.size())) << c.utf8;
        EXPECT_EQ(c.replaced, gdi::DecodeUtf8(c.utf8.data(), c.utf8.size(), gdi::enInvalidReplaced)) << c.utf8;
        EXPECT_EQ(gdi::EncodeUtf16(c.replaced), gdi::Utf8ToUtf16(c.utf8)) << c.utf8;
    }

    const std::u16string pair = u"x\U0001F600";
    EXPECT_EQ("x\xF0\x9F\x98\x80", gdi::Utf16ToUtf8(pair));
    const std::u16string lone{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    EXPECT_EQ((std::u32string{U'a', char32_t(0xD800), U'b', char32_t(0xDC00)}),
              gdi::DecodeUtf16(lone.data(), lone.size()));
    EXPECT_EQ(
        "a\xEF\xBF\xBD"
        "b\xEF\xBF\xBD",
        gdi::Utf16ToUtf8(lone));
}

}  // namespace
