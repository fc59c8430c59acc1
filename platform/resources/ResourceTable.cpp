// Registry of module resource tables and the find/load functions.
//
// Threads: tables are registered while modules load and unregistered while
// they unload; lookups come from any thread. g_lock guards the module map;
// records never move while their module is registered.
#include "ResourceTable.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TextConversion.h"
#include "windows.h"

namespace {

// One resource, identified by id, typeId and typeName together. The record's address is what
// callers receive as HRSRC. The bytes behind data are not copied, so they must stay in place while
// the record exists.
struct Record {
    const void* anchor;  // the table it came from
    uint16_t typeId;
    std::u16string typeName;  // upper case; empty for numeric types
    uint16_t id;
    const unsigned char* data;
    size_t size;
    std::u16string text;  // string resources as UTF-16
};

// A module's records; several tables (one per static library that brings
// resources into it) may add to one module.
struct Module {
    // Held by pointer so that a growing vector does not move the records: HRSRC handles and the
    // string pointers from LoadStringW refer into them.
    std::vector<std::unique_ptr<Record>> records;
};

std::mutex g_lock;
// Callers hold g_lock while they use the map. It is created on first use and never destroyed, so
// modules that unregister during program exit still find it.
std::map<uintptr_t, Module>& Modules() {
    static auto* modules = new std::map<uintptr_t, Module>;
    return *modules;
}

// The address at which the object containing this address is mapped, the same value a module
// handle carries; 0 when dladdr finds no object.
uintptr_t BaseOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) return 0;
    return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

// The main program's mapped address: the first object dl_iterate_phdr reports.
uintptr_t MainProgramBase() {
    uintptr_t base = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            // dlpi_addr is an offset to the addresses in the program headers, so the lowest loaded
            // segment is added. A program linked at 0x400000 and loaded with offset 0 thus gives
            // 0x400000, not 0.
            uintptr_t lowest = UINTPTR_MAX;
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
                    lowest = info->dlpi_phdr[i].p_vaddr;
            *static_cast<uintptr_t*>(data) = info->dlpi_addr + (lowest == UINTPTR_MAX ? 0 : lowest);
            return 1;  // the first is the program
        },
        &base);
    return base;
}

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Searches in order of registration, so the first of several equal records wins. The result is
// used after the lock is released and is valid only until its table is unregistered.
const Record* Find(HMODULE module, uint16_t id, uint16_t typeId, const std::u16string& typeName) {
    uintptr_t base = module ? reinterpret_cast<uintptr_t>(module) : MainProgramBase();
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Modules().find(base);
    if (it == Modules().end()) return nullptr;
    for (const auto& record : it->second.records)
        if (record->id == id && record->typeId == typeId && record->typeName == typeName) return record.get();
    return nullptr;
}

// Splits a resource type argument into a number or an upper-case name.
template <typename Char>
bool ParseType(const Char* type, uint16_t& typeId, std::u16string& typeName) {
    if (!type) return false;
    if (IS_INTRESOURCE(type)) {
        typeId = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(type));
        return true;
    }
    // Named types carry the number 0, as they do in the stored records, so the name alone tells
    // them apart.
    typeId = 0;
    for (const Char* p = type; *p; ++p)
        typeName += Upper(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(*p)));
    return true;
}

template <typename Char>
HRSRC FindAny(HMODULE module, const Char* name, const Char* type) {
    uint16_t typeId = 0;
    std::u16string typeName;
    // Only numeric resource names are supported; a string name finds nothing.
    if (!IS_INTRESOURCE(name) || !ParseType(type, typeId, typeName)) return nullptr;
    const Record* record = Find(module, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name)), typeId, typeName);
    return reinterpret_cast<HRSRC>(const_cast<Record*>(record));
}

}  // namespace

extern "C" void QuilletRegisterResources(const void* anchor, const QuilletResourceEntry* entries, size_t count) {
    uintptr_t base = BaseOf(anchor);
    Module module;
    for (size_t i = 0; i < count; ++i) {
        auto record = std::make_unique<Record>();
        record->anchor = anchor;
        record->typeId = entries[i].typeName ? 0 : entries[i].typeId;
        for (const char* p = entries[i].typeName; p && *p; ++p)
            record->typeName += Upper(static_cast<char16_t>(*p));
        record->id = entries[i].id;
        record->data = entries[i].data;
        record->size = entries[i].size;
        if (record->typeId == 6)
            win32::Utf8ToUtf16(reinterpret_cast<const char*>(record->data), record->size, false, record->text);
        module.records.push_back(std::move(record));
    }
    std::lock_guard<std::mutex> guard(g_lock);
    auto& records = Modules()[base].records;
    for (auto& record : module.records)
        records.push_back(std::move(record));
}

extern "C" void QuilletUnregisterResources(const void* anchor) {
    std::lock_guard<std::mutex> guard(g_lock);
    for (auto it = Modules().begin(); it != Modules().end();) {
        auto& records = it->second.records;
        // Records are matched by anchor, not by module address, so the caller must pass the same
        // pointer it registered with. Other tables of the module keep their records.
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [anchor](const std::unique_ptr<Record>& r) { return r->anchor == anchor; }),
                      records.end());
        // A module without records leaves the map. erase returns the next entry, so the loop can
        // go on after the removal.
        it = records.empty() ? Modules().erase(it) : std::next(it);
    }
}

HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) { return FindAny(module, name, type); }
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) { return FindAny(module, name, type); }

// Nothing is loaded: the returned handle is the data pointer itself, which is why LockResource can
// simply pass it through.
HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) {
    if (!resource) return nullptr;
    return const_cast<unsigned char*>(reinterpret_cast<Record*>(resource)->data);
}

LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) {
    return resource ? static_cast<DWORD>(reinterpret_cast<Record*>(resource)->size) : 0;
}

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
    if (!buffer || size < 0) return 0;
    const Record* record = Find(instance, static_cast<uint16_t>(id), 6, std::u16string());
    if (!record) {
        if (size > 0) buffer[0] = 0;
        return 0;
    }
    const std::u16string& text = record->text;
    if (size == 0) {
        *reinterpret_cast<LPCWSTR*>(buffer) = text.c_str();
        // The pointer leads into the record, so it is valid until the table is unregistered. The
        // returned length tells the caller where the text ends.
        return static_cast<int>(text.size());
    }
    // One unit is kept for the terminator: a text of 10 units with size 4 copies 3, and with size
    // 1 only the terminator is written.
    int copied = std::min(static_cast<int>(text.size()), size - 1);
    std::copy(text.begin(), text.begin() + copied, buffer);
    buffer[copied] = 0;
    return copied;
}

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    // There is no pointer form here as in LoadStringW: size 0 returns 0 and leaves the buffer
    // alone.
    if (!buffer || size <= 0) return 0;
    const Record* record = Find(instance, static_cast<uint16_t>(id), 6, std::u16string());
    if (!record) {
        buffer[0] = 0;
        return 0;
    }
    // The narrow form is the stored UTF-8 text, cut at a whole character.
    size_t copied = std::min(record->size, static_cast<size_t>(size - 1));
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back until the first byte
    // left out starts one. With the bytes 61 C3 A9 and size 3, copied begins at 2, meets A9, drops
    // to 1 and leaves "a".
    while (copied > 0 && copied < record->size && (record->data[copied] & 0xC0) == 0x80)
        --copied;
    std::copy(record->data, record->data + copied, buffer);
    buffer[copied] = 0;
    return static_cast<int>(copied);
}
