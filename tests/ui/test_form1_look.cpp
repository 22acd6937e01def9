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

#include <memory>
#include <string>
#include <vector>

#include "ErrorHandler.h"
#include "HotImage.h"
#include "Unit1.h"
#include "Unit2.h"

namespace {

class Form1Look : public ::testing::Test {
  protected:
    void SetUp() override {
        form = std::make_unique<TForm1>();
        form2 = new TForm2(form.get());
        form2->setAttribute(Qt::WA_QuitOnClose, false);
        form->SetForm2(form2);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        table = form->findChild<vostrel::THotImage*>(QStringLiteral("HotImage1"));
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override {
        form.reset();
        ErrorBox::SetRecorder({});
    }
    template <class T> T* W(const char* name) const {
        T* widget = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPoint InWindow(QWidget* w, QPoint p) const { return w->mapTo(form.get(), p); }

    std::unique_ptr<TForm1> form;
    TForm2* form2 = nullptr;
    vostrel::THotImage* table = nullptr;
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

} // namespace
