#include "TypeLibData.h"

#include <cstring>

#include "TextConversion.h"

namespace com {

namespace {

// A cursor over a buffer it doesn't own, which must outlive it. m_pos never exceeds m_size, so the
// difference of the two can't wrap, and nothing sets m_ok back to true.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Bytes(void* out, size_t n) {
        // Compares with what is left rather than adding to m_pos, which could overflow. At
        // position 8 of 10 a request for 4 fails and leaves the position where it was.
        if (m_size - m_pos < n) return m_ok = false;
        std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }
    template <typename T>
    T Number() {
        // Starts as zeros so that a failed read yields 0. The bytes are joined lowest first on any
        // host: 34 12 gives 0x1234, and FF FF read as int16_t gives -1.
        uint8_t bytes[sizeof(T)] = {};
        Bytes(bytes, sizeof(T));
        uint64_t value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        return static_cast<T>(value);
    }
    std::string Text() {
        uint32_t length = Number<uint32_t>();
        // The length comes from the file, so it is checked against the bytes left before a string
        // of that size is made.
        if (!m_ok || m_size - m_pos < length) {
            m_ok = false;
            return std::string();
        }
        std::string text(reinterpret_cast<const char*>(m_data + m_pos), length);
        m_pos += length;
        return text;
    }
    GUID Guid() {
        // Read field by field because the first three are little-endian numbers, while Data4 is
        // plain bytes.
        GUID guid{};
        guid.Data1 = Number<uint32_t>();
        guid.Data2 = Number<uint16_t>();
        guid.Data3 = Number<uint16_t>();
        Bytes(guid.Data4, 8);
        return guid;
    }
    // VT_PTR announces another code, and any other code ends the chain, so {VT_PTR, VT_PTR, VT_I4}
    // takes three reads. The fourth code must end it; a fifth is a failure. The result holds at
    // least one code.
    TypeChain Chain() {
        TypeChain chain;
        for (;;) {
            VARTYPE vt = Number<uint16_t>();
            chain.push_back(vt);
            if (!m_ok || chain.size() > kMaxChain) {
                m_ok = false;
                return chain;
            }
            if (vt != VT_PTR) return chain;
        }
    }
    bool Ok() const { return m_ok; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Null for a code page not listed here, which DecodeText then reads as UTF-8.
const char* CharsetOf(UINT codePage) {
    switch (codePage) {
    case 936:
        return "GBK";
    case 65001:
        return "UTF-8";
    case 0:
    case 1252:
        return "CP1252";
    default:
        return nullptr;
    }
}

// Exactly one of the four kinds a member is called as.
bool IsInvokeKind(uint16_t kind) {
    return kind == INVOKE_FUNC || kind == INVOKE_PROPERTYGET || kind == INVOKE_PROPERTYPUT ||
           kind == INVOKE_PROPERTYPUTREF;
}

}  // namespace

bool ParseTypeLib(const uint8_t* data, size_t size, LibData& out) {
    Reader in(data, size);
    char magic[4] = {};
    in.Bytes(magic, 4);
    if (std::memcmp(magic, "QTLB", 4) != 0 || in.Number<uint32_t>() != 1) return false;
    out.guid = in.Guid();
    out.major = in.Number<uint16_t>();
    out.minor = in.Number<uint16_t>();
    out.lcid = in.Number<uint32_t>();
    out.flags = in.Number<uint16_t>();
    out.codePage = in.Number<uint32_t>();
    out.name = in.Text();
    out.help = in.Text();
    const uint32_t typeCount = in.Number<uint32_t>();
    for (uint32_t t = 0; t < typeCount && in.Ok(); ++t) {
        TypeData type;
        const uint16_t kind = in.Number<uint16_t>();
        if (kind >= TKIND_MAX) return false;
        type.kind = static_cast<TYPEKIND>(kind);
        type.flags = in.Number<uint16_t>();
        type.guid = in.Guid();
        type.name = in.Text();
        type.help = in.Text();
        type.major = in.Number<uint16_t>();
        type.minor = in.Number<uint16_t>();
        const uint16_t implCount = in.Number<uint16_t>();
        for (uint16_t i = 0; i < implCount && in.Ok(); ++i) {
            ImplData impl;
            impl.ref = in.Number<uint32_t>();
            impl.flags = in.Number<int32_t>();
            if (impl.ref < kRefIUnknown && impl.ref >= typeCount) return false;
            type.impls.push_back(impl);
        }
        const uint16_t funcCount = in.Number<uint16_t>();
        for (uint16_t f = 0; f < funcCount && in.Ok(); ++f) {
            FuncData func;
            func.memid = in.Number<int32_t>();
            const uint16_t invkind = in.Number<uint16_t>();
            if (!IsInvokeKind(invkind)) return false;
            func.invkind = static_cast<INVOKEKIND>(invkind);
            func.vtableOffset = in.Number<int16_t>();
            func.result = in.Chain();
            func.name = in.Text();
            func.help = in.Text();
            const uint16_t paramCount = in.Number<uint16_t>();
            if (paramCount > kMaxParams) return false;
            for (uint16_t p = 0; p < paramCount && in.Ok(); ++p) {
                ParamData param;
                param.name = in.Text();
                param.flags = in.Number<uint16_t>();
                param.type = in.Chain();
                func.params.push_back(param);
            }
            type.funcs.push_back(func);
        }
        out.types.push_back(type);
    }
    return in.Ok();
}

std::u16string DecodeText(const std::string& text, UINT codePage) {
    std::u16string wide;
    const char* charset = CharsetOf(codePage);
    if (!charset || text.empty()) {
        win32::Utf8ToUtf16(text.data(), text.size(), false, wide);
        return wide;
    }
    win32::CharsetToUtf16(charset, text.data(), text.size(), false, wide);
    return wide;
}

BSTR DecodeBstr(const std::string& text, UINT codePage) {
    std::u16string wide = DecodeText(text, codePage);
    // The length is passed explicitly, so a zero inside the text doesn't cut it short. The caller
    // frees the string.
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

}  // namespace com
