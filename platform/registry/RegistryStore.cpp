#include "RegistryStore.h"

#include <QuilletRegistry.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Diagnostics.h"

namespace registry {

namespace {

// Creates path and its missing parents one prefix at a time: "/a/b" tries "/a", then "/a/b".
// EEXIST counts as success, also when another process made the folder first.
bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

std::string HivePath(const std::string& root, enHiveKind kind) {
    return root + (kind == enHiveMachine ? "/machine.hive" : "/user.hive");
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An flock on the folder's lock file, released with the object. A reader
// that may not write the folder (a user reading the machine's hive) opens
// the lock file read-only; without one it reads unlocked, which is safe
// because writers replace the hive by renaming.
class FolderLock {
public:
    FolderLock(const std::string& root, bool exclusive) {
        const std::string path = root + "/registry.lock";
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0 && !exclusive) {
            m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            m_unlocked = m_fd < 0;
        }
        if (m_fd < 0) return;
        while (flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno != EINTR) {
                close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~FolderLock() {
        if (m_fd >= 0) close(m_fd);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return m_fd >= 0 || m_unlocked; }

private:
    int m_fd = -1;
    bool m_unlocked = false;
};

// A missing file is an empty hive; an unreadable or malformed one fails the
// call with a log line naming the file (the file itself is left as it is).
bool Load(const std::string& path, Hive& hive) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) return hive.Parse("");
        LogError("registry hive ", path, " cannot be read: ", std::strerror(errno));
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (hive.Parse(text.str())) return true;
    LogError("registry hive ", path, " is corrupt or truncated; the registry call fails");
    return false;
}

// The machine's hive is read by every user; the user's by its owner alone.
bool Save(const std::string& path, const Hive& hive, mode_t mode) {
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << hive.Serialise();
        out.flush();
        if (!out) {
            unlink(temporary.c_str());
            return false;
        }
    }
    if (chmod(temporary.c_str(), mode) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string RegistryStore::HiveFolder(enHiveKind kind) {
    if (const std::string root = Environment("QUILLET_REGISTRY_ROOT"); !root.empty()) return root;
    if (kind == enHiveMachine) {
        const std::string machine = Environment("QUILLET_MACHINE_REGISTRY");
        return machine.empty() ? kMachineFolder : machine;
    }
    if (const std::string data = Environment("XDG_DATA_HOME"); !data.empty()) return data + "/quillet/registry";
    const std::string home = Environment("HOME");
    return (home.empty() ? std::string("/tmp") : home) + "/.local/share/quillet/registry";
}

std::string RegistryStore::HiveFile(enHiveKind kind) { return HivePath(HiveFolder(kind), kind); }

bool RegistryStore::Read(enHiveKind kind, const std::function<void(Hive&)>& read) {
    const std::string root = HiveFolder(kind);
    Hive hive;
    struct stat info {};
    if (stat(root.c_str(), &info) != 0) {
        // No root yet: an empty registry.
        read(hive);
        return true;
    }
    FolderLock lock(root, false);
    if (!lock.Held() || !Load(HivePath(root, kind), hive)) return false;
    read(hive);
    return true;
}

bool RegistryStore::Modify(enHiveKind kind, const std::function<bool(Hive&)>& change) {
    const std::string root = HiveFolder(kind);
    if (!MakeFolders(root)) return false;
    FolderLock lock(root, true);
    Hive hive;
    if (!lock.Held() || !Load(HivePath(root, kind), hive)) return false;
    if (!change(hive)) return true;
    return Save(HivePath(root, kind), hive, kind == enHiveMachine ? 0644 : 0600);
}

}  // namespace registry

namespace QuilletRegistry {

std::string MachineHiveFile() { return registry::RegistryStore::HiveFile(registry::enHiveMachine); }

std::string UserHiveFile() { return registry::RegistryStore::HiveFile(registry::enHiveUser); }

std::string Describe() {
    return "the machine registry " + MachineHiveFile() + " and the user registry " + UserHiveFile();
}

}  // namespace QuilletRegistry
