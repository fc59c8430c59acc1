// Modules from the loaded shared objects; BSTRs and the ANSI conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "windows.h"

namespace {

// The conversion does not write a terminator because n leaves the NUL out; the zero-filled array
// supplies it. One UTF-16 unit needs at most 3 bytes in UTF-8, so 4 * MAX_PATH leaves room to
// spare.
std::string FileNameOf(HMODULE module) {
    WCHAR buffer[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
    char narrow[4 * MAX_PATH] = {};
    WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), narrow, sizeof(narrow), nullptr, nullptr);
    return narrow;
}

// The size check must come first: with a longer suffix the unsigned subtraction would wrap around
// to a huge offset.
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(ModuleTest, ModulesAreTheLoadedSharedObjects) {
    HMODULE platform = nullptr;
    // FROM_ADDRESS makes the second argument an address inside the wanted module instead of a
    // name, hence the cast of a function pointer.
    ASSERT_TRUE(
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&CreateWindowExW), &platform));
    std::string path = FileNameOf(platform);
    EXPECT_EQ(path.front(), '/');
    EXPECT_TRUE(EndsWith(path, "/libquillet_platform.so")) << path;
    // The DLL name maps to the shared object's name, case-insensitively.
    EXPECT_EQ(GetModuleHandleA("Quillet_Platform.dll"), platform);
    EXPECT_EQ(GetModuleHandleA("libquillet_platform.so"), platform);
    EXPECT_EQ(GetModuleHandleA("quillet.dll"), nullptr);  // not loaded here

    // A null handle is the main program, found from its own address too.
    std::string program = FileNameOf(nullptr);
    EXPECT_TRUE(EndsWith(program, "/platform_win32_tests")) << program;
    HMODULE main = nullptr;
    ASSERT_TRUE(
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&FileNameOf), &main));
    EXPECT_EQ(main, GetModuleHandleA(nullptr));
    EXPECT_EQ(FileNameOf(main), program);

    // A path that does not fit is cut: the result equals the buffer size, and the last unit is
    // given up for the NUL, so four characters remain.
    WCHAR small[5];
    EXPECT_EQ(GetModuleFileNameW(platform, small, 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small[4], 0);
}

TEST(BstrTest, LengthPrefixedStringsKeepEmbeddedNuls) {
    BSTR text = SysAllocString(u"1.0.10.20200908");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 15u);
    EXPECT_EQ(SysStringByteLen(text), 30u);
    EXPECT_EQ(text[15], 0);
    SysFreeString(text);

    const WCHAR withNul[] = {u'a', 0, u'b'};
    // The explicit length carries the copy past the NUL in the middle, which SysAllocString would
    // take as the end.
    BSTR held = SysAllocStringLen(withNul, 3);
    EXPECT_EQ(SysStringLen(held), 3u);
    EXPECT_EQ(held[2], u'b');
    char* narrow = _com_util::ConvertBSTRToString(held);  // up to the first NUL
    EXPECT_STREQ(narrow, "a");
    // The narrow copy is an array the caller owns and frees with delete[]; a BSTR goes back
    // through SysFreeString.
    delete[] narrow;
    SysFreeString(held);

    BSTR zeroed = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(SysStringLen(zeroed), 4u);
    EXPECT_EQ(zeroed[0], 0);
    SysFreeString(zeroed);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_EQ(_com_util::ConvertBSTRToString(nullptr), nullptr);
    EXPECT_EQ(_com_util::ConvertStringToBSTR(nullptr), nullptr);
}

// The program runs in the C locale, whose ANSI code page is UTF-8.
TEST(AnsiConversionTest, RoundTripsUnicodeAndReplacesInvalidBytes) {
    struct Case {
        const char* narrow;
        std::u16string wide;
    };
    // The empty string must give a BSTR of length 0, not null. The last case is one four-byte
    // character that becomes a surrogate pair, so two units.
    for (const Case& c : {Case{"", u""}, Case{"rtsp://10.0.0.1/h264", u"rtsp://10.0.0.1/h264"},
                          Case{"宋体 é", u"宋体 é"}, Case{"\xF0\x9F\x8E\xA5", u"\U0001F3A5"}}) {
        BSTR b = _com_util::ConvertStringToBSTR(c.narrow);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(std::u16string(b, SysStringLen(b)), c.wide);
        char* back = _com_util::ConvertBSTRToString(b);
        EXPECT_STREQ(back, c.narrow);
        delete[] back;
        SysFreeString(b);
    }
    // The literal is split because "\xFFb" would read b as another hex digit. The stray FF gives
    // one U+FFFD, and the cut-off E4 B8 gives one for each byte.
    BSTR broken = _com_util::ConvertStringToBSTR(
        "a\xFF"
        "b\xE4\xB8");
    EXPECT_EQ(std::u16string(broken, SysStringLen(broken)), u"a\uFFFDb\uFFFD\uFFFD");
    SysFreeString(broken);

    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);  // with the NUL
    // C0 80 is an overlong form of NUL, which strict decoding refuses instead of replacing.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC0\x80", 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    WCHAR tiny[2];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, tiny, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(KernelTest, TickCountAdvancesAcrossASleep) {
    ULONGLONG start = GetTickCount64();
    Sleep(30);
    // The bound is one below the 30 ms slept, which allows for rounding to whole milliseconds.
    EXPECT_GE(GetTickCount64() - start, 29u);
}

}  // namespace
