#include <gtest/gtest.h>

#include "TextConversion.h"

namespace {

// Every decoder follows one rule for input that is not valid: each byte of a
// bad UTF-8 sequence and each lone UTF-16 surrogate becomes U+FFFD, or, when
// strict, the conversion fails.
TEST(TextConversionTest, InvalidInputBecomesReplacementCharacter) {
    struct Case {
        std::string utf8;
        std::u32string decoded;
    };
    const Case cases[] = {
        {"a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", U"a\u00E9\u4E2D\U0001F600"},
        {"\x80z", U"\uFFFDz"},                                  // a stray continuation byte
        {"\xC0\x80", U"\uFFFD\uFFFD"},                          // an overlong lead
        {"\xE4\xB8", U"\uFFFD\uFFFD"},                          // a sequence cut short
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},                // an encoded surrogate
        {"\xF8\x88\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},      // beyond U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.decoded, win32::DecodeUtf8(c.utf8.data(), c.utf8.size())) << c.utf8;
        std::u16string wide;
        const bool valid = c.decoded.find(U'\uFFFD') == std::u32string::npos;
        EXPECT_EQ(valid, win32::Utf8ToUtf16(c.utf8.data(), c.utf8.size(), true, wide)) << c.utf8;
        const std::u16string lenient = win32::Utf8ToUtf16(c.utf8);
        EXPECT_EQ(c.decoded, win32::DecodeUtf16(lenient.data(), lenient.size())) << c.utf8;
    }

    EXPECT_EQ("x\xF0\x9F\x98\x80", win32::Utf16ToUtf8(u"x\U0001F600"));
    const std::u16string lone{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    EXPECT_EQ(U"a\uFFFDb\uFFFD", win32::DecodeUtf16(lone.data(), lone.size()));
    EXPECT_EQ("a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD",
              win32::Utf16ToUtf8(lone));
    std::string narrow;
    EXPECT_FALSE(win32::Utf16ToUtf8(lone.data(), lone.size(), true, narrow));
}

// A named character set goes through iconv with the same rule; an unknown
// one is refused.
TEST(TextConversionTest, CharsetsThroughIconv) {
    std::u16string wide;
    ASSERT_TRUE(win32::CharsetToUtf16("ISO-8859-1", "caf\xE9", 4, false, wide));
    EXPECT_EQ(u"caf\u00E9", wide);
    ASSERT_TRUE(win32::CharsetToUtf16("UTF-8", "a\x80", 2, false, wide));
    EXPECT_EQ(u"a\uFFFD", wide);
    EXPECT_FALSE(win32::CharsetToUtf16("NO-SUCH-CHARSET", "a", 1, false, wide));
}

}  // namespace
