// The settings store on Windows: meter names in the current user's registry, under
// Software\Norvane\TavrinComm\<serial number>. HKEY_CURRENT_USER is a scratch key during each
// test, so the whole tree the store made can be read back and compared.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <set>
#include <string>

#include "store/RegistrySettingsStore.h"
#include "windows/ScratchUserKey.h"

namespace tavrin::testing {
namespace {

// Code page 1252 (Western European) turns the bytes 0x80 to 0x9F into these characters; the
// store hands back their low 8 bits. 0x81, 0x8D, 0x8F, 0x90 and 0x9D stand for themselves.
constexpr std::array<wchar_t, 32> kCodePage1252From0x80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

wchar_t CodePage1252Character(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kCodePage1252From0x80[byte - 0x80] : wchar_t(byte);
}

constexpr LCID kEnglishUnitedStates =
    MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
constexpr LCID kRussian = MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), SORT_DEFAULT);

class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.Active()) << "HKEY_CURRENT_USER could not be redirected";
        // The ANSI code page of this thread: Western European unless a test says otherwise.
        ASSERT_TRUE(::SetThreadLocale(kEnglishUnitedStates));
        store.Name("Norvane", "TavrinComm");
    }
    void TearDown() override { ::SetThreadLocale(kEnglishUnitedStates); }

    // Every key below HKEY_CURRENT_USER, as paths.
    std::set<std::wstring> Keys() const
    {
        std::set<std::wstring> keys;
        CollectKeys(scratch.Root(), L"", keys);
        return keys;
    }

    // The value as the registry holds it.
    static std::wstring RawValue(const std::wstring& key, const wchar_t* name)
    {
        wchar_t text[256] = {};
        DWORD size = sizeof text;
        if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text,
                           &size) != ERROR_SUCCESS) {
            return L"<none>";
        }
        return text;
    }

    ScratchUserKey scratch;
    RegistrySettingsStore store;

private:
    static void CollectKeys(HKEY parent, const std::wstring& path, std::set<std::wstring>& keys)
    {
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = 256;
            if (::RegEnumKeyExW(parent, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                return;
            }
            const std::wstring child = path.empty() ? name : path + L"\\" + name;
            keys.insert(child);
            HKEY key = nullptr;
            if (::RegOpenKeyExW(parent, name, 0, KEY_READ, &key) == ERROR_SUCCESS) {
                CollectKeys(key, child, keys);
                ::RegCloseKey(key);
            }
        }
    }
};

TEST_F(RegistryStoreTest, ANameIsAStringValueInTheSerialNumbersKey)
{
    EXPECT_FALSE(store.ReadString("FT4ZQ7LM", "DeviceName").has_value());
    ASSERT_TRUE(store.WriteString("FT4ZQ7LM", "DeviceName", "Bench A"));
    EXPECT_EQ(store.ReadString("FT4ZQ7LM", "DeviceName"), "Bench A");
    EXPECT_EQ(RawValue(L"Software\\Norvane\\TavrinComm\\FT4ZQ7LM", L"DeviceName"), L"Bench A");

    ASSERT_TRUE(store.WriteString("FT4ZQ7LM", "DeviceName", "Bench B"));
    EXPECT_EQ(store.ReadString("FT4ZQ7LM", "DeviceName"), "Bench B");
    ASSERT_TRUE(store.WriteString("FT4ZQ7LM", "DeviceName", ""));
    EXPECT_EQ(store.ReadString("FT4ZQ7LM", "DeviceName"), "");

    // A store named afresh (as by the library loaded again) finds what the first one wrote.
    RegistrySettingsStore again;
    again.Name("Norvane", "TavrinComm");
    ASSERT_TRUE(store.WriteString("FT4ZQ7LM", "DeviceName", "Bench C"));
    EXPECT_EQ(again.ReadString("FT4ZQ7LM", "DeviceName"), "Bench C");
}

TEST_F(RegistryStoreTest, EveryByteComesBackAsTheLowByteOfItsAnsiCharacter)
{
    for (unsigned value = 1; value <= 0xFF; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << value);
        const std::string name = std::string("<") + char(byte) + ">";
        ASSERT_TRUE(store.WriteString("FT4ZQ7LM", "DeviceName", name));
        const wchar_t character = CodePage1252Character(byte);
        EXPECT_EQ(RawValue(L"Software\\Norvane\\TavrinComm\\FT4ZQ7LM", L"DeviceName"),
                  std::wstring(L"<") + character + L">");
        EXPECT_EQ(store.ReadString("FT4ZQ7LM", "DeviceName"),
                  std::string("<") + char(character & 0xFF) + ">");
    }
}

TEST_F(RegistryStoreTest, TheCallingThreadsCodePageWidensTheName)
{
    ASSERT_TRUE(::SetThreadLocale(kRussian));  // code page 1251: 0xC0 is U+0410
    ASSERT_TRUE(store.WriteString("FT4ZQ7LM", "DeviceName", "\xC0"));
    EXPECT_EQ(RawValue(L"Software\\Norvane\\TavrinComm\\FT4ZQ7LM", L"DeviceName"), L"\x0410");
    EXPECT_EQ(store.ReadString("FT4ZQ7LM", "DeviceName"), "\x10");
}

TEST_F(RegistryStoreTest, ASerialNumberNeverReachesAnotherKey)
{
    const struct {
        const char* serial;
        const wchar_t* key;  // below Software\Norvane\TavrinComm
    } cases[] = {
        {"..\\..\\Evil", L"..%5C..%5CEvil"}, {"a\\b", L"a%5Cb"}, {"..", L".."}, {"%41", L"%2541"},
        {"\x01 \x7F\xFF", L"%01 %7F%FF"},
    };
    std::set<std::wstring> expected = {L"Software", L"Software\\Norvane",
                                       L"Software\\Norvane\\TavrinComm"};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.serial);
        ASSERT_TRUE(store.WriteString(entry.serial, "DeviceName", entry.serial));
        expected.insert(std::wstring(L"Software\\Norvane\\TavrinComm\\") + entry.key);
    }
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.serial);
        EXPECT_EQ(store.ReadString(entry.serial, "DeviceName"), entry.serial);
    }
    EXPECT_EQ(Keys(), expected);

    // No serial number at all would be the application's own key.
    EXPECT_FALSE(store.WriteString("", "DeviceName", "Nobody"));
    EXPECT_FALSE(store.ReadString("", "DeviceName").has_value());
    EXPECT_EQ(RawValue(L"Software\\Norvane\\TavrinComm", L"DeviceName"), L"<none>");
}

TEST_F(RegistryStoreTest, AStoreWithoutAUsableNameKeepsNothing)
{
    RegistrySettingsStore unnamed;
    EXPECT_FALSE(unnamed.WriteString("FT4ZQ7LM", "DeviceName", "Bench A"));
    RegistrySettingsStore escaping;
    escaping.Name("Norvane\\..", "TavrinComm");
    EXPECT_FALSE(escaping.WriteString("FT4ZQ7LM", "DeviceName", "Bench A"));
    EXPECT_FALSE(escaping.ReadString("FT4ZQ7LM", "DeviceName").has_value());
    EXPECT_TRUE(Keys().empty());
}

}  // namespace
}  // namespace tavrin::testing
