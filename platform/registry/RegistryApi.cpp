// The Reg* functions over the two hive files. A key handle names a root
// (machine, user, or the merged classes view) and a path under it; the hive
// is read (or changed) afresh at every call.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>

#include "RegistryStore.h"
#include "TextConversion.h"
#include "windows.h"

using registry::enHiveKind;
using registry::enHiveMachine;
using registry::enHiveUser;
using registry::Hive;
using registry::Key;
using registry::RegistryStore;

namespace {

enum enRoot { enRootMachine, enRootUser, enRootClasses };

// What an HKEY from NewHandle points to. It holds a name, not a pointer into a hive, so it stays
// usable as an object after the key is deleted; later calls then fail to find the key. The path is
// relative to the root and empty for the root itself.
struct KeyHandle {
    enRoot root;
    std::string path;
};

const char kClasses[] = "Software\\Classes";

std::mutex g_overrideLock;                   // guards g_classesOverride
std::optional<KeyHandle> g_classesOverride;  // set by RegOverridePredefKey

// An empty side adds no backslash, so Join("", "Software") is "Software". A stray separator would
// produce a different map key and the lookup would miss.
std::string Join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "\\" + b;
}

// Null gives an empty string, which as a subkey means the key itself and as a value name means the
// default value.
std::string Narrow(LPCWSTR text) {
    std::string out;
    if (text) win32::Utf16ToUtf8(text, win32::WideLength(text), false, out);
    // Tolerate stray separators at either end.
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    while (!out.empty() && out.front() == '\\')
        out.erase(0, 1);
    return out;
}

// The handle's root and path; false for an invalid handle.
bool Describe(HKEY key, KeyHandle& out) {
    if (key == HKEY_LOCAL_MACHINE) {
        out = {enRootMachine, ""};
    } else if (key == HKEY_CURRENT_USER) {
        out = {enRootUser, ""};
    } else if (key == HKEY_CLASSES_ROOT) {
        std::lock_guard<std::mutex> lock(g_overrideLock);
        // The override is copied under the lock, since another thread may replace it. With an
        // override of the user root and "Temp", ".txt" under HKEY_CLASSES_ROOT becomes "Temp\.txt"
        // in the user hive alone, without the merged view. Handles opened earlier keep the root
        // they were given.
        out = g_classesOverride ? *g_classesOverride : KeyHandle{enRootClasses, ""};
    } else if (key && (reinterpret_cast<ULONG_PTR>(key) >> 32) != 0xFFFFFFFFu) {
        out = *reinterpret_cast<KeyHandle*>(key);
    } else {
        return false;
    }
    return true;
}

// An upper half of all ones marks a predefined key, as in 0xFFFFFFFF80000000, which no user-space
// heap pointer has. The shift needs a 64-bit ULONG_PTR. Describe applies the same test before it
// treats a handle as a pointer.
bool IsPredefined(HKEY key) { return (reinterpret_cast<ULONG_PTR>(key) >> 32) == 0xFFFFFFFFu; }

// A concrete place: a hive and the path inside it.
struct Place {
    enHiveKind hive;
    std::string path;
};

bool KeyExists(const Place& place) {
    bool exists = false;
    // The answer holds only for the moment of the read, so callers that go on to use the key look
    // it up again inside their own callback.
    RegistryStore::Read(place.hive, [&](Hive& hive) { exists = hive.Find(place.path) != nullptr; });
    return exists;
}

// Where the key lives now (for reading and changing an existing key): the
// user's classes before the machine's. nullopt when it does not exist.
std::optional<Place> Existing(const KeyHandle& handle) {
    if (handle.root != enRootClasses) {
        Place place{handle.root == enRootMachine ? enHiveMachine : enHiveUser, handle.path};
        if (KeyExists(place)) return place;
        return std::nullopt;
    }
    // For ".txt" this tries "Software\Classes\.txt" in the user hive, then the same path in the
    // machine hive.
    Place user{enHiveUser, Join(kClasses, handle.path)};
    if (KeyExists(user)) return user;
    Place machine{enHiveMachine, Join(kClasses, handle.path)};
    if (KeyExists(machine)) return machine;
    return std::nullopt;
}

// Where a new key goes: its existing place, else the machine's classes.
Place ForCreation(const KeyHandle& handle) {
    // The full path is tested, not its parent, so a new subkey of a class that only the user hive
    // has goes to the machine hive.
    if (std::optional<Place> place = Existing(handle)) return *place;
    if (handle.root == enRootClasses) return {enHiveMachine, Join(kClasses, handle.path)};
    return {handle.root == enRootMachine ? enHiveMachine : enHiveUser, handle.path};
}

// The place of an open key that exists.
LSTATUS PlaceOf(HKEY key, std::optional<Place>& place) {
    KeyHandle handle;
    if (!Describe(key, handle)) return ERROR_INVALID_HANDLE;
    // The place is worked out again at each call, so an open classes handle moves from the
    // machine's key to the user's as soon as the user hive gains the same path.
    place = Existing(handle);
    return place ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// The caller owns the new object until RegCloseKey deletes it.
HKEY NewHandle(const KeyHandle& handle) { return reinterpret_cast<HKEY>(new KeyHandle(handle)); }

// A hive that could not be written: the machine's, for a user who is not
// root, is access denied.
LSTATUS Failed() {
    return static_cast<LSTATUS>(errno == EACCES || errno == EPERM || errno == EROFS ? ERROR_ACCESS_DENIED
                                                                                     : ERROR_CANTWRITE);
}

std::u16string Wide(const std::string& text) {
    std::u16string out;
    win32::Utf8ToUtf16(text.data(), text.size(), false, out);
    return out;
}

// Copies a name into the caller's buffer (size in characters, NUL included).
LSTATUS DeliverName(const std::string& name, LPWSTR buffer, DWORD* size) {
    std::u16string wide = Wide(name);
    if (!size) return ERROR_INVALID_PARAMETER;
    // The size counts the NUL on a shortage but not on success. For "Classes", a size of 7 fails
    // and is set to 8; a size of 8 copies 8 units and is set to 7.
    if (!buffer || *size <= wide.size()) {
        *size = static_cast<DWORD>(wide.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    *size = static_cast<DWORD>(wide.size());
    return ERROR_SUCCESS;
}

LSTATUS DeliverData(const registry::Value& value, DWORD* type, BYTE* data, DWORD* size) {
    // The type is written before the size checks, so the caller learns it even when the buffer is
    // too small.
    if (type) *type = value.type;
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD needed = static_cast<DWORD>(value.data.size());
    // Null data with a size pointer is a size query and succeeds. A 4-byte value offered 2 bytes
    // copies nothing, sets the size to 4 and returns ERROR_MORE_DATA.
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data) std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

std::vector<std::string> MergedSubkeys(const KeyHandle& handle) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    auto collect = [&](enHiveKind kind, const std::string& path) {
        RegistryStore::Read(kind, [&](Hive& hive) {
            if (!hive.Find(path)) return;
            // The user hive is collected first, so its spelling wins when both hives have the
            // name. With ".txt" in the user hive and ".TXT" and ".bmp" in the machine hive, the
            // result is ".bmp", ".txt".
            for (const std::string& name : hive.SubkeyNames(path))
                if (seen.insert(Hive::Fold(name)).second) names.push_back(name);
        });
    };
    if (handle.root == enRootClasses) {
        collect(enHiveUser, Join(kClasses, handle.path));
        collect(enHiveMachine, Join(kClasses, handle.path));
    } else {
        collect(handle.root == enRootMachine ? enHiveMachine : enHiveUser, handle.path);
    }
    // Two sorted lists placed end to end are not sorted, and RegEnumKeyExW needs a repeatable
    // order for its index.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return Hive::Fold(a) < Hive::Fold(b); });
    return names;
}

}  // namespace

extern "C" {

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*,
                        PHKEY result, DWORD* disposition) {
    KeyHandle base;
    if (!result || !Describe(key, base)) return ERROR_INVALID_HANDLE;
    // The handle is made from this target and not from the resolved place, so a classes handle
    // goes on looking through both hives.
    KeyHandle target{base.root, Join(base.path, Narrow(subKey))};
    Place place = ForCreation(target);
    bool created = false;
    if (!RegistryStore::Modify(place.hive, [&](Hive& hive) {
            hive.Create(place.path, created);
            // The callback's result tells whether it changed the hive; opening an existing key
            // changes nothing.
            return created;
        }))
        return Failed();
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(target);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
    return RegCreateKeyExW(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    KeyHandle base;
    if (!result || !Describe(key, base)) return ERROR_INVALID_HANDLE;
    KeyHandle target{base.root, Join(base.path, Narrow(subKey))};
    // Nothing is held open: the key only has to exist now, and the handle records its name. A null
    // or empty subkey gives a second handle to the same key, to be closed separately.
    if (!Existing(target)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(target);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    if (!key) return ERROR_INVALID_HANDLE;
    // Predefined keys are constants, not heap objects, so closing one does nothing and succeeds.
    // For the others this frees the handle alone and leaves the hive as it is.
    if (!IsPredefined(key)) delete reinterpret_cast<KeyHandle*>(key);
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    // Null data is allowed with size 0 and stores an empty value.
    if (!data && size) return ERROR_INVALID_PARAMETER;
    std::optional<Place> place;
    if (LSTATUS status = PlaceOf(key, place); status != ERROR_SUCCESS) return status;
    registry::Value value;
    value.name = Narrow(name);
    value.type = type;
    if (data) value.data.assign(data, data + size);
    LSTATUS status = ERROR_SUCCESS;
    if (!RegistryStore::Modify(place->hive, [&](Hive& hive) {
            Key* found = hive.Find(place->path);
            // The key may have gone since PlaceOf found it. The callback's result can only say
            // that nothing changed, so the reason travels out through status.
            if (!found) {
                status = ERROR_KEY_DELETED;
                return false;
            }
            // The whole value is replaced, spelling included: setting "PATH" over "Path" keeps one
            // entry, now named "PATH".
            found->values[Hive::Fold(value.name)] = value;
            return true;
        }))
        return Failed();
    return status;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    std::optional<Place> place;
    if (LSTATUS status = PlaceOf(key, place); status != ERROR_SUCCESS) return status;
    // This stands unless a value is found, so a key that vanished after PlaceOf is reported like a
    // missing value.
    LSTATUS status = ERROR_FILE_NOT_FOUND;
    const std::string folded = Hive::Fold(Narrow(name));
    RegistryStore::Read(place->hive, [&](Hive& hive) {
        Key* found = hive.Find(place->path);
        if (!found) return;
        auto it = found->values.find(folded);
        if (it != found->values.end()) status = DeliverData(it->second, type, data, size);
    });
    return status;
}

LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR name, DWORD, DWORD* type, void* data, DWORD* size) {
    HKEY opened = nullptr;
    LSTATUS status = RegOpenKeyExW(key, subKey, 0, KEY_READ, &opened);
    if (status != ERROR_SUCCESS) return status;
    status = RegQueryValueExW(opened, name, nullptr, type, static_cast<BYTE*>(data), size);
    // The temporary handle is closed whether or not the query succeeded.
    RegCloseKey(opened);
    return status;
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) {
    std::optional<Place> place;
    if (LSTATUS status = PlaceOf(key, place); status != ERROR_SUCCESS) return status;
    LSTATUS status = ERROR_FILE_NOT_FOUND;
    const std::string folded = Hive::Fold(Narrow(name));
    if (!RegistryStore::Modify(place->hive, [&](Hive& hive) {
            Key* found = hive.Find(place->path);
            // Erase returns the number of entries removed, so 0 leaves the hive unchanged and the
            // status at ERROR_FILE_NOT_FOUND.
            if (!found || !found->values.erase(folded)) return false;
            status = ERROR_SUCCESS;
            return true;
        }))
        return Failed();
    return status;
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameSize, DWORD*, LPWSTR, DWORD*, void*) {
    KeyHandle handle;
    if (!Describe(key, handle)) return ERROR_INVALID_HANDLE;
    if (!Existing(handle)) return ERROR_KEY_DELETED;
    // The list is rebuilt at each call and the index counts into it, so changes during an
    // enumeration shift the positions: after deleting item 0, the old item 1 is found at 0.
    std::vector<std::string> names = MergedSubkeys(handle);
    if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
    return DeliverName(names[index], name, nameSize);
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
    std::optional<Place> place;
    if (LSTATUS status = PlaceOf(key, place); status != ERROR_SUCCESS) return status;
    LSTATUS status = ERROR_NO_MORE_ITEMS;
    RegistryStore::Read(place->hive, [&](Hive& hive) {
        Key* found = hive.Find(place->path);
        if (!found || index >= found->values.size()) return;
        // Values come in folded-name order and from the one resolved place; unlike subkeys, they
        // are not merged across the two hives.
        auto it = std::next(found->values.begin(), index);
        status = DeliverName(it->second.name, name, nameSize);
        // Type and data are delivered only once the name has fitted, so a short name buffer
        // reports the name's size alone.
        if (status == ERROR_SUCCESS) status = DeliverData(it->second, type, data, dataSize);
    });
    return status;
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR, DWORD*, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLength, DWORD*,
                         DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength, DWORD*, void*) {
    KeyHandle handle;
    if (!Describe(key, handle)) return ERROR_INVALID_HANDLE;
    std::optional<Place> place = Existing(handle);
    if (!place) return ERROR_KEY_DELETED;
    std::vector<std::string> names = MergedSubkeys(handle);
    if (subKeys) *subKeys = static_cast<DWORD>(names.size());
    if (maxSubKeyLength) {
        *maxSubKeyLength = 0;
        // Lengths are counted in UTF-16 units without the NUL, hence the conversion from the
        // stored UTF-8, where one accented letter can take two bytes.
        for (const std::string& n : names)
            *maxSubKeyLength = std::max<DWORD>(*maxSubKeyLength, static_cast<DWORD>(Wide(n).size()));
    }
    RegistryStore::Read(place->hive, [&](Hive& hive) {
        Key* found = hive.Find(place->path);
        // If the key has vanished since Existing found it, the value count and both maxima are
        // reported as 0.
        if (values) *values = found ? static_cast<DWORD>(found->values.size()) : 0;
        if (maxValueNameLength) *maxValueNameLength = 0;
        if (maxValueLength) *maxValueLength = 0;
        if (!found) return;
        for (const auto& entry : found->values) {
            if (maxValueNameLength)
                *maxValueNameLength =
                    std::max<DWORD>(*maxValueNameLength, static_cast<DWORD>(Wide(entry.second.name).size()));
            if (maxValueLength)
                *maxValueLength = std::max<DWORD>(*maxValueLength, static_cast<DWORD>(entry.second.data.size()));
        }
    });
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    KeyHandle base;
    if (!Describe(key, base)) return ERROR_INVALID_HANDLE;
    KeyHandle target{base.root, Join(base.path, Narrow(subKey))};
    if (target.path.empty()) return ERROR_ACCESS_DENIED;  // a root
    // Only one copy is deleted. For a class present in both hives that is the user's, after which
    // the machine's copy shows through.
    std::optional<Place> place = Existing(target);
    if (!place) return ERROR_FILE_NOT_FOUND;
    LSTATUS status = ERROR_SUCCESS;
    if (!RegistryStore::Modify(place->hive, [&](Hive& hive) {
            if (!hive.Find(place->path)) {
                status = ERROR_FILE_NOT_FOUND;
                return false;
            }
            // A key with subkeys is refused, so the RemoveTree below takes out just this one key.
            if (!hive.SubkeyNames(place->path).empty()) {
                status = ERROR_ACCESS_DENIED;
                return false;
            }
            hive.RemoveTree(place->path);
            return true;
        }))
        return Failed();
    return status;
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    KeyHandle base;
    if (!Describe(key, base)) return ERROR_INVALID_HANDLE;
    // A null subkey empties the key but keeps it, whereas an empty string asks for the key itself
    // to go, which is refused at a root.
    const bool keepKey = !subKey;
    KeyHandle target{base.root, Join(base.path, Narrow(subKey))};
    if (!keepKey && target.path.empty()) return ERROR_ACCESS_DENIED;
    std::vector<Place> places;
    if (target.root == enRootClasses) {
        // Both hives are treated, so no machine copy shows through once the user's is gone;
        // finding the key in either one counts as success.
        places = {{enHiveUser, Join(kClasses, target.path)}, {enHiveMachine, Join(kClasses, target.path)}};
    } else {
        places = {{target.root == enRootMachine ? enHiveMachine : enHiveUser, target.path}};
    }
    bool found = false;
    for (const Place& place : places) {
        if (!RegistryStore::Modify(place.hive, [&](Hive& hive) {
                Key* existing = hive.Find(place.path);
                if (!existing) return false;
                found = true;
                if (!keepKey) {
                    hive.RemoveTree(place.path);
                    return true;
                }
                // SubkeyNames returns its own list, so removing keys does not disturb the loop.
                // The key itself stays in the map, which lets the next lookup be used without a
                // null check.
                for (const std::string& name : hive.SubkeyNames(place.path))
                    hive.RemoveTree(Join(place.path, name));
                hive.Find(place.path)->values.clear();
                return true;
            }))
            return Failed();
    }
    return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS RegOverridePredefKey(HKEY key, HKEY newKey) {
    if (key != HKEY_CLASSES_ROOT) return ERROR_INVALID_HANDLE;
    std::optional<KeyHandle> replacement;
    if (newKey) {
        KeyHandle handle;
        // Describe copies the root and path, so newKey may be closed afterwards. It can also take
        // g_overrideLock itself, so the lock below must come after this call or the thread would
        // deadlock.
        if (!Describe(newKey, handle)) return ERROR_INVALID_HANDLE;
        replacement = handle;
    }
    std::lock_guard<std::mutex> lock(g_overrideLock);
    // A null newKey leaves the replacement empty, which brings back the merged classes view.
    g_classesOverride = replacement;
    return ERROR_SUCCESS;
}

}  // extern "C"
