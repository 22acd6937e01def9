// SPDX-License-Identifier: MIT
// The main of every test that needs a QApplication: widgets and windows run on Qt's offscreen
// platform, no display needed, unless QT_QPA_PLATFORM names another (a real X server, say).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
