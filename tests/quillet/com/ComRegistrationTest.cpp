// Registration of the module into a registry root of the test's own: the
// entries of the control class, their removal, per-user installation, and
// the regsvr tool.
#include <climits>
#include <cstring>
#include <cstdlib>
#include <fstream>

#include "ComTestHost.h"
#include "winresource.h"

using namespace comtest;

namespace {

// The module loaded for the test, with its registration exports.
class LoadedModule {
public:
    // RTLD_NOW resolves the module's undefined functions here, so an unresolved one fails the load
    // with dlerror's text instead of surfacing at some later call. The expectation does not stop
    // the constructor; Export then yields null for each entry point and reports it by name.
    LoadedModule() {
        m_handle = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(nullptr, m_handle) << dlerror();
        registerServer = Export<LPFNDLLREGISTERSERVER>("DllRegisterServer");
        unregisterServer = Export<LPFNDLLUNREGISTERSERVER>("DllUnregisterServer");
        install = Export<LPFNDLLINSTALL>("DllInstall");
    }
    ~LoadedModule() {
        if (m_handle) dlclose(m_handle);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // These pointers lead into the loaded library, so they must not be called after the destructor
    // has closed the handle.
    LPFNDLLREGISTERSERVER registerServer = nullptr;
    LPFNDLLUNREGISTERSERVER unregisterServer = nullptr;
    LPFNDLLINSTALL install = nullptr;

private:
    template <typename Function>
    Function Export(const char* name) {
        auto function = m_handle ? reinterpret_cast<Function>(dlsym(m_handle, name)) : nullptr;
        EXPECT_NE(nullptr, function) << name;
        return function;
    }
    // Although declared last, this is set to null before the constructor body runs, so the body's
    // dlopen result is what Export sees.
    void* m_handle = nullptr;
};

// Resolves links and relative parts, because the registered path is compared as exact text. If
// realpath fails, the unresolved path is used. Each byte becomes one UTF-16 unit, so the
// comparison suits ASCII paths.
std::u16string FullModulePath() {
    char full[PATH_MAX];
    std::string path = realpath(ModulePath().c_str(), full) ? full : ModulePath();
    return std::u16string(path.begin(), path.end());
}

class ComRegistrationTest : public ::testing::Test {
protected:
    // The order of these members matters. The registry root is redirected before COM starts and
    // the module loads; destruction runs backwards, so the module is closed and the apartment left
    // while the redirection still holds.
    RegistryRoot root;
    Apartment apartment;
    LoadedModule module;
};

TEST_F(ComRegistrationTest, RegisterWritesTheClassEntriesAndUnregisterLeavesOnlyTheClsidKey) {
    // Puts a known locale in place, so the check after registration has a fixed value to compare
    // with.
    SetThreadLocale(0x0409);
    ASSERT_EQ(S_OK, module.registerServer());
    EXPECT_EQ(0x0409u, GetThreadLocale()) << "the thread's locale is given back";
    const std::u16string key = ClassKey();
    const std::u16string path = FullModulePath();
    EXPECT_EQ(u"QuilletCtrl Class", ReadText(HKEY_CLASSES_ROOT, key));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, key + u"\\Programmable"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, key + u"\\Control"));
    EXPECT_EQ(path, ReadText(HKEY_CLASSES_ROOT, key + u"\\InprocServer32"));
    EXPECT_EQ(u"Apartment", ReadText(HKEY_CLASSES_ROOT, key + u"\\InprocServer32", u"ThreadingModel"));
    // 106 is the bitmap's resource id, the same one ModuleCarriesItsResources loads.
    EXPECT_EQ(path + u", 106", ReadText(HKEY_CLASSES_ROOT, key + u"\\ToolboxBitmap32"));
    EXPECT_EQ(u"0", ReadText(HKEY_CLASSES_ROOT, key + u"\\MiscStatus"));
    EXPECT_EQ(u"131473", ReadText(HKEY_CLASSES_ROOT, key + u"\\MiscStatus\\1"));
    EXPECT_EQ(GuidText(LIBID_QuilletLib), ReadText(HKEY_CLASSES_ROOT, key + u"\\TypeLib"));
    EXPECT_EQ(u"1.0", ReadText(HKEY_CLASSES_ROOT, key + u"\\Version"));
    // The seven are the direct subkeys checked above: Programmable, Control, InprocServer32,
    // ToolboxBitmap32, MiscStatus, TypeLib and Version. MiscStatus\1 lies a level deeper and does
    // not count.
    EXPECT_EQ(7u, SubkeyCount(HKEY_CLASSES_ROOT, key)) << "no ProgID or category entries";
    const std::u16string lib = u"TypeLib\\" + GuidText(LIBID_QuilletLib) + u"\\1.0";
    EXPECT_EQ(path, ReadText(HKEY_CLASSES_ROOT, lib + u"\\0\\win64"));
    EXPECT_EQ(GuidText(LIBID_QuilletLib),
              ReadText(HKEY_CLASSES_ROOT, u"Interface\\" + GuidText(IID_IQuilletCtrl) + u"\\TypeLib"));
    // Machine-wide: the machine's classes hold it, the user's do not.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\" + key));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Classes\\" + key));
    std::ifstream hive(root.Path() + "/machine.hive");
    EXPECT_TRUE(hive.good()) << "the hive lives in the root folder";

    ASSERT_EQ(S_OK, module.unregisterServer());
    // SubkeyCount also returns 0 for a key that cannot be opened, so this check is what tells an
    // empty CLSID key from a missing one.
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"CLSID"));
    EXPECT_EQ(0u, SubkeyCount(HKEY_CLASSES_ROOT, u"CLSID"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"TypeLib"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"Interface"));
    EXPECT_EQ(1u, SubkeyCount(HKEY_LOCAL_MACHINE, u"Software\\Classes")) << "only CLSID is left";
}

// Creates a foreign class first, so the CLSID key is not empty when the module unregisters;
// removal must take the module's own key and leave its neighbour.
TEST_F(ComRegistrationTest, UnregisterKeepsOtherClassesUnderClsid) {
    HKEY other = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyW(HKEY_CLASSES_ROOT, u"CLSID\\{00000000-1111-2222-3333-444444444444}", &other));
    RegCloseKey(other);
    ASSERT_EQ(S_OK, module.registerServer());
    ASSERT_EQ(S_OK, module.unregisterServer());
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey()));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"CLSID\\{00000000-1111-2222-3333-444444444444}"));
}

TEST_F(ComRegistrationTest, InstallGoesPerUserOnlyForTheWordUser) {
    struct Case {
        const char16_t* commandLine;
        bool perUser;
    };
    // The word must match whole but in any case: "users" and "use" are one letter too long and one
    // too short, which catches a prefix comparison in either direction. Empty and null command
    // lines install machine-wide.
    const Case cases[] = {{u"user", true}, {u"USER", true}, {u"UsEr", true}, {u"users", false},
                          {u"use", false}, {u"", false},    {nullptr, false}};
    for (const Case& c : cases) {
        // Null needs its own branch, since measuring the length of a null string is undefined.
        const std::string label =
            c.commandLine
                ? std::string(c.commandLine, c.commandLine + std::char_traits<char16_t>::length(c.commandLine))
                : "(null)";
        ASSERT_EQ(S_OK, module.install(TRUE, c.commandLine)) << label;
        EXPECT_EQ(c.perUser, KeyExists(HKEY_CURRENT_USER, u"Software\\Classes\\" + ClassKey())) << label;
        EXPECT_EQ(!c.perUser, KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\" + ClassKey())) << label;
        // The type library has to follow the class into the user's hive, and stay out of it
        // otherwise.
        EXPECT_EQ(c.perUser, KeyExists(HKEY_CURRENT_USER, u"Software\\Classes\\TypeLib\\" + GuidText(LIBID_QuilletLib)))
            << label;
        // Uninstalls with the same command line, so removal addresses the hive just written.
        // HKEY_CLASSES_ROOT merges both hives, so the next check covers either one, and the
        // following round starts without the class.
        ASSERT_EQ(S_OK, module.install(FALSE, c.commandLine)) << label;
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey())) << label;
    }
    // After a per-user installation, registration is machine-wide again.
    ASSERT_EQ(S_OK, module.registerServer());
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\" + ClassKey()));
    EXPECT_EQ(S_OK, module.unregisterServer());
}

// The bytes of one resource of the loaded module; empty when missing.
std::string ResourceBytes(LPCWSTR type, WORD id) {
    // Finds the module only if it is already loaded, which the fixture's member ensures.
    HMODULE module = GetModuleHandleA("libquillet.so");
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!resource) return std::string();
    // The explicit size keeps embedded zero bytes, and the copy stays valid after the module is
    // closed.
    return std::string(static_cast<const char*>(LockResource(LoadResource(module, resource))),
                       SizeofResource(module, resource));
}

TEST_F(ComRegistrationTest, ModuleCarriesItsResources) {
    // Position 0 means the data starts with this mark; a missing resource gives an empty string,
    // and find then returns npos and fails the check.
    EXPECT_EQ(0u, ResourceBytes(u"TYPELIB", 1).find("QTLB"));
    EXPECT_NE(std::string::npos, ResourceBytes(u"REGISTRY", 101).find("HKCR"));
    EXPECT_NE(std::string::npos, ResourceBytes(u"REGISTRY", 107).find("ThreadingModel"));
    EXPECT_FALSE(ResourceBytes(RT_DIALOG, 108).empty());
    EXPECT_NE(std::string::npos, ResourceBytes(RT_MANIFEST, 1).find("level=\"asInvoker\""));
    char16_t name[32] = {};
    // LoadStringW returns the length without the terminator: 7 for "Quillet".
    EXPECT_EQ(7, LoadStringW(reinterpret_cast<HINSTANCE>(GetModuleHandleA("libquillet.so")), 100, name, 32));
    EXPECT_EQ(std::u16string(u"Quillet"), name);

    // Toolbox bitmap: 16 x 16 pixels, 4 bits a pixel (16 colours).
    const std::string bitmap = ResourceBytes(RT_BITMAP, 106);
    // A bitmap resource begins directly with its 40-byte info header, without a file header. The
    // fatal check keeps the reads at offsets 4, 8 and 14 within the data.
    ASSERT_GE(bitmap.size(), 40u);
    int32_t width = 0, height = 0;
    uint16_t bits = 0;
    std::memcpy(&width, bitmap.data() + 4, 4);
    std::memcpy(&height, bitmap.data() + 8, 4);
    std::memcpy(&bits, bitmap.data() + 14, 2);
    EXPECT_EQ(16, width);
    EXPECT_EQ(16, height);
    EXPECT_EQ(4, bits);

    // Version: file version 1.0.10.908 in the fixed part, the texts as GetVersion's.
    const std::string version = ResourceBytes(RT_VERSION, 1);
    // The signature 0xFEEF04BD as stored in little-endian order. The high and low halves of the
    // file version follow 8 and 12 bytes from its start.
    const size_t fixed = version.find("\xBD\x04\xEF\xFE");
    ASSERT_NE(std::string::npos, fixed);
    uint32_t ms = 0, ls = 0;
    std::memcpy(&ms, version.data() + fixed + 8, 4);
    std::memcpy(&ls, version.data() + fixed + 12, 4);
    EXPECT_EQ((1u << 16) | 0u, ms);
    // Two 16-bit parts share each word: 10 * 65536 + 908 = 656268.
    EXPECT_EQ((10u << 16) | 908u, ls);
    const std::u16string text = u"1.0.10.20200908";
    // The text is stored as UTF-16, so the search goes by bytes: 15 characters make 30 bytes, with
    // the length passed because zero bytes lie between them.
    const std::string wide(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    EXPECT_NE(std::string::npos, version.find(wide));
}

TEST(Regsvr, RegistersUnregistersAndFailsClearly) {
    RegistryRoot root;
    Apartment apartment;
    EXPECT_EQ(0, RunRegsvr({"/s", ModulePath()}));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\" + ClassKey()));
    EXPECT_EQ(0, RunRegsvr({"/s", "/u", ModulePath()}));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey()));
    EXPECT_EQ(0, RunRegsvr({"/s", "/n", "/i:user", ModulePath()}));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Classes\\" + ClassKey()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\" + ClassKey()));
    EXPECT_EQ(0, RunRegsvr({"/s", "/u", "/n", "/i:user", ModulePath()}));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey()));

    EXPECT_EQ(2, RunRegsvr({"/x", ModulePath()})) << "unknown option";
    EXPECT_EQ(2, RunRegsvr({"/s"})) << "no module";
    EXPECT_EQ(3, RunRegsvr({"/s", root.Path() + "/missing.so"}));
    EXPECT_EQ(4, RunRegsvr({"/s", QUILLET_BINARY_DIR "/lib/libquillet_platform.so"})) << "no entry point";
}

}  // namespace
