// The type-library loader on libraries written here byte by byte and on the
// control's own library cut short: what is not a well-formed library is
// refused, never read past its end or into values its enums do not have.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TypeLibData.h"

namespace {

// Little-endian fields in the loader's layout.
class LibBytes {
public:
    LibBytes& Number(uint64_t value, size_t size) {
        for (size_t i = 0; i < size; ++i) m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    LibBytes& Text(const std::string& text) {
        Number(text.size(), 4);
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    LibBytes& Guid() { return Number(0, 8).Number(0, 8); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// A library of one type with one function of no parameters returning HRESULT.
std::vector<uint8_t> OneFunctionLibrary(uint16_t typeKind, uint16_t invokeKind) {
    LibBytes out;
    out.Number('Q' | 'T' << 8 | 'L' << 16 | 'B' << 24, 4).Number(1, 4).Guid();
    out.Number(1, 2).Number(0, 2).Number(0, 4).Number(0, 2).Number(65001, 4).Text("Lib").Text("");
    out.Number(1, 4);                                                  // one type
    out.Number(typeKind, 2).Number(0, 2).Guid().Text("IThing").Text("").Number(1, 2).Number(0, 2);
    out.Number(0, 2);                                                  // no implemented types
    out.Number(1, 2);                                                  // one function
    out.Number(7, 4).Number(invokeKind, 2).Number(-1, 2).Number(VT_HRESULT, 2).Text("Go").Text("").Number(0, 2);
    return out.Bytes();
}

TEST(TypeLibData, KindsOutsideTheirEnumsAreRefused) {
    const struct {
        uint16_t typeKind, invokeKind;
        bool parses;
    } cases[] = {
        {TKIND_DISPATCH, INVOKE_FUNC, true},
        {TKIND_INTERFACE, INVOKE_PROPERTYPUTREF, true},
        {TKIND_UNION, INVOKE_PROPERTYGET, true},
        {TKIND_MAX, INVOKE_FUNC, false},
        {0xFFFF, INVOKE_FUNC, false},
        {TKIND_DISPATCH, 0, false},
        {TKIND_DISPATCH, INVOKE_FUNC | INVOKE_PROPERTYGET, false},
        {TKIND_DISPATCH, 256, false},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = OneFunctionLibrary(c.typeKind, c.invokeKind);
        com::LibData lib;
        EXPECT_EQ(c.parses, com::ParseTypeLib(bytes.data(), bytes.size(), lib))
            << "kind " << c.typeKind << ", invkind " << c.invokeKind;
    }
}

TEST(TypeLibData, TheControlsLibraryParsesWholeAndNoPrefixOfItDoes) {
    std::ifstream in(QUILLET_TLB_PATH, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(bytes.size(), 64u);
    com::LibData whole;
    ASSERT_TRUE(com::ParseTypeLib(bytes.data(), bytes.size(), whole));
    EXPECT_FALSE(whole.types.empty());
    for (size_t size = 0; size < bytes.size(); ++size) {
        com::LibData cut;
        // A copy of exactly `size` bytes, so a read past it is a fault.
        const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        ASSERT_FALSE(com::ParseTypeLib(prefix.data(), prefix.size(), cut)) << size << " bytes";
    }
}

}  // namespace
