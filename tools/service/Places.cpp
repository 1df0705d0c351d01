/*
 * Finds the Linux folders and host name from the environment and the system, falling back to the
 * working directory when HOME is missing.
 */
#include "service/Places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace tavrin::service {

namespace {

// $variable when set to an absolute path, else $HOME/<fallback>.
std::filesystem::path BaseDirectory(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : ".") / fallback;
}

}  // namespace

std::filesystem::path StateFolder()
{
    return BaseDirectory("XDG_STATE_HOME", ".local/state") / "tavrin";
}

std::filesystem::path ConfigFolder()
{
    return BaseDirectory("XDG_CONFIG_HOME", ".config") / "tavrin";
}

std::string HostName()
{
    char name[256] = {};
    // One byte is held back so that the zero the array began with still ends the name.
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

bool OthersMayRead(const std::filesystem::path& file)
{
    struct stat info {};
    // A file that cannot be examined counts as not readable by others.
    return ::stat(file.c_str(), &info) == 0 && (info.st_mode & S_IROTH) != 0;
}

}  // namespace tavrin::service
