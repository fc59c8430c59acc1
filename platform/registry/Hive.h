#pragma once
// One registry hive in memory: keys by path (names joined by backslashes,
// compared without regard to ASCII case, kept with the case they were
// created with), each with named values of raw bytes.
//
// File form (UTF-8 text, one record a line, fields separated by tabs; '%',
// tab, line ends and NUL inside a field are written %25, %09, %0A, %0D, %00):
//   QuilletRegistryHive 1
//   K <path>                              a key ("" is the hive's root)
//   V <path> <name> <type> <data>         a value of the key before it
// <type> is the REG_ number; <data> is the text for REG_SZ, REG_EXPAND_SZ
// and REG_MULTI_SZ (its NULs included), and lower-case hex bytes otherwise.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace registry {

struct Value {
    std::string name;  // "" for the default value
    uint32_t type = 0;
    std::vector<uint8_t> data;  // as given to RegSetValueExW (UTF-16 for texts)
};

struct Key {
    std::string path;                     // with its case
    std::map<std::string, Value> values;  // by lower-cased name
};

class Hive {
public:
    // False when the text is not a hive file (the hive is then empty).
    bool Parse(const std::string& text);
    std::string Serialise() const;

    static std::string Fold(const std::string& text);

    Key* Find(const std::string& path);
    // Creates the key and the missing keys above it; sets created.
    Key& Create(const std::string& path, bool& created);
    // Names of the direct subkeys, in folded-name order.
    std::vector<std::string> SubkeyNames(const std::string& path) const;
    // Removes the key and everything under it.
    void RemoveTree(const std::string& path);

private:
    std::map<std::string, Key> m_keys;  // by folded path
};

}  // namespace registry
