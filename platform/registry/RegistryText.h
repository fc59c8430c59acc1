#pragma once
// Text values of the registry for the other platform layers: reading and
// writing REG_SZ values by path, and GUIDs in their braced form.
#include <string>

#include "windows.h"

namespace registry {

// The value `name` (null: the default value) of root\path as text; false
// when the key or value is missing or is no text.
bool ReadText(HKEY root, const std::u16string& path, LPCWSTR name, std::u16string& value);
// Creates root\path as needed and sets the value; false on failure.
bool WriteText(HKEY root, const std::u16string& path, LPCWSTR name, const std::u16string& value);
// Deletes root\path with everything under it; true when it is gone.
bool DeleteTree(HKEY root, const std::u16string& path);
// Deletes root\path if it has neither subkeys nor values.
void DeleteIfEmpty(HKEY root, const std::u16string& path);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
std::u16string GuidText(REFGUID guid);
std::u16string Widen(const std::string& utf8);
std::string Narrow(const std::u16string& text);

}  // namespace registry
