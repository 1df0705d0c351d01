// A DLL that the library loads for itself at run time, and the places it may come from.
//
// A library loaded by name is searched for along a path that, by default, includes the
// current directory and PATH: folders that whoever starts the host program may control. So
// a driver library is looked for only in the host program's own folder and the system folder
// (and folders the host itself added with AddDllDirectory), and our own helper DLLs only in
// the folder of the DLL that holds this code.
#pragma once

#include <windows.h>

namespace tavrin::win {

class LoadedModule {
public:
    LoadedModule() = default;
    // The host program's folder, then the system folder: LOAD_LIBRARY_SEARCH_DEFAULT_DIRS.
    static LoadedModule FromProgramOrSystemFolder(const wchar_t* fileName);
    // The folder of the module that holds this code (TavrinComm.dll).
    static LoadedModule FromThisModulesFolder(const wchar_t* fileName);

    LoadedModule(LoadedModule&& other) noexcept;
    LoadedModule& operator=(LoadedModule&& other) noexcept;
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    // Releases the module, except while the process ends (see ProcessEnding).
    ~LoadedModule();

    explicit operator bool() const { return m_module != nullptr; }

    // The exported function of that name, as the given function pointer type; null when the
    // module lacks it.
    template <typename Function>
    Function Find(const char* name) const
    {
        // Through the type-erased function pointer, which any function pointer converts to.
        return reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(::GetProcAddress(m_module, name)));
    }

private:
    explicit LoadedModule(HMODULE module) : m_module(module) {}

    HMODULE m_module = nullptr;
};

// True while the process is ending. Then the system has detached DLLs in an order of its own:
// a driver library this code loaded may already be gone, and whatever it held dies with the
// process, so it must not be called or released.
bool ProcessEnding();

}  // namespace tavrin::win
