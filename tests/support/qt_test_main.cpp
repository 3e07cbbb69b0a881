// GoogleTest with the application object that widgets need, for every test of the window,
// the workstation and the program. The platform is the test's QT_QPA_PLATFORM, offscreen
// when none is set; an X11 test finds no application where there is no test X server and
// skips itself.

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

#include "ui/workstation/embedded_resources.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Children of death tests start afresh instead of forking a running application.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const bool needsDisplay = qgetenv("QT_QPA_PLATFORM") == "xcb";
    const bool displayHere =
        qEnvironmentVariableIsSet("TELVOR_TEST_DISPLAY") && qEnvironmentVariableIsSet("DISPLAY");
    std::unique_ptr<QApplication> app;
    if (!needsDisplay || displayHere) {
        app = std::make_unique<QApplication>(argc, argv);
        // Closing a window under test must not end the run.
        QApplication::setQuitOnLastWindowClosed(false);
        telvor::EnsureEmbeddedResources();
    }
    return RUN_ALL_TESTS();
}
