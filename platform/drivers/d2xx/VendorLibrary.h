// The adapter vendor's driver library on Windows, ftd2xx.dll, and what keeps it from serving,
// in the words a user reads: the library's trace, the tool's commands and its doctor all say
// the same.
#pragma once

#include <string>

namespace tavrin::d2xx {

inline constexpr wchar_t kVendorLibraryFile[] = L"ftd2xx.dll";

struct LibraryProblem {
    std::string problem;  // "ftd2xx.dll does not load (error 126)"
    std::string fix;      // how to install it
};

inline LibraryProblem VendorLibraryDoesNotLoad(unsigned long error)
{
    return {"ftd2xx.dll does not load (error " + std::to_string(error) + ")",
            "install the adapter's driver from its vendor (it puts ftd2xx.dll in the system "
            "folder), or copy ftd2xx.dll beside this program"};
}

inline LibraryProblem VendorLibraryLacksOperations()
{
    return {"ftd2xx.dll lacks operations the library needs",
            "install the current driver from the adapter's vendor"};
}

}  // namespace tavrin::d2xx
