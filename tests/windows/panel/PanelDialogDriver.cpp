// Drives QX7300ControlPanel.exe as a user would, on the display the wine session has, and
// checks what the panel and the meter behind it do.
//
//   panel_dialog_driver no-library <panel.exe>
//       The panel's folder holds no TavrinComm.dll: the failure box appears with its caption
//       and text, and the panel ends once it is closed.
//   panel_dialog_driver sim <panel.exe> <trace file>
//       The panel beside the library, on a simulated meter (TAVRIN_DRIVER=sim), writing the
//       library's trace to the file (TAVRIN_TRACE): the dialog's client area is template 102
//       converted by its font's dialog units; the about box opens from the system command;
//       450 typed into the first box reaches the meter with "Set Values"; Escape and Enter
//       leave the dialog open; Alt+F4 closes it.
#include "link/ResponseCode.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr wchar_t kDialogTitle[] = L"LED Photavo Control Panel";
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr int kFirstBox = 1000;
constexpr int kSetValuesButton = 1002;
constexpr WPARAM kAboutCommand = 0x0010;

int failures = 0;

void Check(bool condition, const char* what)
{
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    std::fflush(stdout);
    if (!condition) {
        ++failures;
    }
}

// Polls until the condition holds or the time is up; true when it held.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::wstring Wide(const char* text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

std::wstring WindowText(HWND window)
{
    wchar_t text[256] = {};
    SendMessageW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    return text;
}

// The panel's process; ended at the latest when the driver ends.
class PanelProcess {
public:
    explicit PanelProcess(const std::wstring& program)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring commandLine = L"\"" + program + L"\"";
        m_started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, nullptr, &startup, &m_info) != 0;
    }
    ~PanelProcess()
    {
        if (m_started) {
            if (Running()) {
                TerminateProcess(m_info.hProcess, 1);
            }
            CloseHandle(m_info.hThread);
            CloseHandle(m_info.hProcess);
        }
    }
    bool Started() const { return m_started; }
    bool Running() const { return WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT; }
    bool Ended(DWORD* exitCode) const
    {
        if (WaitForSingleObject(m_info.hProcess, 10000) != WAIT_OBJECT_0) {
            return false;
        }
        GetExitCodeProcess(m_info.hProcess, exitCode);
        return true;
    }
    DWORD Id() const { return m_info.dwProcessId; }

private:
    PROCESS_INFORMATION m_info{};
    bool m_started = false;
};

// A top-level dialog of the panel's process with that title.
HWND FindPanelWindow(const PanelProcess& panel, const wchar_t* title)
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, kDialogClass, title)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == panel.Id() && IsWindowVisible(window)) {
            return window;
        }
    }
    return nullptr;
}

bool HasChildWithText(HWND window, const std::wstring& text)
{
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (WindowText(child) == text) {
            return true;
        }
    }
    return false;
}

void SendKeys(std::initializer_list<std::pair<WORD, bool>> keys)
{
    std::vector<INPUT> inputs;
    for (const auto& [key, down] : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INT_PTR CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// The dialog's size in pixels: 183 by 121 dialog units of an 8-point "MS Shell Dlg" dialog,
// converted by a dialog of that font made here.
RECT TemplateClientRect()
{
    std::vector<WORD> buffer(64, 0);  // heap memory: aligned for the template
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(buffer.data());
    dialog->style = DS_SETFONT | WS_POPUP;
    dialog->cx = 183;
    dialog->cy = 121;
    WORD* after = reinterpret_cast<WORD*>(dialog + 1);
    *after++ = 0;  // no menu
    *after++ = 0;  // the dialog class
    *after++ = 0;  // no title
    *after++ = 8;  // points
    for (const wchar_t* c = L"MS Shell Dlg"; *c != 0; ++c) {
        *after++ = static_cast<WORD>(*c);
    }
    *after = 0;
    const HWND probe =
        CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog, nullptr, IgnoreMessages, 0);
    RECT rect{0, 0, 183, 121};
    MapDialogRect(probe, &rect);
    DestroyWindow(probe);
    return rect;
}

// The trace's lines (the library appends; the file is shared for reading).
std::string ReadTrace(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) {
        text.append(chunk, read);
    }
    CloseHandle(file);
    return text;
}

// The "Fav=" frame for option 1 at 450 nm (hex 01C2) written, and the meter's reply to it
// received after it.
bool MeterTookOption1At450(const std::string& trace)
{
    const auto written = trace.find("Fav=x0101C2");
    const std::string answered =
        "for code " + std::to_string(tavrin::response::SetFiveFreqSetPoint);
    return written != std::string::npos && trace.find(answered, written) != std::string::npos;
}

int NoLibrary(const std::wstring& program)
{
    PanelProcess panel(program);
    Check(panel.Started(), "the panel starts");
    HWND box = nullptr;
    Check(WaitFor([&] {
              return (box = FindPanelWindow(panel, L"Tavrin.DLL Module load failure")) != nullptr;
          }),
          "the failure box shows, captioned \"Tavrin.DLL Module load failure\"");
    if (box == nullptr) {
        return 1;
    }
    Check(HasChildWithText(box, L"Unable to obtain DLL version information!"),
          "it says \"Unable to obtain DLL version information!\"");
    Check(FindPanelWindow(panel, kDialogTitle) == nullptr, "the dialog itself is not shown");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    DWORD exitCode = 1;
    Check(panel.Ended(&exitCode) && exitCode == 0, "the panel ends when the box is closed");
    return failures == 0 ? 0 : 1;
}

int OnSimulatedMeter(const std::wstring& program, const std::wstring& tracePath)
{
    DeleteFileW(tracePath.c_str());
    PanelProcess panel(program);
    Check(panel.Started(), "the panel starts");
    HWND dialog = nullptr;
    Check(WaitFor([&] { return (dialog = FindPanelWindow(panel, kDialogTitle)) != nullptr; }),
          "the dialog \"LED Photavo Control Panel\" shows");
    if (dialog == nullptr) {
        return 1;
    }

    RECT client{};
    GetClientRect(dialog, &client);
    const RECT expected = TemplateClientRect();
    std::printf("client area %ldx%ld, template 102 in pixels %ldx%ld\n", client.right,
                client.bottom, expected.right, expected.bottom);
    Check(client.right == expected.right && client.bottom == expected.bottom,
          "the client area is template 102 in the dialog font's units");

    // The meter's own options, once they have arrived, end the refreshing of the boxes.
    const HWND firstBox = GetDlgItem(dialog, kFirstBox);
    Check(WaitFor([&] {
              const std::wstring text = WindowText(firstBox);
              return !text.empty() && text != L"0";
          }),
          "the meter's options show");
    std::this_thread::sleep_for(500ms);

    PostMessageW(dialog, WM_SYSCOMMAND, kAboutCommand, 0);
    HWND about = nullptr;
    Check(WaitFor([&] {
              return (about = FindPanelWindow(panel, L"About LED Photavo Control Panel")) !=
                     nullptr;
          }),
          "the system menu's about command opens the about box");
    if (about != nullptr) {
        PostMessageW(about, WM_COMMAND, IDOK, 0);
        Check(WaitFor([&] { return !IsWindow(about); }), "its OK closes it");
    }

    SetForegroundWindow(dialog);
    SendMessageW(firstBox, EM_SETSEL, 0, -1);
    SendKeys({{'4', true}, {'4', false}, {'5', true}, {'5', false}, {'0', true}, {'0', false}});
    Check(WaitFor([&] { return WindowText(firstBox) == L"450"; }, 5s),
          "450 typed into the first box");
    SendMessageW(GetDlgItem(dialog, kSetValuesButton), BM_CLICK, 0, 0);
    Check(WaitFor([&] { return MeterTookOption1At450(ReadTrace(tracePath)); }),
          "\"Set Values\" sends option 1 = 450 nm and the meter answers");

    for (const WORD key : {WORD{VK_ESCAPE}, WORD{VK_RETURN}}) {
        SetForegroundWindow(dialog);
        SendKeys({{key, true}});
        std::this_thread::sleep_for(400ms);
        SendKeys({{key, false}});
        std::this_thread::sleep_for(400ms);
        Check(panel.Running() && IsWindowVisible(dialog),
              key == VK_ESCAPE ? "Escape leaves the dialog open" : "Enter leaves the dialog open");
    }

    SetForegroundWindow(dialog);
    SendKeys({{VK_MENU, true}, {VK_F4, true}, {VK_F4, false}, {VK_MENU, false}});
    DWORD exitCode = 1;
    Check(panel.Ended(&exitCode) && exitCode == 0, "Alt+F4 closes the dialog and ends the panel");
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Wine hands the X display on in the environment; without one no window would show.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr,
                     "panel_dialog_driver: needs an X display (scripts/build-windows.sh "
                     "--test starts a virtual one)\n");
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "no-library") == 0) {
        return NoLibrary(Wide(argv[2]));
    }
    if (argc == 4 && std::strcmp(argv[1], "sim") == 0) {
        return OnSimulatedMeter(Wide(argv[2]), Wide(argv[3]));
    }
    std::fprintf(stderr,
                 "usage: panel_dialog_driver no-library <panel.exe>\n"
                 "       panel_dialog_driver sim <panel.exe> <trace file>\n");
    return 2;
}
