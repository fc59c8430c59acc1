#include "Hive.h"

#include <charconv>
#include <sstream>

#include "TextConversion.h"

namespace registry {

namespace {

constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegMultiSz = 7;
const char kMagic[] = "QuilletRegistryHive 1";

bool IsText(uint32_t type) { return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz; }

// The percent sign is escaped as well, so a literal "%09" is written as "%2509" and does not come
// back as a tab.
std::string Escape(const std::string& field) {
    std::string out;
    for (char c : field) {
        switch (c) {
        case '%':
            out += "%25";
            break;
        case '\t':
            out += "%09";
            break;
        case '\n':
            out += "%0A";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\0':
            out += "%00";
            break;
        default:
            out += c;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Unescape(const std::string& field, std::string& out) {
    out.clear();
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        // Two digits must follow the percent sign: "%2" fails, while "%25" gives 2 * 16 + 5 = 37,
        // the percent sign itself.
        if (i + 2 >= field.size()) return false;
        int high = HexDigit(field[i + 1]);
        int low = HexDigit(field[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

std::string DataText(const Value& value) {
    if (IsText(value.type)) {
        std::string utf8;
        win32::Utf16ToUtf8(reinterpret_cast<const char16_t*>(value.data.data()), value.data.size() / 2, false, utf8);
        return utf8;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : value.data) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

bool ParseData(uint32_t type, const std::string& text, std::vector<uint8_t>& data) {
    data.clear();
    if (IsText(type)) {
        std::u16string wide;
        if (!win32::Utf8ToUtf16(text.data(), text.size(), false, wide)) return false;
        const auto* bytes = reinterpret_cast<const uint8_t*>(wide.data());
        // Two bytes are stored per UTF-16 unit and no terminator is added; a NUL is present only
        // if the text carried one.
        data.assign(bytes, bytes + wide.size() * 2);
        return true;
    }
    if (text.size() % 2) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = HexDigit(text[i]);
        int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        data.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

// A value type: decimal digits only, within 32 bits.
bool ParseType(const std::string& text, uint32_t& type) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, type);
    return !text.empty() && error == std::errc() && stop == end;
}

// A key nests at most this many levels deep, as the registry allows. A file
// path deeper than that is corrupt: creating its every parent would cost
// memory growing with the square of the line's length.
constexpr size_t kMaxKeyDepth = 512;

bool TooDeep(const std::string& path) {
    size_t levels = 1;
    for (char c : path)
        if (c == '\\' && ++levels > kMaxKeyDepth) return true;
    return false;
}

std::string Parent(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// Only the bytes A to Z change, so the length stays the same and UTF-8 sequences are untouched.
// SubkeyNames depends on this when it applies a folded prefix's length to the unfolded path.
std::string Hive::Fold(const std::string& text) {
    std::string folded = text;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool Hive::Parse(const std::string& text) {
    m_keys.clear();
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kMagic) return text.empty();
    Key* current = nullptr;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields = SplitTabs(line);
        std::vector<std::string> plain(fields.size());
        for (size_t i = 0; i < fields.size(); ++i)
            if (!Unescape(fields[i], plain[i])) return false;
        bool created = false;
        if (plain.size() >= 2 && TooDeep(plain[1])) return false;
        if (plain[0] == "K" && plain.size() == 2) {
            current = &Create(plain[1], created);
        } else if (plain[0] == "V" && plain.size() == 5) {
            Value value;
            value.name = plain[2];
            if (!ParseType(plain[3], value.type) || !ParseData(value.type, plain[4], value.data)) return false;
            Key& key = current && Fold(current->path) == Fold(plain[1]) ? *current : Create(plain[1], created);
            key.values[Fold(value.name)] = value;
        } else {
            return false;
        }
    }
    return true;
}

std::string Hive::Serialise() const {
    std::string out = std::string(kMagic) + "\n";
    // In map order a path sorts before its extensions, so a parent is written ahead of its
    // subkeys.
    for (const auto& [folded, key] : m_keys) {
        out += "K\t" + Escape(key.path) + "\n";
        for (const auto& [name, value] : key.values)
            out += "V\t" + Escape(key.path) + "\t" + Escape(value.name) + "\t" + std::to_string(value.type) + "\t" +
                   Escape(DataText(value)) + "\n";
    }
    return out;
}

Key* Hive::Find(const std::string& path) {
    auto it = m_keys.find(Fold(path));
    return it == m_keys.end() ? nullptr : &it->second;
}

Key& Hive::Create(const std::string& path, bool& created) {
    created = false;
    std::string folded = Fold(path);
    auto it = m_keys.find(folded);
    if (it != m_keys.end()) return it->second;
    // The recursion climbs one name at a time and ends at the empty path, the root, which has no
    // parent. The caller's created flag speaks for the requested key alone.
    if (!path.empty()) {
        bool parentCreated = false;
        Create(Parent(path), parentCreated);
    }
    created = true;
    Key& key = m_keys[folded];
    key.path = path;
    return key;
}

std::vector<std::string> Hive::SubkeyNames(const std::string& path) const {
    std::vector<std::string> names;
    const std::string prefix = path.empty() ? std::string() : Fold(path) + "\\";
    // Keys sharing a prefix are adjacent in the map, so the scan starts at the first and stops at
    // the first mismatch. For "Software", "software\classes" yields "Classes", while
    // "software\classes\.txt" is skipped because another backslash follows the prefix.
    for (auto it = m_keys.lower_bound(prefix); it != m_keys.end(); ++it) {
        const std::string& folded = it->first;
        if (folded.compare(0, prefix.size(), prefix) != 0) break;
        if (folded.size() == prefix.size()) continue;  // the root itself
        if (folded.find('\\', prefix.size()) != std::string::npos) continue;
        names.push_back(it->second.path.substr(prefix.size()));
    }
    return names;
}

void Hive::RemoveTree(const std::string& path) {
    const std::string folded = Fold(path);
    const std::string prefix = folded + "\\";
    // The whole map is scanned because a key and its subtree need not be adjacent: "a b" sorts
    // between "a" and "a\b". The backslash in the prefix spares siblings such as "ab".
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (it->first == folded || it->first.compare(0, prefix.size(), prefix) == 0)
            it = m_keys.erase(it);
        else
            ++it;
    }
}

}  // namespace registry
