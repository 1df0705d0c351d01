/*
 * Sets the application's names and icon, then runs the one dialog modally.
 */
#include "ui/CQX7300ControlPanelApp.h"

#include "loader/LibrarySearch.h"
#include "logic/LibraryServices.h"
#include "logic/PanelTexts.h"
#include "ui/AppIcon.h"
#include "ui/CQX7300ControlPanelDlg.h"

namespace tavrin::panel {

CQX7300ControlPanelApp::CQX7300ControlPanelApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("QX7300 Control Panel"));
    setApplicationDisplayName(QString::fromLatin1(texts::kWindowTitle));
    setWindowIcon(AppIcon());
}

int CQX7300ControlPanelApp::InitInstance()
{
    // Declared before the dialog, whose logic keeps a reference to it, and so destroyed after it.
    SystemLibraryServices services(LibrarySearch::ForThisProgram());
    CQX7300ControlPanelDlg dialog(services);
    dialog.DoModal();
    // DoModal()'s result is dropped, so a failed start also gives 0.
    return 0;
}

}  // namespace tavrin::panel
