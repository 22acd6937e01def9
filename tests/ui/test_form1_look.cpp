// SPDX-License-Identifier: MIT
// The main window's last pixels: what a click on the table leaves highlighted when an error box
// comes up, check boxes that take a click anywhere on their row, group captions clear of the
// controls under them, and an Auto button whose down state shows.
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGroupBox>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "ErrorHandler.h"
#include "HotImage.h"
#include "MainWindowTest.h"
#include "Unit1.h"
#include "WindowLook.h"

namespace {

class Form1Look : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    QPoint InWindow(QWidget* w, QPoint p) const { return w->mapTo(form.get(), p); }
};

// Count cells that hold no number make a spin stop with the conversion error, after it has
// highlighted its number. Clicks field 17 with the mouse resting on it; while the real error box
// is open, the table is told that the mouse has left it (as the platform tells the widget under
// the mouse when a modal box blocks its window), then the mouse goes to closeAt and the box is
// closed. Returns whether field 17 was highlighted while the box was open.
bool ClickIntoErrorBox(TForm1& form, vostrel::THotImage* table, QPoint closeAt) {
    std::string rows;
    for (int i = 0; i < 19; ++i) {
        rows += "x\r\n";
    }
    form.Game().SetCountRowText(vostrel::CountGrid::LowNumbers, rows);
    form.Game().SetCountRowText(vostrel::CountGrid::HighNumbers, rows);
    ErrorBox::SetRecorder({}); // the real box, with its own event loop

    QWindow* window = form.windowHandle();
    const QPoint field17(97, 188);
    QTest::mouseMove(window, table->mapTo(&form, QPoint(97, 170)));
    QTest::mouseMove(window, table->mapTo(&form, field17));
    QCursor::setPos(table->mapToGlobal(field17));

    bool boxSeen = false;
    bool highlightedWhileOpen = false;
    // Looks for the box until it is there (for a few seconds at most), then closes it.
    QTimer poll;
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            if (++tries > 500) {
                poll.stop();
            }
            return;
        }
        poll.stop();
        boxSeen = true;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(table, &leave);
        QApplication::processEvents();
        highlightedWhileOpen =
            table->HighlightVisible() && table->HighlightedSpot() == table->HotSpots().FindByID(17);
        QCursor::setPos(table->mapToGlobal(closeAt));
        box->accept();
    });
    poll.start(10);
    QTest::mouseClick(window, Qt::LeftButton, {}, table->mapTo(&form, field17));
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(form.Game().Highlighted(), 17);
    QApplication::processEvents();
    return highlightedWhileOpen;
}

TEST_F(Form1Look, AnErrorBoxDuringATableClickLeavesTheFieldHighlighted) {
    // Closed with the mouse still on the field: the highlight stays.
    EXPECT_TRUE(ClickIntoErrorBox(*form, table, QPoint(97, 188)));
    EXPECT_TRUE(table->HighlightVisible());
    EXPECT_EQ(table->HighlightedSpot(), table->HotSpots().FindByID(17));
}

TEST_F(Form1Look, AnErrorBoxClosedWithTheMouseElsewhereThenTakesTheHighlightAway) {
    EXPECT_TRUE(ClickIntoErrorBox(*form, table, QPoint(-40, 188)));
    EXPECT_FALSE(table->HighlightVisible());
}

TEST_F(Form1Look, CheckBoxesTakeAClickAnywhereOnTheirRow) {
    struct Box {
        const char* name;
        int width;
    };
    for (const Box& b : {Box{"CheckBox3", 113}, Box{"CheckBox2", 97}, Box{"CheckBox1", 97}}) {
        auto* box = W<QCheckBox>(b.name);
        EXPECT_EQ(box->width(), b.width) << b.name;
        for (const int x : {2, b.width / 2, b.width - 2}) {
            const bool before = box->isChecked();
            QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                              box->mapTo(form.get(), QPoint(x, box->height() / 2)));
            EXPECT_NE(box->isChecked(), before) << b.name << " at " << x;
        }
    }
}

TEST_F(Form1Look, GroupFramesRunThroughTheMiddleOfTheirCaptions) {
    const auto groups = form->findChildren<GroupBox*>();
    ASSERT_EQ(groups.size(), 6);
    for (GroupBox* group : groups) {
        const std::string name = group->objectName().toStdString();
        const QRect caption = group->CaptionRect();
        const QRect frame = group->FrameRect();
        EXPECT_EQ(caption.left(), 8) << name;
        EXPECT_GT(frame.top(), caption.top()) << name;
        EXPECT_LT(frame.top(), caption.bottom()) << name;
        // Neither the caption nor the frame's top line crosses a control of the group.
        for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_FALSE(child->geometry().intersects(caption))
                << name << " " << child->objectName().toStdString();
            EXPECT_GT(child->geometry().top(), frame.top() + 1)
                << name << " " << child->objectName().toStdString();
        }
        // The line shows beside the caption and is broken behind it.
        const QImage shot = group->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor face = group->palette().color(QPalette::Window);
        const int y = frame.top();
        if (caption.right() + 10 < group->width()) {
            EXPECT_LT(qGray(shot.pixel(caption.right() + 10, y)), qGray(face.rgb()) - 10) << name;
        }
        EXPECT_EQ(shot.pixel(caption.left() - 1, y), face.rgb()) << name;
    }
    // Every caption ends clear of the frame's right edge, whose top corner is drawn whole.
    for (GroupBox* group : groups) {
        const std::string name = group->objectName().toStdString();
        const QRect caption = group->CaptionRect();
        EXPECT_LE(caption.right() + 4, group->width() - 2) << name;
        const QImage shot = group->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor face = group->palette().color(QPalette::Window);
        const int y = group->FrameRect().top();
        for (int x = caption.right() + 4; x < group->width() - 3; ++x) {
            EXPECT_LT(qGray(shot.pixel(x, y)), qGray(face.rgb()) - 10) << name << " at " << x;
        }
    }
    // The captions keep their own words and spaces; only the spaces are drawn narrower.
    EXPECT_EQ(W<GroupBox>("GroupBox6")->title(),
              QStringLiteral("Repetitions              with 0  without 0"));
    EXPECT_EQ(W<GroupBox>("GroupBox5")->title(),
              QStringLiteral("Max.Repetitions      with 0  without 0"));
    // "Starting:" stands clear below the line.
    EXPECT_GT(W<QWidget>("Label2")->geometry().top(), W<GroupBox>("GroupBox2")->FrameRect().top());
}

TEST_F(Form1Look, AutoShowsItsCaptionWithAMarginAndItsDownStatePlainly) {
    auto* button = W<SpeedButton>("SpeedButton1");
    const QRect caption = button->CaptionRect();
    const QRect picture = button->PictureRect();
    EXPECT_GE(caption.left(), 4);
    EXPECT_EQ(picture.left(), caption.right() + 1 + SpeedButton::kSpacing);
    EXPECT_LE(picture.right(), button->width() - 4);
    EXPECT_EQ(picture.size(), QSize(34, 32));
    EXPECT_LE(std::abs(caption.left() - (button->width() - 1 - picture.right())), 1)
        << "caption and picture centred together";

    const QImage up = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->isChecked());
    const QImage down = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_FALSE(button->isChecked());
    // Most of the face changes, and it is darker down than up.
    int changed = 0;
    long long upGrey = 0;
    long long downGrey = 0;
    for (int y = 3; y < up.height() - 3; ++y) {
        for (int x = 3; x < up.width() - 3; ++x) {
            changed += up.pixel(x, y) != down.pixel(x, y);
            upGrey += qGray(up.pixel(x, y));
            downGrey += qGray(down.pixel(x, y));
        }
    }
    const int face = (up.width() - 6) * (up.height() - 6);
    EXPECT_GT(changed, face / 2);
    EXPECT_LT(downGrey, upGrey - 10LL * face);
}

// As the program starts it: the window is active, so keys reach it without a window manager.
TEST(Form1Start, TheWindowIsActiveAtStartAndOffersNoResizing) {
    TForm1 form;
    form.ShowAtStart();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::activeWindow(), &form);
    QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), &form);
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(Form1Start, TheWindowManagerIsToldTheSizeIsFixed) {
    TForm1 form;
    form.ShowAtStart();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    MotifHints hints;
    if (!ReadMotifHints(&form, hints)) {
        GTEST_SKIP() << "no window-manager hints on the "
                     << QGuiApplication::platformName().toStdString() << " platform";
    }
    ASSERT_NE(hints.flags & 1u, 0u) << "functions given";
    EXPECT_EQ(hints.functions & 1u, 0u) << "not all";
    EXPECT_EQ(hints.functions & 2u, 0u) << "no resizing";
    EXPECT_EQ(hints.functions & 16u, 0u) << "no maximising";
    EXPECT_NE(hints.functions & 4u, 0u) << "moving";
    EXPECT_NE(hints.functions & 8u, 0u) << "minimising";
    EXPECT_NE(hints.functions & 32u, 0u) << "closing";
    EXPECT_EQ(hints.decorations & 4u, 0u) << "no resize handles";
}

} // namespace

namespace {

// The colours of the table picture and, for a highlighted field, its grey mask.
bool TableColour(QRgb c) {
    static const QRgb kColours[] = {qRgb(80, 144, 70), qRgb(155, 205, 84), qRgb(254, 0, 0),
                                    qRgb(0, 0, 0), qRgb(255, 255, 255)};
    for (QRgb k : kColours) {
        if (c == k) {
            return true;
        }
    }
    return false;
}
bool Grey(QRgb c) {
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
}

} // namespace

// At 1.5 and 2 the table is drawn from pictures made for that scale, pixel for pixel: only the
// table's own colours, no grey fringes of a smoothed enlargement and no doubled pixels; the
// highlighted field in the mask's greys.
TEST_F(Form1Look, TheTableIsSharpAtFinerScales) {
    QTest::mouseClick(table, Qt::LeftButton, {}, QPoint(97, 300)); // 29
    ASSERT_TRUE(table->HighlightVisible());
    const QRect field = table->GetPictureMapping().ToClient(
        vostrel::spotgeometry::SpotBox(table->HotSpots().FindByID(29)));
    for (const double scale : {1.5, 2.0}) {
        QImage shown((QSizeF(table->size()) * scale).toSize(), QImage::Format_RGB32);
        shown.setDevicePixelRatio(scale);
        shown.fill(Qt::magenta);
        table->render(&shown);
        EXPECT_EQ(table->PaintedScale(), scale);
        const QRect inField((QRectF(field).adjusted(1, 1, -1, -1).topLeft() * scale).toPoint(),
                            (QRectF(field).adjusted(1, 1, -1, -1).bottomRight() * scale).toPoint());
        int foreign = 0;
        int greys = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb c = shown.pixel(x, y);
                if (inField.contains(x, y)) {
                    greys += Grey(c) ? 1 : 0;
                } else if (!TableColour(c) && !Grey(c)) {
                    ++foreign;
                }
            }
        }
        EXPECT_EQ(foreign, 0) << "at " << scale;
        EXPECT_EQ(greys, inField.width() * inField.height()) << "at " << scale;
        // Edges drawn anew at the finer pixels, not whole small pixels enlarged: at 2 an
        // enlarged picture would never change colour between pixels 2k and 2k + 1.
        int inPairEdges = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x + 1 < shown.width(); x += 2) {
                inPairEdges += shown.pixel(x, y) != shown.pixel(x + 1, y) ? 1 : 0;
            }
        }
        EXPECT_GT(inPairEdges, 500) << "at " << scale;
    }
}
