// The store on Windows: the registry key Software\Norvane\TavrinComm\<serial number> of the
// current user. The whole test program runs with HKEY_CURRENT_USER redirected to a scratch key
// (the library runs in the same process and writes there too).
#include <windows.h>

#include <memory>
#include <string>

#include "StoredNames.h"
#include "windows/ScratchUserKey.h"

namespace tavrin::integration {

namespace {

class ScratchUserKeyForEveryTest : public ::testing::Environment {
public:
    void SetUp() override { m_key = std::make_unique<testing::ScratchUserKey>(); }
    void TearDown() override { m_key.reset(); }
    bool Active() const { return m_key != nullptr && m_key->Active(); }

private:
    std::unique_ptr<testing::ScratchUserKey> m_key;
};

ScratchUserKeyForEveryTest* const scratch = static_cast<ScratchUserKeyForEveryTest*>(
    ::testing::AddGlobalTestEnvironment(new ScratchUserKeyForEveryTest));

// The serial numbers of these tests are plain ASCII, their own key names.
std::wstring Wide(std::string_view ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

}  // namespace

::testing::AssertionResult StoreIsTheTestsOwn()
{
    if (!scratch->Active()) {
        return ::testing::AssertionFailure() << "HKEY_CURRENT_USER could not be redirected";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult StoreHoldsName(std::string_view serial, std::string_view name)
{
    const std::wstring key = L"Software\\Norvane\\TavrinComm\\" + Wide(serial);
    wchar_t value[128] = {};
    DWORD size = sizeof value;
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"DeviceName",
                                          RRF_RT_REG_SZ, nullptr, value, &size);
    if (status != ERROR_SUCCESS) {
        return ::testing::AssertionFailure() << "no DeviceName value (error " << status << ")";
    }
    if (std::wstring(value) != Wide(name)) {
        return ::testing::AssertionFailure() << "DeviceName holds something else";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tavrin::integration
