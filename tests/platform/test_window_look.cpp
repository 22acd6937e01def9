// SPDX-License-Identifier: MIT
// The error box in the windows' font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "ErrorHandler.h"
#include "WindowLook.h"

// Opens the real error box and compares its font, and that of its text label, with the windows'
// font. Show() blocks in the box's event loop, so a zero timer started beforehand reads the fonts
// from inside and closes the box.
TEST(WindowLook, TheErrorBoxTakesTheWindowsFont) {
    ErrorBox::SetRecorder({});
    QFont boxFont;
    QFont textFont;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen = true;
        boxFont = box->font();
        // This is the object name Qt gives the label with the message text. The label is read
        // separately because it could carry a font of its own.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            textFont = label->font();
        }
        box->accept();
    });
    ErrorBox::Show(QStringLiteral("Something failed"));
    ASSERT_TRUE(seen);
    EXPECT_EQ(boxFont.family(), WindowFont().family());
    EXPECT_EQ(boxFont.pixelSize(), 11);
    EXPECT_EQ(textFont.family(), WindowFont().family());
    EXPECT_EQ(textFont.pixelSize(), 11);
}
