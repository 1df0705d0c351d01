/*
 * Redirects HKEY_CURRENT_USER to a key named by process id, so concurrent test processes don't
 * share one; a null m_key records that setup failed.
 */
#include "windows/ScratchUserKey.h"

namespace tavrin::testing {

ScratchUserKey::ScratchUserKey()
    : m_path(L"Software\\Norvane\\TavrinCommTests\\" + std::to_wstring(::GetCurrentProcessId()))
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());  // left over from a crashed run
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &m_key, nullptr) != ERROR_SUCCESS) {
        m_key = nullptr;
        return;
    }
    if (::RegOverridePredefKey(HKEY_CURRENT_USER, m_key) != ERROR_SUCCESS) {
        ::RegCloseKey(m_key);
        m_key = nullptr;
    }
}

// Lifts the redirection before deleting, because m_path is relative to the real HKEY_CURRENT_USER
// and would otherwise be looked up inside the scratch key.
ScratchUserKey::~ScratchUserKey()
{
    if (m_key == nullptr) {
        return;
    }
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    ::RegCloseKey(m_key);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
}

}  // namespace tavrin::testing
