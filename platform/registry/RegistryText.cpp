/*
 * Wraps the registry calls in helpers that take string paths and report plain success or failure,
 * and converts text between UTF-8 and UTF-16. WriteText and DeleteIfEmpty close the key they open
 * before returning, so callers have no handle to manage.
 */
#include "RegistryText.h"

#include "TextConversion.h"

namespace registry {

bool ReadText(HKEY root, const std::u16string& path, LPCWSTR name, std::u16string& value) {
    DWORD type = 0;
    DWORD size = 0;
    // The first call passes null data and learns only type and size; the second fetches the text.
    // If either fails, value keeps its old content.
    if (RegGetValueW(root, path.c_str(), name, 0, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // size is in bytes. The extra zero unit terminates text that was stored without a null: 6
    // bytes give 3 units plus 1. The resize below then cuts at the first null.
    std::u16string text(size / sizeof(char16_t) + 1, u'\0');
    if (RegGetValueW(root, path.c_str(), name, 0, &type, text.data(), &size) != ERROR_SUCCESS) return false;
    text.resize(win32::WideLength(text.c_str()));
    value = text;
    return true;
}

bool WriteText(HKEY root, const std::u16string& path, LPCWSTR name, const std::u16string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the terminating null: "ab" takes (2 + 1) * 2 = 6.
    const LSTATUS status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                          static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool DeleteTree(HKEY root, const std::u16string& path) {
    const LSTATUS status = RegDeleteTreeW(root, path.c_str());
    // A key that was never there counts as deleted.
    return status == ERROR_SUCCESS || status == static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
}

void DeleteIfEmpty(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD subKeys = 0;
    DWORD values = 0;
    const LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                            nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && subKeys == 0 && values == 0) RegDeleteKeyW(root, path.c_str());
}

std::u16string GuidText(REFGUID guid) {
    // The braced form has 38 characters, plus the terminator.
    OLECHAR text[39];
    StringFromGUID2(guid, text, 39);
    return std::u16string(text);
}

std::u16string Widen(const std::string& utf8) {
    std::u16string out;
    win32::Utf8ToUtf16(utf8.data(), utf8.size(), false, out);
    return out;
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    win32::Utf16ToUtf8(text.data(), text.size(), false, out);
    return out;
}

}  // namespace registry
