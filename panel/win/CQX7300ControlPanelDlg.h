#pragma once

#include <string>

#include "logic/CControlPanelLogic.h"
#include "win/WindowsApi.h"

namespace tavrin::panel {

// The main dialog, on dialog template 102: a modal Win32 dialog whose handlers forward to the
// panel's logic. It adds what only Windows has: the about item of the system menu, the big
// and small icon, the icon drawn while minimised and while dragged, the 100 ms window timer,
// and the keys' state as the system reports it for the cancel rule.
class CQX7300ControlPanelDlg {
public:
    CQX7300ControlPanelDlg(HINSTANCE instance, LibraryServices& services);
    CQX7300ControlPanelDlg(const CQX7300ControlPanelDlg&) = delete;
    CQX7300ControlPanelDlg& operator=(const CQX7300ControlPanelDlg&) = delete;

    // Runs the dialog until it closes.
    void DoModal();

private:
    // The logic's view of this dialog: message boxes it owns, and its five set-point boxes.
    class View final : public PanelView {
    public:
        explicit View(const HWND& dialog) : m_dialog(dialog) {}
        void ShowMessage(const std::string& text, const std::string& caption) override;
        void SetBoxText(int box, const std::string& text) override;
        std::u16string BoxText(int box) const override;

    private:
        const HWND& m_dialog;
    };

    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL OnInitDialog();
    bool OnSysCommand(WPARAM command);
    bool OnPaint();
    void OnCommand(WORD id);

    HINSTANCE m_instance;
    HWND m_hWnd = nullptr;
    HICON m_hIcon;
    View m_view;
    CControlPanelLogic m_logic;
};

}  // namespace tavrin::panel
