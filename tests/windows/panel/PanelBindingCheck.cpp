// Binds TavrinComm.dll as the control panel does on Windows — the panel's logic over the
// system's loader, after the program has restricted its DLL search — and checks the outcome
// that the case named on the command line expects: bound, or refused with one message box of
// the given text and caption; and whether the library is loaded afterwards, and from where.
//
//   panel_binding_check <case>
//
// Each case runs in a folder of its own beside its prepared library (tests/windows/panel/
// CMakeLists.txt), since the panel finds the library in its own folder.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "logic/CControlPanelLogic.h"
#include "win/WindowsApi.h"
#include "win/WindowsLibraryServices.h"

namespace {

using tavrin::panel::CControlPanelLogic;
using tavrin::panel::Key;

constexpr char kNoVersionInfo[] = "Unable to obtain DLL version information!";
constexpr char kCaptionTavrin[] = "Tavrin.DLL Module load failure";

struct Case {
    const char* name;
    bool bound;
    bool loaded;       // TavrinComm.dll is in the process afterwards, from this folder
    const char* text;  // the one message box of a refusal
    const char* caption;
};

constexpr Case kCases[] = {
    {"no_library", false, false, kNoVersionInfo, kCaptionTavrin},
    {"no_version_block", false, false, kNoVersionInfo, kCaptionTavrin},
    // Loaded first, then refused for the version: it stays loaded.
    {"version_1_0_0_5", false, true, "Incompatible DLL Version!", kCaptionTavrin},
    {"version_0_9_1_0", false, true, "Incompatible DLL Version!", kCaptionTavrin},
    {"no_offset_slope", false, true, "Unable to load all DLL functions!", kCaptionTavrin},
    {"no_check_hex", true, true, nullptr, nullptr},
    {"current", true, true, nullptr, nullptr},
    // 1114: the library's initialisation failed.
    {"not_loadable", false, false, "DLL Module not Loaded! Error Code: 1114",
     "Velora.DLL Module load failure"},
    // Run from a folder without the library, in a current directory that holds one.
    {"current_directory_only", false, false, kNoVersionInfo, kCaptionTavrin},
};

class RecordingView final : public tavrin::panel::PanelView {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        Messages.push_back({text, caption});
    }
    void SetBoxText(int, const std::string&) override {}
    std::u16string BoxText(int) const override { return {}; }

    std::vector<std::pair<std::string, std::string>> Messages;
};

std::wstring FolderOf(const wchar_t* path)
{
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring ModulePath(HMODULE module)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

int failures = 0;

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const Case* expected = nullptr;
    for (const Case& c : kCases) {
        if (argc == 2 && std::strcmp(argv[1], c.name) == 0) {
            expected = &c;
        }
    }
    if (expected == nullptr) {
        std::fprintf(stderr, "usage: panel_binding_check <case>\n");
        return 2;
    }

    tavrin::panel::RestrictLibrarySearch();
    tavrin::panel::WindowsLibraryServices services;
    RecordingView view;
    CControlPanelLogic logic(services, view, [](Key) { return false; });
    const bool bound = logic.OnInitDialog();

    Check(bound == expected->bound, expected->bound ? "bound" : "refused");
    Check(logic.Bound() == expected->bound, "entry points usable only when bound");
    if (expected->text == nullptr) {
        Check(view.Messages.empty(), "no message box");
    } else {
        Check(view.Messages.size() == 1, "exactly one message box");
        for (const auto& [text, caption] : view.Messages) {
            std::printf("message box: \"%s\" captioned \"%s\"\n", text.c_str(), caption.c_str());
            Check(text == expected->text, expected->text);
            Check(caption == expected->caption, expected->caption);
        }
    }
    const HMODULE library = GetModuleHandleW(L"TavrinComm.dll");
    Check((library != nullptr) == expected->loaded,
          expected->loaded ? "library loaded" : "library not loaded");
    if (library != nullptr) {
        const std::wstring from = ModulePath(library);
        std::printf("loaded from %ls\n", from.c_str());
        Check(FolderOf(from.c_str()) == FolderOf(ModulePath(nullptr).c_str()),
              "library loaded from the program's folder");
    }
    std::printf("%s: %s\n", expected->name, failures == 0 ? "passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
