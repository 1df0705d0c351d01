/*
 * Runs the about box as a modal dialog: ShowAboutBox blocks until AboutProc ends it on IDOK or on
 * IDCANCEL, which is what Escape sends.
 */
#include "win/CAboutDlg.h"

#include "win/Resource.h"

namespace tavrin::panel {
namespace {

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            break;
        default:
            break;
    }
    // FALSE leaves the message to the default dialog processing.
    return FALSE;
}

}  // namespace

void ShowAboutBox(HINSTANCE instance, HWND owner)
{
    DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, AboutProc, 0);
}

}  // namespace tavrin::panel
