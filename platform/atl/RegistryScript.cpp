/*
 * Turns registry script text into a tree of keys and applies that tree to the registry. Parse
 * splits the text into tokens, and a recursive parser builds the roots from them, putting in
 * replacements as it reads each name and value. Run then walks the finished tree, creating parents
 * before children or, when unregistering, clearing children before their parent. Parse must have
 * returned true before Run, since roots read ahead of an error stay in the tree. Registry changes
 * made before a failure are not undone.
 */
#include "RegistryScript.h"

#include <cstdlib>

#include "RegistryText.h"

namespace atl {

namespace {

// The quoted flag keeps text apart from syntax: a quoted '{' or 'val' is a plain name, while the
// bare form is a symbol or keyword.
struct Token {
    std::u16string text;
    bool quoted = false;
};

bool IsWordBreak(char c) { return c == '{' || c == '}' || c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits on blanks and symbols, so val A = s 'it''s' gives val, A, =, s and the quoted text it's.
bool Tokenise(const std::string& script, std::vector<Token>& tokens, std::string& error) {
    for (size_t i = 0; i < script.size();) {
        char c = script[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '{' || c == '}' || c == '=') {
            tokens.push_back({registry::Widen(std::string(1, c)), false});
            ++i;
        } else if (c == '\'') {
            std::string text;
            for (++i;; ++i) {
                if (i >= script.size()) {
                    error = "a quoted text is not closed";
                    return false;
                }
                if (script[i] == '\'') {
                    // Two quotes in a row stand for one; a single quote ends the text.
                    if (i + 1 < script.size() && script[i + 1] == '\'') {
                        text += '\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += script[i];
            }
            tokens.push_back({registry::Widen(text), true});
        } else {
            // The first character is known not to be a break, so the word has at least one
            // character and the outer loop moves on.
            size_t end = i;
            while (end < script.size() && !IsWordBreak(script[end]))
                ++end;
            tokens.push_back({registry::Widen(script.substr(i, end - i)), false});
            i = end;
        }
    }
    return true;
}

// Inserted values are not scanned again, so a percent sign inside one stays as it is. In
// "%MODULE%,1" the closing sign is at 7, the name is the 6 characters from 1, and copying resumes
// at 8. On failure text is left unchanged.
bool Replace(std::u16string& text, const ATL::RegistryReplacements& replacements, std::string& error) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            out += text[i];
            continue;
        }
        size_t close = text.find(u'%', i + 1);
        if (close == std::u16string::npos) {
            error = "a replacement is not closed";
            return false;
        }
        std::u16string name = text.substr(i + 1, close - i - 1);
        if (name.empty()) {
            out += u'%';
        } else {
            bool found = false;
            for (const auto& [key, value] : replacements)
                if (key == name) out += value, found = true;
            if (!found) {
                error = "no replacement for %" + registry::Narrow(name) + "%";
                return false;
            }
        }
        i = close;
    }
    text = out;
    return true;
}

// Compares without regard to case for A to Z only. Quoted tokens never match, which lets a script
// name a key after a keyword.
bool SameWord(const Token& token, const char16_t* word) {
    if (token.quoted) return false;
    std::u16string a = token.text;
    std::u16string b = word;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? a[i] - u'A' + u'a' : a[i];
        char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? b[i] - u'A' + u'a' : b[i];
        if (x != y) return false;
    }
    return true;
}

HKEY RootOf(const Token& token) {
    if (SameWord(token, u"HKCR") || SameWord(token, u"HKEY_CLASSES_ROOT")) return HKEY_CLASSES_ROOT;
    if (SameWord(token, u"HKCU") || SameWord(token, u"HKEY_CURRENT_USER")) return HKEY_CURRENT_USER;
    if (SameWord(token, u"HKLM") || SameWord(token, u"HKEY_LOCAL_MACHINE")) return HKEY_LOCAL_MACHINE;
    return nullptr;
}

// Recursive descent over the tokens with one shared position. The replacements and the error text
// are held by reference, so both must outlive the parser.
class Parser {
public:
    Parser(std::vector<Token> tokens, const ATL::RegistryReplacements& replacements, std::string& error)
        : m_tokens(std::move(tokens)), m_replacements(replacements), m_error(error) {}

    bool Roots(std::vector<ScriptRoot>& roots) {
        while (m_pos < m_tokens.size()) {
            ScriptRoot root;
            root.root = RootOf(m_tokens[m_pos]);
            if (!root.root) return Fail("unknown root key " + registry::Narrow(m_tokens[m_pos].text));
            ++m_pos;
            // Keys consumes the closing brace, leaving the position at the next root.
            if (!Expect(u"{") || !Keys(root.keys)) return false;
            roots.push_back(std::move(root));
        }
        return true;
    }

private:
    bool Fail(const std::string& message) {
        m_error = message;
        return false;
    }
    bool AtSymbol(const char16_t* symbol) const {
        return m_pos < m_tokens.size() && !m_tokens[m_pos].quoted && m_tokens[m_pos].text == symbol;
    }
    bool Expect(const char16_t* symbol) {
        if (!AtSymbol(symbol)) return Fail("expected " + registry::Narrow(symbol));
        ++m_pos;
        return true;
    }
    bool Text(std::u16string& out) {
        // AtSymbol ignores quoted tokens, so a quoted class id that starts with a brace still
        // passes as a name.
        if (m_pos >= m_tokens.size() || AtSymbol(u"{") || AtSymbol(u"}") || AtSymbol(u"="))
            return Fail("expected a name or value");
        out = m_tokens[m_pos++].text;
        return Replace(out, m_replacements, m_error);
    }

    // Keys up to and including the closing brace.
    bool Keys(std::vector<ScriptKey>& keys) {
        for (;;) {
            if (m_pos >= m_tokens.size()) return Fail("a block is not closed");
            if (AtSymbol(u"}")) {
                ++m_pos;
                return true;
            }
            ScriptKey key;
            // The reference stays valid while the position moves, because the token list does not
            // change during parsing.
            const Token& first = m_tokens[m_pos];
            if (SameWord(first, u"NoRemove"))
                key.mark = ScriptKey::enMarkNoRemove, ++m_pos;
            else if (SameWord(first, u"ForceRemove"))
                key.mark = ScriptKey::enMarkForceRemove, ++m_pos;
            else if (SameWord(first, u"Delete"))
                key.mark = ScriptKey::enMarkDelete, ++m_pos;
            // The mark may have been the last token, so the position is checked again.
            if (m_pos < m_tokens.size() && SameWord(m_tokens[m_pos], u"val")) key.isValue = true, ++m_pos;
            if (!Text(key.name)) return false;
            if (AtSymbol(u"=")) {
                ++m_pos;
                if (m_pos >= m_tokens.size()) return Fail("expected a value type");
                const Token& type = m_tokens[m_pos++];
                std::u16string value;
                if (!Text(value)) return false;
                key.hasValue = true;
                if (SameWord(type, u"s")) {
                    key.type = REG_SZ;
                    key.text = value;
                } else if (SameWord(type, u"d")) {
                    key.type = REG_DWORD;
                    std::string digits = registry::Narrow(value);
                    char* stop = nullptr;
                    // Base 0 takes the base from the prefix: "16" and "0x10" both give 16. A
                    // leftover character, as in "12x", leaves stop short of the end and is
                    // rejected below.
                    key.number = static_cast<DWORD>(std::strtoul(digits.c_str(), &stop, 0));
                    if (digits.empty() || *stop) return Fail("bad number " + digits);
                } else {
                    return Fail("unsupported value type " + registry::Narrow(type.text));
                }
            } else if (key.isValue) {
                return Fail("a val without a value");
            }
            if (AtSymbol(u"{")) {
                if (key.isValue) return Fail("a val cannot have subkeys");
                ++m_pos;
                if (!Keys(key.children)) return false;
            }
            keys.push_back(std::move(key));
        }
    }

    std::vector<Token> m_tokens;
    const ATL::RegistryReplacements& m_replacements;
    std::string& m_error;
    size_t m_pos = 0;
};

HRESULT Failure(LSTATUS status) { return HRESULT_FROM_WIN32(static_cast<DWORD>(status)); }

// A null name writes the key's default value. Text is sized in bytes with its terminator, so "ab"
// is stored as 3 characters, 6 bytes.
HRESULT SetValue(HKEY key, const ScriptKey& item, LPCWSTR name) {
    LSTATUS status;
    if (item.type == REG_DWORD)
        status = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&item.number), sizeof(DWORD));
    else
        status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(item.text.c_str()),
                                static_cast<DWORD>((item.text.size() + 1) * sizeof(char16_t)));
    return status == ERROR_SUCCESS ? S_OK : Failure(status);
}

HRESULT RegisterKeys(HKEY parent, const std::vector<ScriptKey>& keys) {
    for (const ScriptKey& item : keys) {
        if (item.isValue) {
            HRESULT hr = SetValue(parent, item, item.name.c_str());
            if (FAILED(hr)) return hr;
            continue;
        }
        // The result is ignored because the key may well not exist. Any value or children given
        // for a Delete key are skipped here.
        if (item.mark == ScriptKey::enMarkDelete) {
            RegDeleteTreeW(parent, item.name.c_str());
            continue;
        }
        // Clears leftovers of an earlier registration, then goes on to create the key afresh.
        if (item.mark == ScriptKey::enMarkForceRemove) RegDeleteTreeW(parent, item.name.c_str());
        HKEY key = nullptr;
        LSTATUS status =
            RegCreateKeyExW(parent, item.name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS) return Failure(status);
        HRESULT hr = item.hasValue ? SetValue(key, item, nullptr) : S_OK;
        // Children are made only once the key's own value is in place, and the key is closed
        // before any failure is returned.
        if (SUCCEEDED(hr)) hr = RegisterKeys(key, item.children);
        RegCloseKey(key);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Works depth first, so a key is considered for deletion only after its children have been
// handled.
HRESULT UnregisterKeys(HKEY parent, const std::vector<ScriptKey>& keys) {
    for (const ScriptKey& item : keys) {
        if (item.isValue) {
            RegDeleteValueW(parent, item.name.c_str());
            continue;
        }
        if (item.mark == ScriptKey::enMarkForceRemove || item.mark == ScriptKey::enMarkDelete) {
            // The whole subtree goes at once, so the children in the script need no visit. Unlike
            // when registering, a failure here stops the run.
            if (!registry::DeleteTree(parent, item.name)) return E_FAIL;
            continue;
        }
        HKEY key = nullptr;
        // A key that cannot be opened, such as one already gone, is passed over with its children
        // and does not count as a failure.
        if (RegOpenKeyExW(parent, item.name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
        HRESULT hr = UnregisterKeys(key, item.children);
        DWORD subKeys = 0;
        // Counted after the children were handled, so what remains are NoRemove children or keys
        // the script does not list. A plain key with one NoRemove child counts 1 and stays.
        // Leftover values do not hold a key back.
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr);
        RegCloseKey(key);
        if (FAILED(hr)) return hr;
        if (item.mark != ScriptKey::enMarkNoRemove && subKeys == 0) RegDeleteKeyW(parent, item.name.c_str());
    }
    return S_OK;
}

}  // namespace

bool RegistryScript::Parse(const std::string& script, const ATL::RegistryReplacements& replacements,
                           std::string& error) {
    // Drops the tree of an earlier script, so one object can parse several in turn.
    m_roots.clear();
    std::vector<Token> tokens;
    if (!Tokenise(script, tokens, error)) return false;
    Parser parser(std::move(tokens), replacements, error);
    return parser.Roots(m_roots);
}

HRESULT RegistryScript::Run(bool doRegister) const {
    // Roots run in script order in both directions.
    for (const ScriptRoot& root : m_roots) {
        HRESULT hr = doRegister ? RegisterKeys(root.root, root.keys) : UnregisterKeys(root.root, root.keys);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

}  // namespace atl
