#pragma once
// The registry scripts (.rgs) of the control framework: parsed into a tree
// of keys, then run to register or unregister.
//
// Script form:
//     script := root*            root := ROOTNAME '{' key* '}'
//     key    := [NoRemove | ForceRemove | Delete] [val] name
//               ['=' type value] ['{' key* '}']
//     type   := s (text) | d (number, decimal or 0x hex)
// ROOTNAME is HKCR, HKCU, HKLM (or their long names). Names and values are
// bare words or quoted with single quotes ('' stands for one quote).
// "%NAME%" inside a name or value is replaced (after the script is split
// into words, so a replacement never changes the script's structure);
// "%%" is one percent sign.
//
// Registering: a ForceRemove key is deleted with everything under it and
// made again; a val sets a named value of the key above; Delete deletes
// the key. Unregistering: NoRemove keys stay (their children are
// unregistered), ForceRemove keys go with everything under them, a val's
// value is deleted, any other key is deleted once its children are done
// and it has no subkeys left.
#include <string>
#include <vector>

#include <atlbase.h>

namespace atl {

struct ScriptKey {
    enum enMark { enMarkNone, enMarkNoRemove, enMarkForceRemove, enMarkDelete } mark = enMarkNone;
    bool isValue = false;  // "val": a named value of the key above
    std::u16string name;
    bool hasValue = false;
    DWORD type = REG_SZ;
    std::u16string text;  // REG_SZ data
    DWORD number = 0;     // REG_DWORD data
    std::vector<ScriptKey> children;
};

struct ScriptRoot {
    HKEY root = nullptr;
    std::vector<ScriptKey> keys;
};

class RegistryScript {
public:
    // False with a message for a malformed script.
    bool Parse(const std::string& script, const ATL::RegistryReplacements& replacements, std::string& error);
    // Runs the script; the first failure (as an HRESULT) stops it.
    HRESULT Run(bool doRegister) const;

private:
    std::vector<ScriptRoot> m_roots;
};

}  // namespace atl
