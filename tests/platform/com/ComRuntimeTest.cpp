// The COM runtime's own services: GUID texts, apartments and variant
// conversions.
#include <thread>

#include <gtest/gtest.h>

#include "windows.h"

namespace {

// Checks the COM runtime calls directly, without a fixture: a GUID goes to text and back,
// apartments are entered and left on several threads, and variants are converted, copied and
// cleared. The apartment test depends on the order of its calls, because each successful
// initialisation of a thread has to be matched by one CoUninitialize. The conversion test is
// driven by a table of Conversion rows, while the last test covers references, ownership of
// strings and an invalid type.
constexpr GUID kSample = {0x2394BA04, 0x4CA8, 0x4B11, {0xA5, 0xEE, 0x16, 0x2B, 0x35, 0x3A, 0x05, 0xD3}};

TEST(ComGuid, TextsRoundTripAndMalformedOnesAreRefused) {
    // The text has 38 characters, braces included, and the terminator makes 39; one element fewer
    // gives 0 in place of a cut text.
    OLECHAR text[39];
    ASSERT_EQ(39, StringFromGUID2(kSample, text, 39));
    EXPECT_EQ(std::u16string(u"{2394BA04-4CA8-4B11-A5EE-162B353A05D3}"), text);
    EXPECT_EQ(0, StringFromGUID2(kSample, text, 38));
    GUID parsed{};
    EXPECT_EQ(S_OK, CLSIDFromString(u"{2394ba04-4ca8-4b11-a5ee-162b353a05d3}", &parsed)) << "either case";
    EXPECT_TRUE(IsEqualGUID(kSample, parsed));
    // One fault each: empty, no braces, a digit short, a trailing character, a space for a hyphen,
    // and a digit that is not hexadecimal.
    for (const char16_t* bad : {u"", u"2394BA04-4CA8-4B11-A5EE-162B353A05D3", u"{2394BA04-4CA8-4B11-A5EE-162B353A05D}",
                                u"{2394BA04-4CA8-4B11-A5EE-162B353A05D3}x", u"{2394BA04 4CA8-4B11-A5EE-162B353A05D3}",
                                u"{G394BA04-4CA8-4B11-A5EE-162B353A05D3}"}) {
        EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(bad, &parsed));
        // On the first pass parsed still holds kSample, so this shows that a refused text resets
        // the output to GUID_NULL.
        EXPECT_TRUE(IsEqualGUID(GUID_NULL, parsed));
    }
    EXPECT_EQ(E_INVALIDARG, IIDFromString(u"nonsense", &parsed));
}

TEST(ComApartment, EachThreadHasItsOwnAndKeepsItsModel) {
    EXPECT_EQ(0u, CoGetCurrentApartmentId());
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // S_FALSE counts as an initialisation too, while the refused change of model below does not;
    // hence exactly two CoUninitialize calls at the end.
    EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    const DWORD mine = CoGetCurrentApartmentId();
    DWORD other = 0;
    DWORD shared[2] = {};
    // Joining at once lets other be read without a lock and means this thread has left its
    // apartment before the next ones start.
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        other = CoGetCurrentApartmentId();
        CoUninitialize();
    }).join();
    // The two threads run one after the other, so the shared id has to be the same even though
    // they never overlap.
    for (DWORD& id : shared)
        std::thread([&] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            id = CoGetCurrentApartmentId();
            CoUninitialize();
        }).join();
    EXPECT_NE(mine, other);
    EXPECT_EQ(shared[0], shared[1]) << "one multithreaded apartment";
    CoUninitialize();
    EXPECT_NE(0u, CoGetCurrentApartmentId()) << "one initialisation is left";
    CoUninitialize();
    EXPECT_EQ(0u, CoGetCurrentApartmentId());
}

// One row of the table; expectedText is compared for VT_BSTR targets, expectedNumber for the
// others, and neither when result is a failure.
struct Conversion {
    VARTYPE from;
    LONG number;           // the source value for numeric sources
    const char16_t* text;  // the source value for VT_BSTR sources
    VARTYPE to;
    USHORT flags;
    HRESULT result;
    LONG expectedNumber;
    const char16_t* expectedText;
};

TEST(ComVariant, ChangeTypeConvertsTheAutomationTypes) {
    const Conversion cases[] = {
        {VT_I4, 42, nullptr, VT_BSTR, 0, S_OK, 0, u"42"},
        {VT_I4, -7, nullptr, VT_BSTR, 0, S_OK, 0, u"-7"},
        {VT_BSTR, 0, u" 17 ", VT_I4, 0, S_OK, 17, nullptr},
        {VT_BSTR, 0, u"2.5", VT_I4, 0, S_OK, 2, nullptr},  // halves round to even
        {VT_BSTR, 0, u"x1", VT_I4, 0, DISP_E_TYPEMISMATCH, 0, nullptr},
        {VT_BSTR, 0, u"", VT_I4, 0, DISP_E_TYPEMISMATCH, 0, nullptr},
        {VT_I4, 70000, nullptr, VT_I2, 0, DISP_E_OVERFLOW, 0, nullptr},
        {VT_I4, -1, nullptr, VT_UI4, 0, DISP_E_OVERFLOW, 0, nullptr},
        {VT_BOOL, VARIANT_TRUE, nullptr, VT_BSTR, 0, S_OK, 0, u"-1"},
        {VT_BOOL, VARIANT_TRUE, nullptr, VT_BSTR, VARIANT_ALPHABOOL, S_OK, 0, u"True"},
        {VT_I4, 5, nullptr, VT_BOOL, 0, S_OK, VARIANT_TRUE, nullptr},
        {VT_EMPTY, 0, nullptr, VT_BSTR, 0, S_OK, 0, u""},
        {VT_NULL, 0, nullptr, VT_I4, 0, DISP_E_TYPEMISMATCH, 0, nullptr},
        {VT_I4, 1, nullptr, VT_DISPATCH, 0, DISP_E_TYPEMISMATCH, 0, nullptr},
    };
    // Range failures are told apart from type failures: 70000 exceeds the 32767 a VT_I2 holds and
    // -1 has no unsigned value, so both overflow, whereas "x1" is a type mismatch.
    for (const Conversion& c : cases) {
        VARIANT source;
        VariantInit(&source);
        // The type decides which union member is filled; for VT_EMPTY and VT_NULL the stored
        // number has no meaning.
        source.vt = c.from;
        if (c.from == VT_BSTR)
            source.bstrVal = SysAllocString(c.text);
        else if (c.from == VT_BOOL)
            source.boolVal = static_cast<VARIANT_BOOL>(c.number);
        else
            source.lVal = c.number;
        VARIANT target;
        VariantInit(&target);
        const HRESULT hr = VariantChangeType(&target, &source, c.flags, c.to);
        EXPECT_EQ(c.result, hr) << c.from << " -> " << c.to;
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(c.to, target.vt);
            // A null BSTR means an empty string in Automation, so it is read as one before the
            // comparison.
            if (c.to == VT_BSTR)
                EXPECT_EQ(std::u16string(c.expectedText), target.bstrVal ? target.bstrVal : u"");
            else if (c.to == VT_BOOL)
                EXPECT_EQ(c.expectedNumber, target.boolVal);
            else
                EXPECT_EQ(c.expectedNumber, target.lVal);
        } else {
            EXPECT_EQ(VT_EMPTY, target.vt) << "a failed conversion leaves the target alone";
        }
        VariantClear(&target);
        VariantClear(&source);
    }
}

TEST(ComVariant, ReferencesAreReadAndCopiesOwnTheirText) {
    LONG number = 99;
    VARIANT reference;
    VariantInit(&reference);
    // A by-reference variant only points at number and owns nothing, which is why it is not
    // cleared at the end.
    reference.vt = VT_BYREF | VT_I4;
    reference.plVal = &number;
    VARIANT text;
    VariantInit(&text);
    ASSERT_EQ(S_OK, VariantChangeType(&text, &reference, 0, VT_BSTR));
    EXPECT_EQ(std::u16string(u"99"), text.bstrVal);

    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(S_OK, VariantCopy(&copy, &text));
    // Different pointers mean each variant owns its string, so clearing both below does not free
    // one string twice.
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    // In place: the source is the target.
    ASSERT_EQ(S_OK, VariantChangeType(&copy, &copy, 0, VT_I4));
    // The text "99" has to be read before the string in the same variant is replaced by the
    // number.
    EXPECT_EQ(VT_I4, copy.vt);
    EXPECT_EQ(99, copy.lVal);
    VariantClear(&text);
    VariantClear(&copy);
    EXPECT_EQ(VT_EMPTY, text.vt);

    VARIANT odd;
    VariantInit(&odd);
    // No variant may hold this type, so VariantClear has to report it and cannot know what to
    // free.
    odd.vt = 0x0FFF;
    EXPECT_EQ(DISP_E_BADVARTYPE, VariantClear(&odd));
}

}  // namespace
