/*
 * Maps sections to keys under the current user's registry hive and names to string values in them.
 * Name() fixes the application's key; SectionKey() then builds the full path for both reading and
 * writing, and an empty path makes either give up before touching the registry. Section and value
 * names pass through EscapedKeyName, while values go out through Widened and return through
 * LowBytes.
 */
#include "store/RegistrySettingsStore.h"

#include <windows.h>

namespace tavrin {

namespace {

constexpr wchar_t kEscape = L'%';

// Builds a name of printable ASCII alone, two hex digits for each escaped byte: "A\B" becomes
// "A%5CB". Escaping % itself keeps different inputs apart, as "%5C" becomes "%255C".
std::wstring EscapedKeyName(std::string_view bytes)
{
    constexpr const wchar_t* kHexDigits = L"0123456789ABCDEF";
    std::wstring name;
    for (const unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != kEscape) {
            name += static_cast<wchar_t>(byte);
        } else {
            name += kEscape;
            name += kHexDigits[byte >> 4];
            name += kHexDigits[byte & 0x0F];
        }
    }
    return name;
}

// The calling thread's ANSI code page makes the characters, as the system's own "A" calls do.
std::wstring Widened(std::string_view bytes)
{
    // MultiByteToWideChar fails on a length of 0, so empty input is answered here.
    if (bytes.empty()) {
        return {};
    }
    const int size = static_cast<int>(bytes.size());
    // The first call only counts the characters, which can be fewer than the bytes in a multi-byte
    // code page; the second fills a buffer of that size.
    const int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), size, wide.data(), length);
    return wide;
}

std::string LowBytes(std::wstring_view wide)
{
    std::string bytes;
    bytes.reserve(wide.size());
    for (const wchar_t character : wide) {
        bytes += static_cast<char>(character & 0xFF);
    }
    return bytes;
}

// An open registry key, closed when it goes.
class OpenKey {
public:
    ~OpenKey()
    {
        if (m_key != nullptr) {
            ::RegCloseKey(m_key);
        }
    }
    // Hands the API the place to store its handle, which the destructor then closes; the key stays
    // null if nothing was stored.
    HKEY* Receive() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

}  // namespace

void RegistrySettingsStore::Name(std::string_view company, std::string_view application)
{
    m_applicationKey.clear();
    // These two parts go into the path unescaped, so a backslash in one would add a level to it.
    const auto usable = [](std::string_view part) {
        return !part.empty() && part.find('\\') == std::string_view::npos;
    };
    if (usable(company) && usable(application)) {
        m_applicationKey = L"Software\\" + Widened(company) + L"\\" + Widened(application);
    }
}

std::wstring RegistrySettingsStore::SectionKey(std::string_view section) const
{
    // An empty result stands for "no key", and both callers test for it.
    if (m_applicationKey.empty() || section.empty()) {
        return {};
    }
    return m_applicationKey + L"\\" + EscapedKeyName(section);
}

std::optional<std::string> RegistrySettingsStore::ReadString(std::string_view section,
                                                             std::string_view name)
{
    const std::wstring key = SectionKey(section);
    if (key.empty()) {
        return std::nullopt;
    }
    const std::wstring valueName = EscapedKeyName(name);
    // Another program may change the value between asking its size and reading it.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        DWORD size = 0;
        if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), valueName.c_str(), RRF_RT_REG_SZ,
                           nullptr, nullptr, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        // The size is in bytes. For "AB" with its terminator it is 6, so the buffer gets 6 / 2 + 1
        // = 4 characters, leaving one to spare, and the next line offers its 8 bytes.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), valueName.c_str(),
                                              RRF_RT_REG_SZ, nullptr, text.data(), &size);
        // The value outgrew the buffer since it was measured, so the next attempt measures again;
        // after three such attempts the value counts as not found.
        if (status == ERROR_MORE_DATA) {
            continue;
        }
        if (status != ERROR_SUCCESS) {
            return std::nullopt;
        }
        // The call ends the text with a terminator, which the size counts.
        text.resize(::wcsnlen(text.c_str(), size / sizeof(wchar_t)));
        return LowBytes(text);
    }
    return std::nullopt;
}

bool RegistrySettingsStore::WriteString(std::string_view section, std::string_view name,
                                        std::string_view value)
{
    const std::wstring key = SectionKey(section);
    if (key.empty()) {
        return false;
    }
    OpenKey sectionKey;
    // Opens the key or creates it along with any missing parents, asking only for the right to set
    // values.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_SET_VALUE, nullptr, sectionKey.Receive(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const std::wstring text = Widened(value);
    // A REG_SZ size is in bytes and includes the terminator: "AB" takes (2 + 1) * 2 = 6.
    const auto size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(sectionKey.Get(), EscapedKeyName(name).c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text.c_str()), size) == ERROR_SUCCESS;
}

}  // namespace tavrin
