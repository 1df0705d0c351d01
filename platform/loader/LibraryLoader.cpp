#include "loader/LibraryLoader.h"

#include <dlfcn.h>

namespace tavrin {
namespace {

thread_local std::uint32_t lastError = 0;

}  // namespace

void* LoadLibraryFile(std::string_view fileName, const LibrarySearch& search)
{
    const auto path = search.Find(fileName);
    if (!path) {
        lastError = kErrorModuleNotFound;
        return nullptr;
    }
    // The path always holds a '/', so the system loader takes it as it is and does not run
    // its own search. Every symbol is resolved now, so a library that cannot run fails here
    // and not later in the middle of a call.
    void* library = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    lastError = library != nullptr ? 0 : kErrorBadFormat;
    return library;
}

std::uint32_t LastLoadError()
{
    return lastError;
}

void* FindExport(void* library, const char* name)
{
    if (library == nullptr || name == nullptr) {
        return nullptr;
    }
    return ::dlsym(library, name);
}

}  // namespace tavrin
