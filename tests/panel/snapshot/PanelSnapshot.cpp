// Draws the control panel's dialog, as the user sees it with one meter attached, into a PNG
// file for the README. The dialog is the real one; the meter behind it is the tests' fake.
#include <QApplication>
#include <QPixmap>

#include <cstdio>

#include "fakes/FakeMeters.h"
#include "ui/CQX7300ControlPanelDlg.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);

    using tavrin::panel::testing::FakeMeters;
    FakeMeters& meters = FakeMeters::Instance();
    meters.count = 1;
    meters.active[0] = true;
    meters.setPoints[0] = {365, 405, 450, 530, 0};
    meters.fresh[0] = true;

    tavrin::panel::testing::FakeLibraryServices services;
    tavrin::panel::CQX7300ControlPanelDlg dialog(services);
    if (!dialog.OnInitDialog()) {
        return 1;
    }
    dialog.OnTimer();
    dialog.show();
    QApplication::processEvents();
    if (!dialog.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
