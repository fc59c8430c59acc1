#pragma once
// The registry: keys holding named values, under the predefined roots
// HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER and HKEY_CLASSES_ROOT (the merged
// view of HKEY_CURRENT_USER\Software\Classes over
// HKEY_LOCAL_MACHINE\Software\Classes: reads find the user's key first,
// writes of keys that are not the user's go to the machine's).
//
// Storage: two hive files. HKEY_LOCAL_MACHINE is the machine's, in
// /var/lib/quillet/registry/machine.hive (the folder
// $QUILLET_MACHINE_REGISTRY overrides it): every user reads it, root writes
// it; a write without that right fails with ERROR_ACCESS_DENIED.
// HKEY_CURRENT_USER is in $XDG_DATA_HOME/quillet/registry/user.hive
// (default ~/.local/share/quillet/registry). When QUILLET_REGISTRY_ROOT is
// set, both hives lie in that folder (tests, private setups). The
// environment is read at every call; <QuilletRegistry.h> names the files.
// Every change reads the hive, changes it and writes it
// back whole (a temporary file renamed over the old one) while holding an
// exclusive lock on the folder's lock file, so processes may change the
// registry at the same time; reads take a shared lock. A key handle names a
// path, not a snapshot: it sees changes made through other handles.
// Key names are compared without regard to ASCII case. Values of type
// REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD and REG_BINARY
// are kept. Callable from any thread.
#include "wintypes.h"

typedef LONG LSTATUS;
typedef DWORD REGSAM;
typedef HKEY* PHKEY;
struct SECURITY_ATTRIBUTES;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0x0
#define REG_CREATED_NEW_KEY 0x1
#define REG_OPENED_EXISTING_KEY 0x2

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_MORE_DATA 234u
#define ERROR_NO_MORE_ITEMS 259u
#define ERROR_BADKEY 1010u
#define ERROR_CANTOPEN 1011u
#define ERROR_CANTREAD 1012u
#define ERROR_CANTWRITE 1013u
#define ERROR_KEY_DELETED 1018u

extern "C" {
// subKey may be null or empty (the key itself); a path of several names is
// separated by backslashes. Missing keys on the way are created.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                        const SECURITY_ATTRIBUTES* security, PHKEY result, DWORD* disposition);
LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
// ERROR_FILE_NOT_FOUND when the key does not exist.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCloseKey(HKEY key);
// name null or empty: the key's default value.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// With a null data only the type and size are returned; a buffer that is
// too small gives ERROR_MORE_DATA with the size needed.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// Reads subKey's value name (both may be null): RegGetValueW without
// type restrictions.
LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR name, DWORD flags, DWORD* type, void* data, DWORD* size);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name);
// Subkeys in name order; ERROR_NO_MORE_ITEMS past the last.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameSize, DWORD* reserved, LPWSTR keyClass,
                      DWORD* classSize, void* lastWriteTime);
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameSize, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize);
LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                         DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                         DWORD* maxValueLength, DWORD* securityDescriptor, void* lastWriteTime);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise).
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Deletes subKey with everything under it; subKey null: the key's values and
// subkeys, keeping the key.
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);
// Maps a predefined key onto another open key for the calling process
// (newKey null restores it). Per-user registration maps HKEY_CLASSES_ROOT
// onto HKEY_CURRENT_USER\Software\Classes.
LSTATUS RegOverridePredefKey(HKEY key, HKEY newKey);
}
