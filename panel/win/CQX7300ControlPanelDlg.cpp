/*
 * Connects a modal Win32 dialog to the panel's logic. DoModal passes the object's address to the
 * dialog, DialogProc stores it with the window on WM_INITDIALOG, and from then on messages go
 * through OnMessage to the handlers. The logic talks back through View, whose calls need the
 * window handle that WM_INITDIALOG brings. Polling starts once the logic has initialised
 * successfully, and closing goes through IDCANCEL, where the logic may refuse.
 */
#include "win/CQX7300ControlPanelDlg.h"

#include <array>
#include <vector>

#include "win/CAboutDlg.h"
#include "win/Resource.h"

namespace tavrin::panel {
namespace {

// The library is driven by this timer alone: one polling cycle per tick.
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickPeriodMs = 100;

// The boxes of option slots 0 to 4.
constexpr std::array<int, CControlPanelLogic::kSetPointCount> kSetPointBoxIds = {
    IDC_OPTION1, IDC_OPTION2, IDC_OPTION3, IDC_OPTION4, IDC_OPTION5};

std::wstring Widen(const std::string& text)
{
    // A count of -1 makes both calls include the terminator: "abc" gives a length of 4, and the
    // resize below cuts the text back to 3. A length of 0 means the conversion failed and yields
    // an empty string.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

// Down now, or pressed since the last query: either keeps the dialog open.
bool KeyDown(Key key)
{
    return GetAsyncKeyState(key == Key::Escape ? VK_ESCAPE : VK_RETURN) != 0;
}

}  // namespace

void CQX7300ControlPanelDlg::View::ShowMessage(const std::string& text, const std::string& caption)
{
    // The message box runs its own message loop, so timer ticks can reach the logic before this
    // call returns.
    MessageBoxW(m_dialog, Widen(text).c_str(), Widen(caption).c_str(), MB_OK);
}

void CQX7300ControlPanelDlg::View::SetBoxText(int box, const std::string& text)
{
    // The identifiers have a gap, so they cannot be computed from the box number: box 2 is 1003,
    // because 1002 is IDC_SET_VALUES. A box outside the table makes at() throw std::out_of_range.
    SetDlgItemTextW(m_dialog, kSetPointBoxIds.at(static_cast<std::size_t>(box)),
                    Widen(text).c_str());
}

std::u16string CQX7300ControlPanelDlg::View::BoxText(int box) const
{
    const HWND edit = GetDlgItem(m_dialog, kSetPointBoxIds.at(static_cast<std::size_t>(box)));
    // One more element for the terminator, which the length returned below leaves out: "12.5"
    // takes a buffer of 5 and returns 4. On Windows wchar_t has 16 bits, so each element fits one
    // char16_t.
    std::vector<wchar_t> text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    const int length = GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
    return std::u16string(text.begin(), text.begin() + length);
}

// m_view is bound to the m_hWnd member itself, which is still null here, and sees the handle as
// soon as DialogProc sets it. Members are built in their declared order, so the view exists before
// the logic receives it.
CQX7300ControlPanelDlg::CQX7300ControlPanelDlg(HINSTANCE instance, LibraryServices& services)
    : m_instance(instance),
      m_hIcon(LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME))),
      m_view(m_hWnd),
      m_logic(services, m_view, KeyDown)
{}

void CQX7300ControlPanelDlg::DoModal()
{
    DialogBoxParamW(m_instance, MAKEINTRESOURCEW(IDD_QX7300CONTROLPANEL_DIALOG), nullptr,
                    DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CQX7300ControlPanelDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                    LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<CQX7300ControlPanelDlg*>(lParam)->m_hWnd = dialog;
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, while DWLP_USER is still zero; they
    // get FALSE and so the default processing.
    auto* self = reinterpret_cast<CQX7300ControlPanelDlg*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return self == nullptr ? FALSE : self->OnMessage(message, wParam, lParam);
}

INT_PTR CQX7300ControlPanelDlg::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_SYSCOMMAND:
            return OnSysCommand(wParam);
        case WM_PAINT:
            return OnPaint();
        case WM_QUERYDRAGICON:
            // One of the few messages whose result a dialog procedure returns directly.
            return reinterpret_cast<INT_PTR>(m_hIcon);
        case WM_TIMER:
            if (wParam == kTickTimer) {
                m_logic.OnTimer();
            }
            return FALSE;  // and the default timer processing
        case WM_COMMAND:
            OnCommand(LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL CQX7300ControlPanelDlg::OnInitDialog()
{
    // "About ..." at the end of the system menu.
    if (HMENU menu = GetSystemMenu(m_hWnd, FALSE); menu != nullptr) {
        wchar_t item[100] = {};
        if (LoadStringW(m_instance, IDS_ABOUTBOX, item, 100) > 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, item);
        }
    }
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    if (m_logic.OnInitDialog()) {
        // With no callback given, the ticks arrive as WM_TIMER in OnMessage.
        SetTimer(m_hWnd, kTickTimer, kTickPeriodMs, nullptr);
    } else {
        // The failure has been shown; the close goes through the cancel rule.
        SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }
    return TRUE;  // the focus goes to the first box
}

bool CQX7300ControlPanelDlg::OnSysCommand(WPARAM command)
{
    // The mask drops the system's four bits: 0x0013 becomes 0x0010 and still opens the about box.
    if ((command & 0xFFF0) != IDM_ABOUTBOX) {
        return false;  // the system's own commands: default processing
    }
    ShowAboutBox(m_instance, m_hWnd);
    return true;
}

bool CQX7300ControlPanelDlg::OnPaint()
{
    if (!IsIconic(m_hWnd)) {
        // Leaving before BeginPaint keeps the update region intact for the default processing to
        // paint.
        return false;
    }
    // Minimised: the icon, centred on its background.
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(m_hWnd, &paint);
    SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(m_hWnd, &client);
    // The added 1 rounds an odd gap up: a client 37 pixels wide and a 32-pixel icon give (37 - 32
    // + 1) / 2 = 3.
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(m_hWnd, &paint);
    return true;
}

void CQX7300ControlPanelDlg::OnCommand(WORD id)
{
    switch (id) {
        case IDC_SET_VALUES:
            m_logic.OnSetValues();
            break;
        case IDC_EXIT:
            SendMessageW(m_hWnd, WM_CLOSE, 0, 0);  // as the close box does
            break;
        case IDOK:
            break;  // Enter never closes the dialog
        case IDCANCEL:
            // Escape, the close box and IDC_EXIT all arrive here, as the default processing turns
            // WM_CLOSE into IDCANCEL. A refusal leaves the dialog open.
            if (m_logic.CancelAllowed()) {
                EndDialog(m_hWnd, IDCANCEL);
            }
            break;
        default:
            break;
    }
}

}  // namespace tavrin::panel
