#include "UnderUmockdev.h"

#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavrin::ftdi_chip {

namespace {

constexpr const char* kPreloadLibrary = "libumockdev-preload.so.0";
// Set for the restarted program, so that a preload that does not take cannot loop.
constexpr const char* kRestartedMark = "TAVRIN_UNDER_UMOCKDEV";

// The path of a loaded shared object whose file name contains `part`; empty when none is.
std::string LoadedObject(const char* part)
{
    struct Search {
        const char* part;
        std::string path;
    } search{part, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, s->part) != nullptr) {
                s->path = info->dlpi_name;
                return 1;
            }
            return 0;
        },
        &search);
    return search.path;
}

}  // namespace

void RestartUnderUmockdevIfNeeded(char** argv)
{
    if (!LoadedObject("libumockdev-preload").empty()) {
        return;
    }
    if (std::getenv(kRestartedMark) != nullptr) {
        std::fprintf(stderr, "%s did not load; is umockdev installed?\n", kPreloadLibrary);
        std::exit(1);
    }
    std::string preload;
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer insists on coming first among the loaded libraries.
    const std::string sanitizer = LoadedObject("libasan.so");
    if (!sanitizer.empty()) {
        preload = sanitizer + ":";
    }
#endif
    preload += kPreloadLibrary;
    if (const char* earlier = std::getenv("LD_PRELOAD"); earlier != nullptr && *earlier != '\0') {
        preload += std::string(":") + earlier;
    }
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv(kRestartedMark, "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("restarting under umockdev");
    std::exit(1);
}

}  // namespace tavrin::ftdi_chip
