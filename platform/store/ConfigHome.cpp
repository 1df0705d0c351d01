/*
 * Finds the configuration directory from XDG_CONFIG_HOME, then HOME, then the password database,
 * accepting only absolute paths. It does not check that the directory exists.
 */
#include "store/ConfigHome.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tavrin {

namespace {
std::optional<std::string> AbsoluteFromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    // An empty value fails here too, as its first character is the terminator.
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::string> HomeFromPasswordDatabase()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no size to suggest.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return std::nullopt;
    }
    // Copied because pw_dir points into the local buffer.
    return std::string(found->pw_dir);
}
}  // namespace

std::optional<std::string> UserConfigHome()
{
    if (auto configHome = AbsoluteFromEnvironment("XDG_CONFIG_HOME")) {
        return configHome;
    }
    auto home = AbsoluteFromEnvironment("HOME");
    if (!home) {
        home = HomeFromPasswordDatabase();
    }
    if (!home) {
        return std::nullopt;
    }
    return *home + "/.config";
}

}  // namespace tavrin
