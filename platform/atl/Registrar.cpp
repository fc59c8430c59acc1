// The framework's registration services: scripts from module resources,
// per-user registration, module handles and paths.
#include <mutex>

#include "Diagnostics.h"
#include "RegistryScript.h"
#include "RegistryText.h"
#include "winresource.h"

namespace {

std::mutex g_perUserLock;  // guards g_perUser and the HKEY_CLASSES_ROOT mapping
bool g_perUser = false;

}  // namespace

namespace ATL {

// The whole script is parsed before Run touches the registry, so a malformed one changes nothing
// and gives E_UNEXPECTED.
HRESULT AtlUpdateRegistryFromResource(HMODULE module, UINT id, BOOL doRegister,
                                      const RegistryReplacements& replacements) {
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), u"REGISTRY");
    if (!resource) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    // Resource data carries no terminating zero, so the length comes from the resource itself.
    const std::string script(data, SizeofResource(module, resource));
    RegistryReplacements all = replacements;
    // Added to a copy, so a script can use %MODULE% without the caller supplying it.
    all.emplace_back(u"MODULE", AtlModulePath(module));
    atl::RegistryScript parsed;
    std::string error;
    if (!parsed.Parse(script, all, error)) {
        LogError("AtlUpdateRegistryFromResource() registry script ", id, ": ", error.c_str());
        return E_UNEXPECTED;
    }
    return parsed.Run(doRegister != FALSE);
}

HRESULT AtlSetPerUserRegistration(bool perUser) {
    std::lock_guard<std::mutex> lock(g_perUserLock);
    if (!perUser) {
        // A null key puts back the system's own HKEY_CLASSES_ROOT.
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        g_perUser = false;
        return S_OK;
    }
    HKEY classes = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                     &classes, nullptr);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
    status = RegOverridePredefKey(HKEY_CLASSES_ROOT, classes);
    // Needed only to set up the mapping, so it is closed on either outcome.
    RegCloseKey(classes);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(status));
    // Set last, so a failure above leaves the flag at its earlier value.
    g_perUser = true;
    return S_OK;
}

HRESULT AtlGetPerUserRegistration(bool* perUser) {
    if (!perUser) return E_POINTER;
    std::lock_guard<std::mutex> lock(g_perUserLock);
    *perUser = g_perUser;
    return S_OK;
}

HMODULE AtlModuleOf(const void* address) {
    HMODULE module = nullptr;
    // FROM_ADDRESS makes the name argument an address. UNCHANGED_REFCOUNT takes no reference, so
    // the caller must not free the handle.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
    return module;
}

std::u16string AtlModulePath(HMODULE module) {
    std::u16string path(4096, u'\0');
    DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    // Cuts the buffer to the characters written; a failed call reports 0 and gives an empty path.
    path.resize(length);
    return path;
}

}  // namespace ATL
