#pragma once
// Where the registry of <winreg.h> keeps its two hives on this system, for
// tools and hosts that tell their user which registry they use:
//   HKEY_LOCAL_MACHINE  /var/lib/quillet/registry/machine.hive, or the folder
//                       $QUILLET_MACHINE_REGISTRY; read by every user,
//                       written by root
//   HKEY_CURRENT_USER   $XDG_DATA_HOME/quillet/registry/user.hive (default
//                       ~/.local/share/quillet/registry/user.hive)
//   both                in the folder $QUILLET_REGISTRY_ROOT when it is set
// HKEY_CLASSES_ROOT merges the user's Software\Classes over the machine's.
// The environment is read at every call. Callable from any thread.
#include <string>

namespace QuilletRegistry {

std::string MachineHiveFile();
std::string UserHiveFile();
// "the machine registry FILE and the user registry FILE", for messages.
std::string Describe();

}  // namespace QuilletRegistry
