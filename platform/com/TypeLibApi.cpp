// Loading type libraries from modules and files, their registration under
// HKEY_CLASSES_ROOT (or the user's classes), dispatch helpers and the
// thread's error information.
#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "RegistryText.h"
#include "TypeLibImpl.h"
#include "winresource.h"

using registry::GuidText;
using registry::Widen;

namespace {

// The module handle (lowest loaded address) of a library opened with dlopen.
HMODULE ModuleOf(void* library) {
    // The link map gives the load bias, which is added to the file's addresses, and not the
    // address of the first mapped byte. They differ when the lowest PT_LOAD segment has a nonzero
    // address: bias 0x7f0000000000 with p_vaddr 0x1000 gives the handle 0x7f0000001000.
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
    struct Search {
        ElfW(Addr) bias;
        uintptr_t base;
    } search{map->l_addr, 0};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            // The bias picks the module out of the loaded objects. Returning 0 goes on to the next
            // object, returning 1 ends the walk.
            if (info->dlpi_addr != s->bias) return 0;
            uintptr_t low = UINTPTR_MAX;
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD)
                    low = std::min<uintptr_t>(low, info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            s->base = low;
            return 1;
        },
        &search);
    // When no loaded object has that bias, base is still 0 and the handle is null, which
    // ReadModuleResource reports as not found.
    return reinterpret_cast<HMODULE>(search.base);
}

// True means that the file could be opened, not that it held anything: an empty file gives true
// with empty bytes.
bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

// Resource TYPELIB `id` of the module at path (loaded for the read if it
// is not loaded yet).
bool ReadModuleResource(const std::string& path, WORD id, std::string& bytes) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    bool found = false;
    if (HMODULE module = ModuleOf(library)) {
        if (HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), u"TYPELIB")) {
            const auto* data = static_cast<const char*>(LockResource(LoadResource(module, resource)));
            // Copied while the module is still open, because the resource lies in the module's own
            // mapping and may vanish with dlclose.
            bytes.assign(data, SizeofResource(module, resource));
            found = true;
        }
    }
    // dlopen counts its users, so this gives back only the reference taken above; a module the
    // process had already loaded stays loaded.
    dlclose(library);
    return found;
}

// Leaves *lib untouched when parsing fails, so the caller sets it to null first. On success the
// parsed data is shared with the new object, whose single reference goes to the caller.
HRESULT LoadFromBytes(const std::string& bytes, ITypeLib** lib) {
    auto data = std::make_shared<com::LibData>();
    if (!com::ParseTypeLib(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *data))
        return TYPE_E_INVDATAREAD;
    *lib = new com::TypeLibImpl(data);
    return S_OK;
}

std::u16string VersionText(WORD major, WORD minor) {
    return Widen(std::to_string(major) + "." + std::to_string(minor));
}

// Registering, loading and unregistering all build the key here, so a change of its form loses the
// libraries registered before it.
std::u16string LibraryKey(REFGUID libid, WORD major, WORD minor) {
    return u"TypeLib\\" + GuidText(libid) + u"\\" + VersionText(major, minor);
}

// Lower case hexadecimal without prefix or padding: 1033 becomes "409" and 0 becomes "0", the name
// LoadRegTypeLib falls back to.
std::u16string HexLcid(LCID lcid) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(lcid));
    return Widen(text);
}

// The interfaces a registered library names under Interface: its dispatch
// types (dual ones included) and its automation interfaces.
bool RegistersInterface(const com::TypeData& type) {
    // Register and Unregister share this test so that both walk the same set of types. A
    // TKIND_INTERFACE type without TYPEFLAG_FOLEAUTOMATION gets no key.
    return type.kind == TKIND_DISPATCH || (type.kind == TKIND_INTERFACE && (type.flags & TYPEFLAG_FOLEAUTOMATION));
}

// Does the work for both the machine-wide and the per-user call, which differ only in root. The
// cast below is unchecked, so lib must be a library made by LoadFromBytes.
HRESULT Register(HKEY root, ITypeLib* lib, LPCOLESTR fullPath, LPCOLESTR helpDir) {
    if (!lib || !fullPath) return E_INVALIDARG;
    // Only our own libraries carry what the registration needs.
    auto* own = static_cast<com::TypeLibImpl*>(lib);
    const com::LibData& data = own->Data();
    const std::u16string key = LibraryKey(data.guid, data.major, data.minor);
    std::u16string path(fullPath);
    // Without helpDir the folder of the library is used, with its last separator: "/opt/app/a.tlb"
    // gives "/opt/app/". A path without a separator gives an empty folder, since npos + 1 wraps to
    // 0.
    std::u16string folder = helpDir ? std::u16string(helpDir) : path.substr(0, path.find_last_of(u"/\\") + 1);
    const std::u16string title = com::DecodeText(data.help.empty() ? data.name : data.help, data.codePage);
    // The first failed write ends the chain and skips the interfaces below; keys written before it
    // stay.
    bool ok = registry::WriteText(root, key, nullptr, title) &&
              registry::WriteText(root, key + u"\\FLAGS", nullptr, Widen(std::to_string(data.flags))) &&
              registry::WriteText(root, key + u"\\HELPDIR", nullptr, folder) &&
              registry::WriteText(root, key + u"\\" + HexLcid(data.lcid) + u"\\win64", nullptr, path);
    for (const com::TypeData& type : data.types) {
        if (!ok) break;
        if (!RegistersInterface(type)) continue;
        const std::u16string iface = u"Interface\\" + GuidText(type.guid);
        const std::u16string proxy = GuidText(CLSID_PSOAInterface);
        // The TypeLib value written here is what Unregister later compares to decide whether the
        // interface still belongs to this library.
        ok = registry::WriteText(root, iface, nullptr, com::DecodeText(type.name, data.codePage)) &&
             registry::WriteText(root, iface + u"\\ProxyStubClsid", nullptr, proxy) &&
             registry::WriteText(root, iface + u"\\ProxyStubClsid32", nullptr, proxy) &&
             registry::WriteText(root, iface + u"\\TypeLib", nullptr, GuidText(data.guid)) &&
             registry::WriteText(root, iface + u"\\TypeLib", u"Version", VersionText(data.major, data.minor));
    }
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

// The path has to be read before anything is deleted, because it leads to the library file and so
// to the list of interfaces to remove.
HRESULT Unregister(HKEY root, REFGUID libid, WORD major, WORD minor, LCID lcid) {
    const std::u16string libKey = u"TypeLib\\" + GuidText(libid);
    const std::u16string key = LibraryKey(libid, major, minor);
    std::u16string path;
    if (!registry::ReadText(root, key + u"\\" + HexLcid(lcid) + u"\\win64", nullptr, path))
        return TYPE_E_REGISTRYACCESS;
    // The interfaces it registered are known from the library itself.
    ITypeLib* lib = nullptr;
    // REGKIND_NONE keeps this load from writing the registration again. If the library can't be
    // loaded, its interface keys stay and the library key is still deleted.
    if (SUCCEEDED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib))) {
        const com::LibData& data = static_cast<com::TypeLibImpl*>(lib)->Data();
        for (const com::TypeData& type : data.types) {
            if (!RegistersInterface(type)) continue;
            const std::u16string iface = u"Interface\\" + GuidText(type.guid);
            std::u16string owner;
            // Another library may have registered the same interface since; its key is then left
            // alone.
            if (registry::ReadText(root, iface + u"\\TypeLib", nullptr, owner) && owner == GuidText(libid))
                registry::DeleteTree(root, iface);
        }
        // data refers into the library, so the release has to follow the loop.
        lib->Release();
    }
    // Only this deletion decides the result. The parents are then tidied from the inside out, as
    // TypeLib can become empty only after the key of this library is gone.
    bool ok = registry::DeleteTree(root, key);
    registry::DeleteIfEmpty(root, libKey);
    registry::DeleteIfEmpty(root, u"TypeLib");
    registry::DeleteIfEmpty(root, u"Interface");
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

// HKEY_CURRENT_USER\Software\Classes, opened (and created) for the call.
class UserClasses {
public:
    // The outcome shows in Get(): m_key starts as null, and both users test it before they go on.
    UserClasses() {
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key,
                        nullptr);
    }
    ~UserClasses() {
        if (m_key) RegCloseKey(m_key);
    }
    // A copy would close the same key a second time.
    UserClasses(const UserClasses&) = delete;
    UserClasses& operator=(const UserClasses&) = delete;
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

thread_local IErrorInfo* t_errorInfo = nullptr;  // one reference held

}  // namespace

extern "C" {

// Accepts either a bare library file or a module that carries the library as a resource, and tells
// them apart by content, not by extension. On failure *lib is null.
HRESULT LoadTypeLibEx(LPCOLESTR file, REGKIND kind, ITypeLib** lib) {
    if (!file || !lib) return E_INVALIDARG;
    *lib = nullptr;
    std::string path = registry::Narrow(file);
    WORD id = 1;
    std::string bytes;
    // "module\N" names resource N.
    size_t slash = path.find_last_of('\\');
    // The suffix counts only if it is not empty and all digits. "/opt/a.so\2" gives path
    // "/opt/a.so" and id 2, while "dir\a2" is kept whole with id 1.
    if (slash != std::string::npos && slash + 1 < path.size() &&
        path.find_first_not_of("0123456789", slash + 1) == std::string::npos) {
        id = static_cast<WORD>(std::atoi(path.c_str() + slash + 1));
        path.resize(slash);
    }
    if (!ReadFile(path, bytes)) return TYPE_E_CANTLOADLIBRARY;
    // A file that starts with the magic is parsed as it is, and id plays no part. In any other
    // case the resource replaces the bytes just read. Fewer than four bytes simply compare
    // unequal.
    if (bytes.compare(0, 4, "QTLB") != 0 && !ReadModuleResource(path, id, bytes)) return TYPE_E_CANTLOADLIBRARY;
    HRESULT hr = LoadFromBytes(bytes, lib);
    if (SUCCEEDED(hr) && kind == REGKIND_REGISTER) {
        // Registers the name as the caller gave it, with its resource suffix, so that a later
        // LoadRegTypeLib reaches the same resource. If this fails, the loaded library is released
        // and the caller gets none.
        hr = RegisterTypeLib(*lib, file, nullptr);
        if (FAILED(hr)) {
            (*lib)->Release();
            *lib = nullptr;
        }
    }
    return hr;
}

HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** lib) { return LoadTypeLibEx(file, REGKIND_NONE, lib); }

HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** lib) {
    if (!lib) return E_INVALIDARG;
    *lib = nullptr;
    std::u16string path;
    const std::u16string key = LibraryKey(libid, major, minor);
    // The exact locale is tried first, then the neutral one: 1033 looks under "409", then under
    // "0". The version has to match exactly.
    if (!registry::ReadText(HKEY_CLASSES_ROOT, key + u"\\" + HexLcid(lcid) + u"\\win64", nullptr, path) &&
        !registry::ReadText(HKEY_CLASSES_ROOT, key + u"\\0\\win64", nullptr, path))
        return TYPE_E_LIBNOTREGISTERED;
    return LoadTypeLibEx(path.c_str(), REGKIND_NONE, lib);
}

HRESULT RegisterTypeLib(ITypeLib* lib, LPCOLESTR fullPath, LPCOLESTR helpDir) {
    return Register(HKEY_CLASSES_ROOT, lib, fullPath, helpDir);
}

HRESULT RegisterTypeLibForUser(ITypeLib* lib, OLECHAR* fullPath, OLECHAR* helpDir) {
    // Lives until the return value has been computed, so the key stays open for all of Register.
    UserClasses classes;
    return classes.Get() ? Register(classes.Get(), lib, fullPath, helpDir) : TYPE_E_REGISTRYACCESS;
}

HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND) {
    return Unregister(HKEY_CLASSES_ROOT, libid, major, minor, lcid);
}

HRESULT UnRegisterTypeLibForUser(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND) {
    UserClasses classes;
    return classes.Get() ? Unregister(classes.Get(), libid, major, minor, lcid) : TYPE_E_REGISTRYACCESS;
}

// Checks only info itself; the other arguments go through unchanged for the type information to
// judge. DispInvoke does the same.
HRESULT DispGetIDsOfNames(ITypeInfo* info, OLECHAR** names, UINT count, DISPID* dispids) {
    if (!info) return E_INVALIDARG;
    return info->GetIDsOfNames(names, count, dispids);
}

HRESULT DispInvoke(void* instance, ITypeInfo* info, DISPID dispid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) {
    if (!info) return E_INVALIDARG;
    return info->Invoke(instance, dispid, flags, params, result, exception, argError);
}

// The new object is referenced before the old one is released: if both are the same object and the
// slot holds its last reference, the other order would destroy it. A null info just empties the
// slot.
HRESULT SetErrorInfo(ULONG, IErrorInfo* info) {
    if (info) info->AddRef();
    if (t_errorInfo) t_errorInfo->Release();
    t_errorInfo = info;
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = t_errorInfo;  // the reference passes to the caller
    // Emptying the slot completes the hand-over without touching the count. A second call on the
    // same thread gets null and S_FALSE until SetErrorInfo is called again.
    t_errorInfo = nullptr;
    return *info ? S_OK : S_FALSE;
}

}  // extern "C"
