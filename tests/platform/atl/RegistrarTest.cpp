// Registry scripts run by the registrar: values of both types, quotes and
// replacements (whose text never changes the script), the removal marks,
// and scripts that do not parse.
#include <cstdlib>

#include <gtest/gtest.h>

#include <atlbase.h>

#include "TestSupport.h"

namespace {

// Runs registry scripts by resource number against a registry rooted in a temporary directory,
// then reads HKEY_CURRENT_USER back to see what they did. Each test calls Run, with TRUE to
// register and FALSE to unregister, and looks at the outcome through Text, Number and Exists. The
// root is set in the constructor, before a test body touches the registry, so keys left by one
// test do not show up in the next.
class RegistrarTest : public ::testing::Test {
protected:
    RegistrarTest() { setenv("QUILLET_REGISTRY_ROOT", m_root.Path().c_str(), 1); }
    ~RegistrarTest() override { unsetenv("QUILLET_REGISTRY_ROOT"); }

    static HRESULT Run(UINT id, BOOL doRegister) {
        // Both replacements go in on every run; NAME holds quotes and a closing brace, which would
        // end a value or a block if replaced text were parsed as script.
        return AtlUpdateRegistryFromResource(nullptr, id, doRegister,
                                             {{u"NAME", u"a 'quoted' } name"}, {u"PATH", u"/opt/q"}});
    }
    static std::u16string Text(const char16_t* path, const char16_t* name = nullptr) {
        char16_t buffer[128] = {};
        // Sizes are in bytes: 254 of the 256 are offered, so the last character of the zeroed
        // buffer stays a terminator.
        DWORD size = sizeof(buffer) - 2;
        if (RegGetValueW(HKEY_CURRENT_USER, path, name, 0, nullptr, buffer, &size) != ERROR_SUCCESS)
            return u"<missing>";
        return buffer;
    }
    static DWORD Number(const char16_t* path, const char16_t* name) {
        DWORD value = 0;
        DWORD size = sizeof(value);
        DWORD type = 0;
        EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, path, name, 0, &type, &value, &size));
        // The type is checked as well, since four bytes of another type would fit the same
        // variable.
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
        return value;
    }
    static bool Exists(const char16_t* path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    testsupport::TempDir m_root;
};

TEST_F(RegistrarTest, RegistersValuesAndRemovesWhatTheMarksSay) {
    // A key left from before is replaced whole (ForceRemove).
    HKEY stale = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Quillet Script Test\\Stale", &stale));
    RegCloseKey(stale);
    ASSERT_EQ(S_OK, Run(201, TRUE));
    const char16_t* key = u"Software\\Quillet Script Test";
    // The quotes and the brace from NAME arrive as plain text inside the default value.
    EXPECT_EQ(u"It's a 'quoted' } name", Text(key));
    EXPECT_EQ(42u, Number(key, u"Count"));
    EXPECT_EQ(0x20191u, Number(key, u"Mask"));
    EXPECT_EQ(u"/opt/q, 7", Text(key, u"Path"));
    EXPECT_EQ(u"100% sure", Text(u"Software\\Quillet Script Test\\Sub Key"));
    EXPECT_TRUE(Exists(u"Software\\Quillet Script Test\\Plain"));
    EXPECT_FALSE(Exists(u"Software\\Quillet Script Test\\Stale"));
    EXPECT_TRUE(Exists(u"Software\\Kept"));

    // A plain key with a subkey of someone else's stays; NoRemove keys stay.
    HKEY foreign = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Kept\\Foreign", &foreign));
    RegCloseKey(foreign);
    ASSERT_EQ(S_OK, Run(201, FALSE));
    EXPECT_FALSE(Exists(key));
    EXPECT_TRUE(Exists(u"Software\\Kept\\Foreign"));
    EXPECT_TRUE(Exists(u"Software"));
}

TEST_F(RegistrarTest, MalformedScriptsChangeNothing) {
    EXPECT_EQ(E_UNEXPECTED, Run(202, TRUE)) << "a replacement nobody gives";
    EXPECT_EQ(E_UNEXPECTED, Run(203, TRUE)) << "an open block";
    // The root starts empty, so a missing Software key shows that neither refused script wrote
    // there.
    EXPECT_FALSE(Exists(u"Software"));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), Run(299, TRUE));
}

}  // namespace
