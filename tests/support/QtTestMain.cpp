// SPDX-License-Identifier: MIT
// The main of every test that needs a QApplication: widgets and windows run on Qt's offscreen
// platform, no display needed, unless QT_QPA_PLATFORM names another (a real X server, say).
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Each test process keeps Qt's settings (the file dialogs' history among them) in a
    // folder of its own: tests run side by side, and none reads what another or the user left.
    QTemporaryDir settings;
    if (settings.isValid()) {
        qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
