// Modules are the loaded shared objects (dl_iterate_phdr); a module handle
// is the lowest address of the object's loaded segments.
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "TextConversion.h"
#include "windows.h"

namespace {

struct LoadedModule {
    uintptr_t base;
    // First address past the highest segment; base up to but not including end is the module's
    // range.
    uintptr_t end;
    std::string path;  // empty for the main program in dl_iterate_phdr
    bool isMain;
};

std::vector<LoadedModule> LoadedModules() {
    std::vector<LoadedModule> modules;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // Starting at the opposite extremes lets the first segment set both bounds. A low that
            // never moved marks an object without loadable segments.
            uintptr_t low = UINTPTR_MAX;
            uintptr_t high = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD) continue;
                low = std::min<uintptr_t>(low, info->dlpi_addr + ph.p_vaddr);
                // A load address of 0x10000 with a segment at 0x2000 of size 0x500 ends at
                // 0x12500. The size in memory is used, which also covers zero-filled data missing
                // from the file.
                high = std::max<uintptr_t>(high, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
            }
            // Returning 0 makes dl_iterate_phdr go on to the next object; any other value would
            // stop it.
            if (low == UINTPTR_MAX) return 0;
            auto* list = static_cast<std::vector<LoadedModule>*>(data);
            bool isMain = list->empty();  // the main program comes first
            list->push_back({low, high, info->dlpi_name ? info->dlpi_name : "", isMain});
            return 0;
        },
        &modules);
    return modules;
}

std::string MainProgramPath() {
    char buffer[4096];
    // readlink does not terminate the text, so the string is built from the returned length. A
    // failed call gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameNameIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // tolower is undefined for negative values, so bytes above 127 go through unsigned char first.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool EndsWithIgnoreCase(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && SameNameIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

// "X.dll" (or "X" without an extension) also names "libX.so".
bool NameMatches(const std::string& wanted, const std::string& fileName) {
    // "Foo.dll" and "Foo" both lead to "libFoo.so". A name with another extension, such as
    // "foo.bin", matches only in full, and so does a versioned "libfoo.so.1".
    if (SameNameIgnoreCase(wanted, fileName)) return true;
    std::string stem = wanted;
    if (EndsWithIgnoreCase(stem, ".dll")) {
        stem.resize(stem.size() - 4);
    } else if (stem.find('.') != std::string::npos) {
        return false;
    }
    return SameNameIgnoreCase("lib" + stem + ".so", fileName);
}

HMODULE ToHandle(uintptr_t base) { return reinterpret_cast<HMODULE>(base); }

}  // namespace

extern "C" {

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    std::vector<LoadedModule> modules = LoadedModules();
    // A null name means the main program, which is the first entry.
    if (!moduleName) return modules.empty() ? nullptr : ToHandle(modules.front().base);
    std::string wanted = BaseName(moduleName);
    for (const LoadedModule& m : modules) {
        // Directories are dropped on both sides, so only file names are compared and the first
        // match in list order wins. The main program has no path in the list and is looked up
        // separately; objects without a name are skipped.
        std::string fileName = BaseName(m.isMain ? MainProgramPath() : m.path);
        if (!fileName.empty() && NameMatches(wanted, fileName)) return ToHandle(m.base);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    if (!moduleName) return GetModuleHandleA(nullptr);
    std::string narrow;
    // The conversion is not strict, so unpaired surrogates become U+FFFD instead of failing the
    // call.
    win32::Utf16ToUtf8(moduleName, win32::WideLength(moduleName), false, narrow);
    return GetModuleHandleA(narrow.c_str());
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module) {
    if (!module) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)) {
        *module = GetModuleHandleW(moduleName);
        return *module != nullptr;
    }
    // With this flag the pointer is any address inside a module, not a name, and must not be read
    // as text.
    auto address = reinterpret_cast<uintptr_t>(moduleName);
    for (const LoadedModule& m : LoadedModules()) {
        if (address >= m.base && address < m.end) {
            *module = ToHandle(m.base);
            return TRUE;
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    std::string path;
    bool found = false;
    std::vector<LoadedModule> modules = LoadedModules();
    for (const LoadedModule& m : modules) {
        // A null handle selects the main program, any other one the module with that base address.
        if (module ? ToHandle(m.base) != module : !m.isMain) continue;
        path = m.isMain ? MainProgramPath() : m.path;
        found = true;
        break;
    }
    if (!found) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // Tested after the search, so an unknown module is reported as such even when no buffer was
    // given.
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The terminator needs room too. A path of 10 characters with size 10 is cut to 9 and returns
    // 10, equal to size; with size 11 it fits and returns 10, less than size. A result equal to
    // size therefore means the path was cut.
    if (path.size() >= size) {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    // Success clears the last error, so an older failure is not mistaken for a cut path.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::vector<char> narrow(4096);
    DWORD n = GetModuleFileNameA(module, narrow.data(), static_cast<DWORD>(narrow.size()));
    if (n == 0) return 0;
    std::u16string wide;
    // size counts UTF-16 units, so whether the path fits can be judged only after conversion: "/é"
    // takes 3 bytes but 2 units.
    win32::Utf8ToUtf16(narrow.data(), n, false, wide);
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (wide.size() >= size) {
        std::copy(wide.begin(), wide.begin() + (size - 1), fileName);
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    win32::CopyWide(wide, fileName, static_cast<int>(size));
    // Also overwrites whatever the narrow call above left as last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size());
}
}
