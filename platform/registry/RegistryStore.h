#pragma once
// The two hive files and the locking that keeps processes from losing each
// other's changes. The machine's hive (HKEY_LOCAL_MACHINE) lies in
// /var/lib/quillet/registry (or $QUILLET_MACHINE_REGISTRY), read by every
// user and written by root; the user's (HKEY_CURRENT_USER) in
// $XDG_DATA_HOME/quillet/registry (default ~/.local/share/quillet/registry).
// QUILLET_REGISTRY_ROOT, when set, holds both (tests, private setups).
// The environment is read at every call.
#include <functional>
#include <string>

#include "Hive.h"

namespace registry {

enum enHiveKind { enHiveMachine, enHiveUser };

class RegistryStore {
public:
    static constexpr const char* kMachineFolder = "/var/lib/quillet/registry";

    // The folder of a hive as the environment names it now, and the file.
    static std::string HiveFolder(enHiveKind kind);
    static std::string HiveFile(enHiveKind kind);

    // Reads the hive under a shared lock and calls read with it. False (and
    // no call) when the root cannot be read.
    static bool Read(enHiveKind kind, const std::function<void(Hive&)>& read);
    // Reads the hive under an exclusive lock, lets change alter it and,
    // when change returns true, writes it back atomically before unlocking.
    // False when the root cannot be created, read or written.
    static bool Modify(enHiveKind kind, const std::function<bool(Hive&)>& change);
};

}  // namespace registry
