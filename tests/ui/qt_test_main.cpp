// GoogleTest with the application object that widgets need.

#include <QApplication>

#include <gtest/gtest.h>

#include "ui/workstation/embedded_resources.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Closing a window under test must not end the run.
    QApplication::setQuitOnLastWindowClosed(false);
    telvor::EnsureEmbeddedResources();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
