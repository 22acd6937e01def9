// SPDX-License-Identifier: MIT
// The window tests run the real windows on Qt's offscreen platform (no display needed), or
// on the platform that QT_QPA_PLATFORM names.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Offscreen unless the environment names a platform (a real X server, for instance).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
