// SPDX-License-Identifier: MIT
// Widget tests need a QApplication; they run on Qt's offscreen platform, no display needed.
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
