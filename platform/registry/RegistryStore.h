#pragma once
// The hive files of the registry root folder (QUILLET_REGISTRY_ROOT, or
// $XDG_DATA_HOME/quillet/registry, or ~/.local/share/quillet/registry) and
// the locking that keeps processes from losing each other's changes.
#include <functional>
#include <string>

#include "Hive.h"

namespace registry {

enum enHiveKind { enHiveMachine, enHiveUser };

class RegistryStore {
public:
    // The root folder as the environment names it now.
    static std::string RootFolder();

    // Reads the hive under a shared lock and calls read with it. False (and
    // no call) when the root cannot be read.
    static bool Read(enHiveKind kind, const std::function<void(Hive&)>& read);
    // Reads the hive under an exclusive lock, lets change alter it and,
    // when change returns true, writes it back atomically before unlocking.
    // False when the root cannot be created, read or written.
    static bool Modify(enHiveKind kind, const std::function<bool(Hive&)>& change);
};

}  // namespace registry
