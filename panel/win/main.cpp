#include "win/CQX7300ControlPanelDlg.h"
#include "win/WindowsLibraryServices.h"

#include <commctrl.h>

// The control panel: one modal dialog, after which the program ends.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    tavrin::panel::RestrictLibrarySearch();

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    tavrin::panel::WindowsLibraryServices services;
    tavrin::panel::CQX7300ControlPanelDlg dialog(instance, services);
    dialog.DoModal();
    return 0;
}
