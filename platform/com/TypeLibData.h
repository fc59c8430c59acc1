#pragma once
// A type library as idlc.py writes it (the format is described there): the
// library's attributes and its types with their functions and parameters.
// Texts stay in the library's code page until they are handed out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "windows.h"

namespace com {

// A type as a chain of codes: {VT_PTR, VT_I4} is a pointer to a long.
typedef std::vector<VARTYPE> TypeChain;

struct ParamData {
    std::string name;
    USHORT flags = 0;
    TypeChain type;
};

struct FuncData {
    MEMBERID memid = 0;
    INVOKEKIND invkind = INVOKE_FUNC;
    SHORT vtableOffset = -1;  // -1 for a member of a pure dispinterface
    TypeChain result;
    std::string name;
    std::string help;
    std::vector<ParamData> params;
};

// A type this one implements or derives from.
struct ImplData {
    uint32_t ref = 0;  // an index into LibData::types, or kRefIDispatch / kRefIUnknown
    INT flags = 0;
};
constexpr uint32_t kRefIDispatch = 0xFFFFFFFFu;
constexpr uint32_t kRefIUnknown = 0xFFFFFFFEu;

struct TypeData {
    TYPEKIND kind = TKIND_INTERFACE;
    WORD flags = 0;
    GUID guid{};
    std::string name;
    std::string help;
    WORD major = 0;
    WORD minor = 0;
    std::vector<ImplData> impls;
    std::vector<FuncData> funcs;
};

struct LibData {
    GUID guid{};
    WORD major = 0;
    WORD minor = 0;
    LCID lcid = 0;
    WORD flags = 0;
    UINT codePage = 0;
    std::string name;
    std::string help;
    std::vector<TypeData> types;
};

// Longest type chain and most parameters a function may have.
constexpr size_t kMaxChain = 4;
constexpr size_t kMaxParams = 32;

// False when the bytes are not a well-formed type library.
bool ParseTypeLib(const uint8_t* data, size_t size, LibData& out);
// A text of the library in UTF-16 (code pages through iconv).
std::u16string DecodeText(const std::string& text, UINT codePage);
// The same as a new BSTR.
BSTR DecodeBstr(const std::string& text, UINT codePage);

}  // namespace com
