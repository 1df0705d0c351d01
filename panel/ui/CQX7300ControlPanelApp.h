#pragma once

#include <QApplication>

namespace tavrin::panel {

// The control panel program: one dialog, run until it closes.
class CQX7300ControlPanelApp : public QApplication {
public:
    CQX7300ControlPanelApp(int& argc, char** argv);

    // Runs the main dialog; the program ends when it closes.
    int InitInstance();
};

}  // namespace tavrin::panel
