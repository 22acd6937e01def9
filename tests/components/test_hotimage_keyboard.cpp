// SPDX-License-Identifier: MIT
// The hot-spot widget without a mouse: focus from Tab, a focus frame, arrows, typed keys, and
// the mouse finding its own spot again after a spot was played from the keyboard.
#include "HotImage.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

using namespace vostrel;

namespace {

constexpr QRgb kFelt = 0xFF208040;

// A 90 x 40 picture with spots in a row and one below:
//   ID 10 (0..30 x 0..20), ID 11 (30..60), ID 12 inactive (60..90), ID 13 (30..60 x 20..40).
class HotImageKeyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        parent.resize(200, 100);
        before = new QPushButton(QStringLiteral("before"), &parent);
        before->setGeometry(100, 60, 80, 30);
        image = new THotImage(&parent);
        image->move(5, 5);
        QImage picture(90, 40, QImage::Format_RGB32);
        picture.fill(kFelt);
        image->SetPicture(picture);
        const struct {
            int id;
            QRect r;
            bool active;
        } spots[] = {{10, {0, 0, 30, 20}, true},
                     {11, {30, 0, 30, 20}, true},
                     {12, {60, 0, 30, 20}, false},
                     {13, {30, 20, 30, 20}, true}};
        for (const auto& s : spots) {
            auto spot = std::make_unique<TSpot>(TSpot::kRectangle);
            spot->ID = s.id;
            spot->Active = s.active ? 1 : 0;
            spot->SetRect(s.r.left(), s.r.top(), s.r.right() + 1, s.r.bottom() + 1);
            image->HotSpots().Add(std::move(spot));
        }
        image->OnClick = [this](THotImage& img) { clicks.push_back(img.HotSpot()->ID); };
        parent.show();
        parent.activateWindow(); // also where no window manager activates it
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
        before->setFocus();
    }
    void Key(Qt::Key key) { QTest::keyClick(parent.windowHandle(), key); }
    void Type(char c) { QTest::keyClick(parent.windowHandle(), c); }
    TSpot* Spot(int index) { return image->HotSpots().Items(index); }
    QImage Shot() { return image->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QWidget parent;
    QPushButton* before = nullptr;
    THotImage* image = nullptr;
    std::vector<int> clicks;
};

TEST_F(HotImageKeyboard, TabGivesTheFocusAndAFrameThatAClickNeverShows) {
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(image->hasFocus());
    EXPECT_EQ(Shot().pixel(0, 0), kFelt);
    Key(Qt::Key_Tab);
    ASSERT_TRUE(image->hasFocus());
    // Clicked last, spot 10 is highlighted; the focus starts on it, framed along its box.
    EXPECT_EQ(image->FocusSpot(), Spot(0));
    const QImage shot = Shot();
    EXPECT_NE(shot.pixel(0, 0), kFelt);
    EXPECT_NE(shot.pixel(29, 10), kFelt);
    EXPECT_EQ(shot.pixel(15, 10), kFelt);
    EXPECT_EQ(shot.pixel(31, 10), kFelt);
    Key(Qt::Key_Tab);
    EXPECT_FALSE(image->hasFocus());
    EXPECT_EQ(Shot().pixel(0, 0), kFelt);
}

TEST_F(HotImageKeyboard, ArrowsSkipInactiveSpotsAndSpaceOrEnterPlay) {
    Key(Qt::Key_Tab);
    ASSERT_TRUE(image->hasFocus());
    EXPECT_EQ(image->FocusSpot(), Spot(0)); // nothing highlighted: the first active spot
    Key(Qt::Key_Right);
    EXPECT_EQ(image->FocusSpot(), Spot(1));
    Key(Qt::Key_Right); // 12 is inactive and nothing else lies to the right
    EXPECT_EQ(image->FocusSpot(), Spot(1));
    Key(Qt::Key_Down);
    EXPECT_EQ(image->FocusSpot(), Spot(3));
    Key(Qt::Key_Space);
    Key(Qt::Key_Up);
    Key(Qt::Key_Left);
    Key(Qt::Key_Return);
    EXPECT_EQ(clicks, (std::vector<int>{13, 10}));
    EXPECT_EQ(image->HighlightedSpot(), Spot(0));
}

TEST_F(HotImageKeyboard, TypedKeysFindTheirSpotAndEnterPlaysIt) {
    image->OnGetSpotKey = [](const THotImage&, TSpot* spot, QString& key) {
        key = QString(QChar(u'a' + (spot->ID - 10)));
    };
    Key(Qt::Key_Tab);
    Type('d');
    EXPECT_EQ(image->FocusSpot(), Spot(3));
    Key(Qt::Key_Enter);
    Type('c'); // inactive: not a key
    EXPECT_TRUE(image->TypedKey().isEmpty());
    Type('b');
    Key(Qt::Key_Return);
    EXPECT_EQ(clicks, (std::vector<int>{13, 11}));
}

TEST_F(HotImageKeyboard, TypedKeysShowWhereTheyLeadAndAreForgottenAfterAPause) {
    constexpr std::int64_t kTypeAheadMs = THotImage::kTypeAheadMs;
    std::int64_t now = 50'000;
    image->SetKeyClock([&now] { return now; });
    // Keys "ab" for 10, "b" for 11, "bb" for 13.
    image->OnGetSpotKey = [](const THotImage&, TSpot* spot, QString& key) {
        key = spot->ID == 10 ? QStringLiteral("ab") : spot->ID == 13 ? QStringLiteral("bb") : "b";
    };
    Key(Qt::Key_Tab);
    ASSERT_TRUE(image->hasFocus());
    struct Step {
        char key;           // 0: Escape
        std::int64_t after; // ms since the key before
        const char* typed;
        int focus; // index of the focus spot: the frame shows it
    };
    const Step steps[] = {
        {'b', 0, "b", 1},
        {'b', kTypeAheadMs + 1, "b", 1}, // after a pause a key of its own, not "bb"
        {'b', kTypeAheadMs, "bb", 3},    // no pause yet
        {'a', 5 * kTypeAheadMs, "a", 0},
        {'b', 300, "ab", 0},
        {0, 10, "", 0}, // Escape forgets, the frame stays
        {'b', 10, "b", 1},
    };
    for (const Step& step : steps) {
        now += step.after;
        if (step.key == 0) {
            Key(Qt::Key_Escape);
        } else {
            Type(step.key);
        }
        EXPECT_EQ(image->TypedKey(), QString::fromLatin1(step.typed)) << step.typed;
        EXPECT_EQ(image->FocusSpot(), Spot(step.focus)) << step.typed;
    }
    // The frame is drawn round the spot reached.
    const QImage shot = Shot();
    EXPECT_NE(shot.pixel(30, 1), kFelt);
    EXPECT_EQ(shot.pixel(2, 1), kFelt);
    // Enter after a pause plays the focus spot, not the keys typed before it.
    now += 2 * kTypeAheadMs;
    Type('a');
    now += 2 * kTypeAheadMs;
    Key(Qt::Key_Return);
    EXPECT_EQ(clicks, std::vector<int>{10});
    EXPECT_TRUE(image->TypedKey().isEmpty());
}

TEST_F(HotImageKeyboard, AfterAKeyboardPlayTheMouseFindsItsOwnSpotAgain) {
    QTest::mouseMove(parent.windowHandle(), image->mapTo(&parent, QPoint(10, 10)));
    ASSERT_EQ(image->HotSpot(), Spot(0));
    image->ActivateSpot(Spot(3));
    EXPECT_EQ(clicks, std::vector<int>{13});
    EXPECT_EQ(image->HotSpot(), Spot(3));
    // The mouse has not moved; its next message over the same point finds spot 10 again.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), image->mapToGlobal(QPointF(10, 10)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(image, &move);
    EXPECT_EQ(image->HotSpot(), Spot(0));
    EXPECT_EQ(image->HighlightedSpot(), Spot(0));
    // Inactive spots are never played.
    image->ActivateSpot(Spot(2));
    EXPECT_EQ(clicks, std::vector<int>{13});
}

} // namespace
