/*
 * Runs the application object and returns InitInstance()'s result as exit status.
 */
#include "ui/CQX7300ControlPanelApp.h"

int main(int argc, char** argv)
{
    tavrin::panel::CQX7300ControlPanelApp app(argc, argv);
    return app.InitInstance();
}
