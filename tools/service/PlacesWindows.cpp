/*
 * Builds the Windows folders from environment variables, with the working directory standing in
 * for one that is not set.
 */
#include "service/Places.h"

#include <windows.h>

#include <cstdlib>

namespace tavrin::service {

namespace {

std::filesystem::path KnownFolder(const wchar_t* variable)
{
    const wchar_t* value = _wgetenv(variable);
    return std::filesystem::path(value != nullptr ? value : L".") / L"Norvane" / L"TavrinComm";
}

}  // namespace

std::filesystem::path StateFolder()
{
    return KnownFolder(L"LOCALAPPDATA");
}

std::filesystem::path ConfigFolder()
{
    return KnownFolder(L"APPDATA");
}

std::string HostName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Goes in as the room in the array, its closing zero included; on a failed call the name comes
    // back empty.
    DWORD size = sizeof name;
    if (!::GetComputerNameA(name, &size)) {
        return {};
    }
    return name;
}

bool OthersMayRead(const std::filesystem::path&)
{
    return false;
}

}  // namespace tavrin::service
