// While it lives, HKEY_CURRENT_USER of this process is a fresh key of its own
// (RegOverridePredefKey), deleted at the end. Whatever the process writes there, also through
// a library it loaded, never reaches the settings of the user who runs the tests.
#pragma once

#include <windows.h>

#include <string>

namespace tavrin::testing {

class ScratchUserKey {
public:
    ScratchUserKey();
    ~ScratchUserKey();
    ScratchUserKey(const ScratchUserKey&) = delete;
    ScratchUserKey& operator=(const ScratchUserKey&) = delete;

    bool Active() const { return m_key != nullptr; }
    // The scratch key, which HKEY_CURRENT_USER now stands for.
    HKEY Root() const { return m_key; }

private:
    std::wstring m_path;  // below the real HKEY_CURRENT_USER
    HKEY m_key = nullptr;
};

}  // namespace tavrin::testing
