#include <QApplication>

#include <gtest/gtest.h>

// Under LeakSanitizer: Qt keeps some of its own allocations (per-thread data, plugin caches)
// until the process ends, and Debian's Qt is built without frame pointers, so such a report's
// stack holds one Qt frame and nothing of ours. Leaks whose allocation passes through a Qt
// library are therefore not reported here; the panel's logic is leak-checked without Qt by the
// binding tests.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\n";
}

// The dialog tests need a QApplication; offscreen, they need no display.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
