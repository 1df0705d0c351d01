/*
 * Loads DLLs from fixed folders and owns the handle that comes back. A failed path lookup or load
 * gives an empty object, which callers can test before they look up functions. Moving hands the
 * handle over and leaves null behind, so a single object frees it. The destructor asks
 * ProcessEnding first and leaves the module alone during shutdown.
 */
#include "win/LoadedModule.h"

#include "win/ModulePath.h"

#include <string>
#include <utility>

namespace tavrin::win {

namespace {

// The full path of the module (DLL or program) that holds this code.
std::wstring ThisModulePath()
{
    // FROM_ADDRESS makes the call read its second argument as an address inside the wanted module,
    // not as a name. The reference count stays unchanged, so this handle must not be freed.
    HMODULE self = nullptr;
    if (!::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&ThisModulePath), &self)) {
        return {};
    }
    return ModuleFilePath(self);
}

}  // namespace

LoadedModule LoadedModule::FromProgramOrSystemFolder(const wchar_t* fileName)
{
    return LoadedModule(::LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
}

LoadedModule LoadedModule::FromThisModulesFolder(const wchar_t* fileName)
{
    const std::wstring self = ThisModulePath();
    const std::size_t separator = self.find_last_of(L"\\/");
    // A failed path lookup gives an empty string, which has no separator either, so it ends here
    // too.
    if (separator == std::wstring::npos) {
        return {};
    }
    // The separator is kept, so the result is a full path, which LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
    // requires.
    const std::wstring path = self.substr(0, separator + 1) + fileName;
    // The DLL's own imports come from its folder and the system folder.
    return LoadedModule(::LoadLibraryExW(
        path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
}

LoadedModule::LoadedModule(LoadedModule&& other) noexcept
    : m_module(std::exchange(other.m_module, nullptr))
{}

LoadedModule& LoadedModule::operator=(LoadedModule&& other) noexcept
{
    // Without this test a self-move would free the module and leave the object empty.
    if (this != &other) {
        // The old handle goes to a temporary, whose destructor applies the same shutdown check
        // before freeing it.
        LoadedModule released(std::move(*this));
        m_module = std::exchange(other.m_module, nullptr);
    }
    return *this;
}

LoadedModule::~LoadedModule()
{
    if (m_module != nullptr && !ProcessEnding()) {
        ::FreeLibrary(m_module);
    }
}

bool ProcessEnding()
{
    // ntdll's own answer; every Windows since XP has it.
    using ShutdownQuery = BOOLEAN(NTAPI*)();
    // Looked up once, on the first call; later calls reuse the pointer.
    static const auto query = [] {
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll == nullptr ? nullptr
                                : reinterpret_cast<ShutdownQuery>(reinterpret_cast<void (*)()>(
                                      ::GetProcAddress(ntdll, "RtlDllShutdownInProgress")));
    }();
    return query != nullptr && query() != FALSE;
}

}  // namespace tavrin::win
