// The store on Linux: <XDG_CONFIG_HOME>/Norvane/TavrinComm.ini, one section per serial number.
#include "StoredNames.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tavrin::integration {

namespace {
const char* ConfigHome()
{
    const char* value = std::getenv("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset.
    return value != nullptr && *value != '\0' ? value : nullptr;
}
}  // namespace

::testing::AssertionResult StoreIsTheTestsOwn()
{
    if (ConfigHome() == nullptr) {
        return ::testing::AssertionFailure() << "XDG_CONFIG_HOME is not set";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult StoreHoldsName(std::string_view serial, std::string_view name)
{
    // Needs XDG_CONFIG_HOME to be set: ConfigHome returns null otherwise, which cannot make a
    // path. SimMeterFixture::SetUp makes sure of it through StoreIsTheTestsOwn.
    const std::filesystem::path file =
        std::filesystem::path(ConfigHome()) / "Norvane" / "TavrinComm.ini";
    // A file that cannot be opened leaves the text empty, so the section isn't found and the
    // result is a failure, not an exception.
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string settings = text.str();
    const std::string section = "[" + std::string(serial) + "]";
    const std::string value = "DeviceName=" + std::string(name);
    if (settings.find(section) == std::string::npos || settings.find(value) == std::string::npos) {
        return ::testing::AssertionFailure() << file << " holds:\n" << settings;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tavrin::integration
