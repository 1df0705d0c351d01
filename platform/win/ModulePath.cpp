#include "win/ModulePath.h"

namespace tavrin::win {

std::wstring ModuleFilePath(HMODULE module)
{
    // Paths may be longer than MAX_PATH; the call cuts them to the buffer and says so.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) {  // the longest path Windows has
            return {};
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace tavrin::win
