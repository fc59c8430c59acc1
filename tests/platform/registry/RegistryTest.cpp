// The registry over hive files: keys and values, the merged classes view,
// deletion rules, texts that need escaping, processes changing the registry
// at the same time, writers killed mid-write, hive files that are damaged,
// and the machine's hive shared while the user's stays private.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "QuilletRegistry.h"
#include "windows.h"

namespace {

// Each test gets its own registry root: every hive read or written through the API lies under
// m_root, so no test sees another's keys.
class RegistryTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so m_root already has its path. In the destructor
    // the variable goes first and m_root after it.
    RegistryTest() { setenv("QUILLET_REGISTRY_ROOT", m_root.Path().c_str(), 1); }
    ~RegistryTest() override { unsetenv("QUILLET_REGISTRY_ROOT"); }

    // A failure is noted without ending the test, and the result is then null. The caller owns the
    // returned key and has to close it.
    static HKEY Create(HKEY root, const char16_t* path) {
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyW(root, path, &key));
        return key;
    }
    // The size is in bytes and counts the terminator: "default" has 7 characters, so (7 + 1) * 2 =
    // 16.
    static void SetText(HKEY key, const char16_t* name, const std::u16string& text) {
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                                static_cast<DWORD>((text.size() + 1) * 2)));
    }
    // The last 2 of the 512 bytes are withheld from the call and stay zero, so the text ends even
    // if the stored value has no terminator. Every error gives "<missing>", a value too long for
    // the buffer included.
    static std::u16string Text(HKEY root, const char16_t* path, const char16_t* name = nullptr) {
        char16_t buffer[256] = {};
        DWORD size = sizeof(buffer) - 2;
        if (RegGetValueW(root, path, name, 0, nullptr, buffer, &size) != ERROR_SUCCESS) return u"<missing>";
        return buffer;
    }
    static bool Exists(HKEY root, const char16_t* path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    testsupport::TempDir m_root;
};

TEST_F(RegistryTest, KeysAndValuesRoundTripThroughTheHiveFile) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Quillet\\Test");
    SetText(key, nullptr, u"default");
    // Texts with the hive file's separators and escapes, and wide characters.
    SetText(key, u"Odd", u"a\tb\nc%25 100% 视频");
    DWORD number = 0xCAFE;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"Number", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4));
    RegCloseKey(key);

    EXPECT_EQ(u"default", Text(HKEY_LOCAL_MACHINE, u"software\\QUILLET\\test")) << "names ignore case";
    EXPECT_EQ(u"a\tb\nc%25 100% 视频", Text(HKEY_LOCAL_MACHINE, u"Software\\Quillet\\Test", u"odd"));
    DWORD type = 0;
    DWORD read = 0;
    // Two bytes are too few for a DWORD. The call has to fail and put the needed 4 into size,
    // which the second call then passes as its buffer size.
    DWORD size = 2;
    EXPECT_EQ(static_cast<LSTATUS>(ERROR_MORE_DATA),
              RegGetValueW(HKEY_LOCAL_MACHINE, u"Software\\Quillet\\Test", u"Number", 0, &type, &read, &size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(ERROR_SUCCESS,
              RegGetValueW(HKEY_LOCAL_MACHINE, u"Software\\Quillet\\Test", u"Number", 0, &type, &read, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(0xCAFEu, read);
    EXPECT_EQ(u"<missing>", Text(HKEY_LOCAL_MACHINE, u"Software\\Quillet\\Test", u"None"));
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Quillet")) << "the hives are apart";

    HKEY parent = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &parent));
    // Alpha is made after Quillet and after parent was opened, yet it is expected at index 0: the
    // open key shows new subkeys, and they come in name order rather than in order of creation.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Alpha"));
    char16_t name[64];
    DWORD length = 64;
    ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExW(parent, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(u"Alpha", std::u16string(name));
    // The length goes in as the buffer's capacity and comes back as the name's length, so it is
    // set again before each call.
    length = 64;
    ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExW(parent, 1, name, &length, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(u"Quillet", std::u16string(name));
    // Two subkeys exist, so index 2 is the first one past the end.
    length = 64;
    EXPECT_EQ(static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS),
              RegEnumKeyExW(parent, 2, name, &length, nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(parent);
}

TEST_F(RegistryTest, DeletionKeepsKeysWithSubkeysUnlessTheWholeTreeGoes) {
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"A\\B\\C"));
    EXPECT_EQ(static_cast<LSTATUS>(ERROR_ACCESS_DENIED), RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"A\\B"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"A\\B\\C"));
    EXPECT_EQ(static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND), RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"A\\B\\C"));
    // Puts a subkey under B again, so that the tree deletion has more than one level to remove.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"A\\B\\D"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"A"));
    EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, u"A"));
    EXPECT_EQ(static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND), RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"A"));
}

TEST_F(RegistryTest, ClassesRootMergesTheUsersClassesOverTheMachines) {
    HKEY machine = Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Thing");
    SetText(machine, nullptr, u"machine");
    RegCloseKey(machine);
    EXPECT_EQ(u"machine", Text(HKEY_CLASSES_ROOT, u"Thing"));
    // The same key name now exists in both hives, and its default value has to come from the
    // user's.
    HKEY user = Create(HKEY_CURRENT_USER, u"Software\\Classes\\Thing");
    SetText(user, nullptr, u"user");
    RegCloseKey(user);
    EXPECT_EQ(u"user", Text(HKEY_CLASSES_ROOT, u"Thing"));
    // A new key through the merged view goes to the machine's classes.
    RegCloseKey(Create(HKEY_CLASSES_ROOT, u"Other"));
    EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Other"));
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Classes\\Other"));

    // Mapped onto the user's classes (per-user registration), it writes there.
    HKEY classes = Create(HKEY_CURRENT_USER, u"Software\\Classes");
    ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CLASSES_ROOT, classes));
    // The mapping is used after this handle is closed, so it must not depend on the caller's key
    // staying open.
    RegCloseKey(classes);
    RegCloseKey(Create(HKEY_CLASSES_ROOT, u"Mine"));
    // Null takes the mapping away. It belongs to the process, so it would otherwise still hold in
    // later tests of the same run.
    ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr));
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, u"Software\\Classes\\Mine"));
    EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Mine"));
}

// Four processes create 25 keys each, every one under a parent of its own (P0 to P3). A writer
// that saved a stale copy of the hive would drop keys of the others, and the count of 100 would
// not be reached.
TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNothing) {
    constexpr int kProcesses = 4;
    constexpr int kKeys = 25;
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            for (int k = 0; k < kKeys; ++k) {
                std::string narrow = "Software\\P" + std::to_string(p) + "\\K" + std::to_string(k);
                // Copying char by char is a valid widening here because the path is plain ASCII.
                std::u16string path(narrow.begin(), narrow.end());
                HKEY key = nullptr;
                // A child reports by exit status, since a failed expectation in it would not reach
                // the parent's results. _exit also keeps it from running the exit handlers and
                // flushing the stdio buffers it inherited.
                if (RegCreateKeyW(HKEY_LOCAL_MACHINE, path.c_str(), &key) != ERROR_SUCCESS) _exit(1);
                RegCloseKey(key);
            }
            _exit(0);
        }
    }
    // All children have to end before the keys are checked. A child killed by a signal fails here
    // too, as WIFEXITED is then false.
    for (pid_t child : children) {
        int status = -1;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 0; p < kProcesses; ++p)
        for (int k = 0; k < kKeys; ++k) {
            std::string narrow = "Software\\P" + std::to_string(p) + "\\K" + std::to_string(k);
            std::u16string path(narrow.begin(), narrow.end());
            EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, path.c_str())) << narrow;
        }
}

// A writer killed at any point leaves the hive it replaced, or the one it
// finished: each write adds key K<n> and then sets Count to n + 1, so in any
// hive that reads back every key below Count exists.
TEST_F(RegistryTest, AWriterKilledAtAnyPointLeavesAReadableHive) {
    std::mt19937 random(27);
    DWORD count = 0;
    for (int round = 0; round < 30; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (DWORD n = count;; ++n) {
                const std::string narrow = "Software\\Kill\\K" + std::to_string(n);
                const std::u16string path(narrow.begin(), narrow.end());
                HKEY key = nullptr;
                if (RegCreateKeyW(HKEY_LOCAL_MACHINE, path.c_str(), &key) != ERROR_SUCCESS) _exit(1);
                RegCloseKey(key);
                if (RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\Kill", &key) != ERROR_SUCCESS) _exit(1);
                const DWORD next = n + 1;
                const LSTATUS set = RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&next), 4);
                RegCloseKey(key);
                if (set != ERROR_SUCCESS) _exit(1);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 20000));
        ASSERT_EQ(0, kill(child, SIGKILL));
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own, round " << round;

        DWORD read = 0, size = 4;
        const LSTATUS got =
            RegGetValueW(HKEY_LOCAL_MACHINE, u"Software\\Kill", u"Count", 0, nullptr, &read, &size);
        ASSERT_TRUE(got == ERROR_SUCCESS || (count == 0 && got == ERROR_FILE_NOT_FOUND)) << "round " << round;
        ASSERT_GE(read, count);
        count = read;
        for (DWORD n = 0; n < count; ++n) {
            const std::string narrow = "Software\\Kill\\K" + std::to_string(n);
            const std::u16string path(narrow.begin(), narrow.end());
            ASSERT_TRUE(Exists(HKEY_LOCAL_MACHINE, path.c_str())) << narrow << ", round " << round;
        }
    }
    EXPECT_GT(count, 0u);
}

// A damaged hive file fails the calls that read it, with a log line naming
// the file, and stays as it was; other hives are unaffected.
TEST_F(RegistryTest, ACorruptOrTruncatedHiveFailsNamingTheFile) {
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Quillet"));
    const std::string hive = m_root.Path() + "/machine.hive";
    std::string deep;  // a path 100,000 keys deep
    for (int level = 0; level < 100000; ++level) deep += "a\\";
    const std::string damaged[] = {
        "QuilletRegistryHive 1\nK\tSoftware\nV\tSoftware\tName\t1",              // cut inside a value
        "QuilletRegistryHive 1\nV\tSoftware\tName\tone\t41\n",                   // a type that is no number
        "QuilletRegistryHive 1\nV\tSoftware\tName\t99999999999\t41\n",           // beyond 32 bits
        "QuilletRegistryHive 1\nV\tSoftware\tName\t3\t4\n",                      // odd hex digits
        "QuilletRegistryHi",                                                     // cut in the header
        std::string("\0\0\0\0\xff\xfe", 6),
        "QuilletRegistryHive 1\nK\t" + deep + "\n",                            // nested beyond the limit
        "QuilletRegistryHive 1\nV\t" + deep + "\tName\t3\t41\n",
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        std::ofstream(hive, std::ios::binary | std::ios::trunc) << text;
        testing::internal::CaptureStderr();
        HKEY key = nullptr;
        EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &key));
        EXPECT_NE(ERROR_SUCCESS, RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\New", &key));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("registry hive " + hive + " is corrupt or truncated"), std::string::npos) << log;
        std::ifstream in(hive, std::ios::binary);
        EXPECT_EQ(text, std::string(std::istreambuf_iterator<char>(in), {})) << "the file is left as it was";
    }
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Quillet"));
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, u"Software\\Quillet"));
}

}  // namespace

namespace {

// Without QUILLET_REGISTRY_ROOT the machine's hive lies in the machine's
// folder, readable by every user, and the user's in the user's data folder,
// private to them; the classes view merges both. A user who may not write
// the machine's folder is denied, and still reads it.
TEST_F(RegistryTest, TheMachinesHiveIsSharedAndTheUsersPrivate) {
    unsetenv("QUILLET_REGISTRY_ROOT");
    const std::string machine = m_root.File("var-lib"), data = m_root.File("data");
    setenv("QUILLET_MACHINE_REGISTRY", machine.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    EXPECT_EQ(QuilletRegistry::MachineHiveFile(), machine + "/machine.hive");
    EXPECT_EQ(QuilletRegistry::UserHiveFile(), data + "/quillet/registry/user.hive");

    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{machine}"));
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\{user}"));
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, u"CLSID\\{machine}"));
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, u"CLSID\\{user}"));
    struct stat info {};
    ASSERT_EQ(0, stat(QuilletRegistry::MachineHiveFile().c_str(), &info));
    EXPECT_EQ(0644u, info.st_mode & 0777);
    ASSERT_EQ(0, stat(QuilletRegistry::UserHiveFile().c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);

    if (geteuid() == 0) {
        // Another user: reads the machine's hive, may not change it.
        ASSERT_EQ(0, chmod(m_root.Path().c_str(), 0755));
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
            setenv("XDG_DATA_HOME", "/nonexistent", 1);
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{machine}", 0, KEY_READ, &key) != ERROR_SUCCESS) _exit(11);
            RegCloseKey(key);
            _exit(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\Other", &key) == ERROR_ACCESS_DENIED ? 0 : 12);
        }
        int status = -1;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    unsetenv("QUILLET_MACHINE_REGISTRY");
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
