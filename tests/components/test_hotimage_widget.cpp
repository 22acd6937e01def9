// SPDX-License-Identifier: MIT
// The hot-spot picture widget, driven with real mouse events on the offscreen platform.
#include "HotImage.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vostrel;

namespace {

// Records the areas it is asked to paint.
class RecordingImage : public THotImage {
  public:
    using THotImage::THotImage;
    // Union of the areas painted since a test last reset it, in the widget's own coordinates.
    QRegion painted;
    int paints = 0;

  protected:
    // Records first, then lets the base class draw, so pixel tests on this class still see the
    // real picture.
    void paintEvent(QPaintEvent* event) override {
        painted += event->region();
        ++paints;
        THotImage::paintEvent(event);
    }
};

// Alpha is 0xFF because pixel() on a Format_RGB32 image returns opaque values; without it the
// direct comparisons would fail.
constexpr QRgb kPicture = 0xFF208040;
// Every mask pixel tells where it came from.
QRgb MaskAt(int x, int y) {
    // In a 60 x 40 mask the largest values are 59 * 4 = 236 and 39 * 4 = 156, so nothing wraps and
    // each pixel has its own colour. Blue is 200 here and 0x40 in kPicture, so a mask pixel cannot
    // be mistaken for the picture.
    return qRgb(x * 4, y * 4, 200);
}

// Bit 0 of states stands for the normal image and bit 1 for the pressed one: 1 gives normal only,
// 3 gives both. p0 and p1 are the top-left corners of those images in the mask picture.
TSpotMaskItem Item(std::uint8_t states, QPoint p0, QPoint p1 = {}) {
    TSpotMaskItem item;
    item.States = states;
    item.Position = {{{p0.x(), p0.y()}, {p1.x(), p1.y()}}};
    return item;
}

// A 60 x 40 picture in a larger parent, with four spots:
//   0: rectangle (5, 5)-(25, 20), normal image only, at mask (30, 0)
//   1: rectangle (30, 5)-(55, 20), normal image at mask (0, 20), pressed image at (10, 20)
//   2: ellipse in (5, 22)-(45, 38), normal image at mask (5, 22)
//   3: rectangle (48, 24)-(58, 36), no mask item
class HotImageWidget : public ::testing::Test {
  protected:
    // The mask offsets of spots 0 and 1 differ from the spots' own places, so a highlight copied
    // from the wrong corner shows up as wrong colours. IDs equal list indexes here, which lets
    // clicks (indexes) and selected (IDs) be compared with the same numbers.
    void SetUp() override {
        parent.resize(120, 100);
        // The parent widget owns the image and deletes it, so the fixture keeps only a plain
        // pointer.
        image = new RecordingImage(&parent);
        image->move(10, 10);
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.fill(kPicture);
        image->SetPicture(picture);
        QImage mask(60, 40, QImage::Format_RGB32);
        for (int y = 0; y < mask.height(); ++y) {
            for (int x = 0; x < mask.width(); ++x) {
                mask.setPixel(x, y, MaskAt(x, y));
            }
        }
        image->SetMaskPicture(mask);
        THotSpots& spots = image->HotSpots();
        AddSpot(TSpot::kRectangle, 0, {5, 5, 25, 20})->SetMaskItem(Item(1, {30, 0}));
        AddSpot(TSpot::kRectangle, 1, {30, 5, 55, 20})->SetMaskItem(Item(3, {0, 20}, {10, 20}));
        AddSpot(TSpot::kEllipse, 2, {5, 22, 45, 38})->SetMaskItem(Item(1, {5, 22}));
        AddSpot(TSpot::kRectangle, 3, {48, 24, 58, 36});
        ASSERT_EQ(spots.Count(), 4);
        image->OnClick = [this](THotImage& img) { clicks.push_back(img.HotSpotIndex()); };
        image->OnSelectSpot = [this](THotImage&, TSpot* spot) {
            selected.push_back(spot == nullptr ? -1 : spot->ID);
        };
        parent.show();
        // Window() has a handle to return only once the parent has been shown, so no mouse event
        // may be sent before this point.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        // The platform drops a move to where the mouse already is; start from a fresh place.
        QTest::mouseMove(Window(), QPoint(115, 95));
        // Forgets whatever the setup itself reported, so each test sees only the selections it
        // causes.
        selected.clear();
    }

    // The coordinates of rectangles and ellipses are left, top, right, bottom, with right and
    // bottom outside the spot. The list takes ownership; the returned pointer is for further setup
    // and is good while the spot lives.
    TSpot* AddSpot(std::uint8_t shape, int id, std::vector<std::int32_t> coords) {
        auto spot = std::make_unique<TSpot>(shape);
        spot->ID = id;
        spot->SetCoords(std::move(coords));
        return image->HotSpots().Add(std::move(spot));
    }
    // Takes a list index, not an ID, so the same number can mean another spot after a removal.
    TSpot* Spot(int i) { return image->HotSpots().Items(i); }
    // The mouse goes through the window, as the platform delivers it: enter and leave, the
    // widget holding the mouse while a button is down, no double clicks between clicks.
    QWindow* Window() { return parent.windowHandle(); }
    // The image sits at (10, 10) in its parent, so picture point (5, 5) becomes window point (15,
    // 15).
    QPoint InWindow(QPoint p) { return image->mapTo(&parent, p); }
    void Move(QPoint p) { QTest::mouseMove(Window(), InWindow(p)); }
    void Press(QPoint p) { QTest::mousePress(Window(), Qt::LeftButton, {}, InWindow(p)); }
    void Release(QPoint p) { QTest::mouseRelease(Window(), Qt::LeftButton, {}, InWindow(p)); }
    void Click(QPoint p) { QTest::mouseClick(Window(), Qt::LeftButton, {}, InWindow(p)); }
    // A point of the window beside the picture.
    static constexpr QPoint kOutside{100, 80};
    void MoveOutside() { QTest::mouseMove(Window(), kOutside); }
    // Repaint requests are queued, so paint counts and areas mean something only after the event
    // loop has run. The second pass picks up work queued during the first.
    void Settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    QWidget parent;
    RecordingImage* image = nullptr;
    std::vector<int> clicks;
    std::vector<int> selected;
};

// Measures how much white each line leaves on a simulated screen instead of comparing exact
// pixels, so smoothing is allowed but uneven line widths are not.
TEST(HotImageScale, AtAFractionalScaleEveryLineOfThePictureKeepsOneWidth) {
    // One-pixel white lines, every third column, on black; drawn at each scale of the screen.
    QImage picture(30, 6, QImage::Format_RGB32);
    picture.fill(Qt::black);
    for (int x = 1; x < 30; x += 3) {
        for (int y = 0; y < 6; ++y) {
            picture.setPixel(x, y, 0xFFFFFFFF);
        }
    }
    THotImage image;
    image.SetPicture(picture);
    for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        // The size is rounded to whole pixels: at 1.25 the 30 x 6 picture is 37.5 x 7.5 and gets a
        // 38 x 8 image.
        QImage shown((QSizeF(picture.size()) * scale).toSize(), QImage::Format_RGB32);
        // Must be set before render(), so that the widget draws in its own units and the painter
        // scales them up to fill the image.
        shown.setDevicePixelRatio(scale);
        // Red has a grey value above zero, so a pixel the widget failed to cover would count as
        // extra ink.
        shown.fill(Qt::red);
        image.render(&shown);
        // The ink of each line, in screen pixels: the same for all of them.
        std::vector<double> ink;
        // Each window spans the line and one black column on either side. At 1.25 the line at x =
        // 1 gets screen pixels 0 to 3 and the line at x = 4 gets 4 to 7, so neighbours share no
        // pixel. The last line, at x = 28, is not measured.
        for (int x = 1; x < 28; x += 3) {
            const int from = static_cast<int>(std::floor((x - 1) * scale + 0.5));
            const int to = static_cast<int>(std::floor((x + 2) * scale + 0.5));
            double sum = 0;
            for (int dx = from; dx < to; ++dx) {
                // White adds 1 and black 0, so a half-covered pixel adds a fraction and the sum is
                // the line's width in screen pixels.
                sum += qGray(shown.pixel(dx, shown.height() / 2)) / 255.0;
            }
            ink.push_back(sum);
        }
        const auto [low, high] = std::minmax_element(ink.begin(), ink.end());
        // Lines snapped to whole pixels would be 1 wide in some places and 2 in others, a
        // difference of 1, and fail here.
        EXPECT_LT(*high - *low, 0.3) << "at " << scale;
        // Guards against lines that are even but wrong: at 1.5 the thinnest must hold between 1.15
        // and 1.85 pixels of ink.
        EXPECT_NEAR(*low, scale, 0.35) << "at " << scale;
    }
}

} // namespace

TEST_F(HotImageWidget, StartsAsDescribedAndSizesItselfToThePicture) {
    EXPECT_EQ(image->size(), QSize(60, 40));
    EXPECT_TRUE(image->HotAreasOnly());
    EXPECT_EQ(image->HotSpot(), nullptr);
    EXPECT_EQ(image->HotSpotIndex(), -1);
    EXPECT_EQ(image->HighlightedSpot(), nullptr);
    EXPECT_FALSE(image->HighlightVisible());
    EXPECT_FALSE(image->accessibleName().isEmpty());
    EXPECT_EQ(image->HotSpots().Image(), image);
}

TEST_F(HotImageWidget, ClicksPassOnlyOverASpot) {
    struct Case {
        QPoint at;
        int index; // -1: no click
    };
    // (24, 19) is the last pixel of spot 0 and (25, 10) the first beyond its right edge. (6, 23)
    // is inside the ellipse's box but outside its curve. Spot 3 has no mask item and still takes
    // clicks.
    const Case cases[] = {
        {{10, 10}, 0}, {{5, 5}, 0},   {{24, 19}, 0}, {{25, 10}, -1}, {{27, 10}, -1},
        {{40, 10}, 1}, {{25, 30}, 2}, {{6, 23}, -1}, {{50, 30}, 3},  {{59, 39}, -1},
    };
    for (const Case& c : cases) {
        clicks.clear();
        Click(c.at);
        if (c.index < 0) {
            EXPECT_TRUE(clicks.empty()) << c.at.x() << "," << c.at.y();
        } else {
            EXPECT_EQ(clicks, std::vector<int>{c.index}) << c.at.x() << "," << c.at.y();
        }
    }
}

TEST_F(HotImageWidget, WithoutHotAreasOnlyEveryClickPassesWithIndexMinusOneOutside) {
    image->SetHotAreasOnly(false);
    Click(QPoint(27, 10));
    Click(QPoint(40, 10));
    EXPECT_EQ(clicks, (std::vector<int>{-1, 1}));
}

TEST_F(HotImageWidget, HotSpotFollowsTheMouseWithCursorAndEvent) {
    Move(QPoint(10, 10));
    EXPECT_EQ(image->HotSpot(), Spot(0));
    EXPECT_EQ(image->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(image->HighlightedSpot(), Spot(0));
    EXPECT_TRUE(image->HighlightVisible());
    Move(QPoint(12, 12)); // same spot: no event
    Move(QPoint(27, 10));
    EXPECT_EQ(image->HotSpot(), nullptr);
    EXPECT_EQ(image->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(image->HighlightVisible());
    Move(QPoint(40, 10));
    // Leaving the picture removes the highlight; the hot spot waits for the next hit test.
    MoveOutside();
    EXPECT_FALSE(image->HighlightVisible());
    // Three entries for five moves: the step within spot 0 and the final leave with no button down
    // report nothing.
    EXPECT_EQ(selected, (std::vector<int>{0, -1, 1}));
}

TEST_F(HotImageWidget, PressOnOneSpotAndReleaseOnAnotherPlaysTheSecond) {
    Move(QPoint(10, 10));
    Press(QPoint(10, 10));
    EXPECT_TRUE(image->Pressed());
    EXPECT_EQ(image->HighlightedSpot(), Spot(0));
    EXPECT_EQ(image->HighlightState(), 0); // no pressed image: shown as normal
    Move(QPoint(40, 10));
    EXPECT_EQ(image->HotSpot(), Spot(1));
    // While the button is down, the hot spot follows the mouse but the highlight stays with the
    // pressed spot; the two must be tracked separately.
    EXPECT_EQ(image->HighlightedSpot(), Spot(0)); // the pressed spot stays highlighted
    EXPECT_TRUE(clicks.empty());
    Release(QPoint(40, 10));
    EXPECT_FALSE(image->Pressed());
    EXPECT_EQ(image->HighlightedSpot(), Spot(1));
    // The click belongs to the spot under the mouse at release, not to the one that was pressed.
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_EQ(selected, (std::vector<int>{0, 1}));
}

TEST_F(HotImageWidget, PressedSpotWithAPressedImageShowsItWhileTheMouseIsOnIt) {
    Move(QPoint(40, 10));
    Press(QPoint(40, 10));
    EXPECT_EQ(image->HighlightState(), 1);
    Move(QPoint(27, 10)); // off the spot: normal image
    EXPECT_EQ(image->HighlightedSpot(), Spot(1));
    EXPECT_EQ(image->HighlightState(), 0);
    Move(QPoint(45, 12)); // back on it: pressed again
    EXPECT_EQ(image->HighlightState(), 1);
    Release(QPoint(45, 12));
    EXPECT_EQ(clicks, std::vector<int>{1});
}

TEST_F(HotImageWidget, PressAndLeaveDropsThePressedSpotAndReleaseOutsideDoesNotClick) {
    Move(QPoint(10, 10));
    Press(QPoint(10, 10));
    MoveOutside();
    EXPECT_EQ(image->HotSpot(), nullptr);
    EXPECT_EQ(image->HighlightedSpot(), Spot(0));
    EXPECT_TRUE(image->HighlightVisible());
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, kOutside);
    EXPECT_FALSE(image->Pressed());
    EXPECT_FALSE(image->HighlightVisible());
    EXPECT_TRUE(clicks.empty());
    // With the button held, the widget still gets moves from outside, so leaving clears the hot
    // spot and reports -1. A leave without a button keeps the hot spot and reports nothing.
    EXPECT_EQ(selected, (std::vector<int>{0, -1}));
}

TEST_F(HotImageWidget, HighlightShowsTheMaskInsideTheSpotAndThePictureOutsideIt) {
    Settle();
    // Ellipse spot asked for state 1 shows its state-0 image.
    image->HighlightSpot(Spot(2), 1);
    EXPECT_EQ(image->HighlightState(), 0);
    ASSERT_TRUE(image->HighlightVisible());
    // The highlight's box is taken from the widget because an ellipse's pixel region may be
    // slightly smaller than its coordinates; the checks below allow for that.
    const QRect box(image->HighlightOrigin(), image->HighlightBitmap().size());
    EXPECT_TRUE(QRect(5, 22, 40, 16).contains(box));
    EXPECT_GE(box.width(), 38);
    Settle();
    const QImage shot = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Inside the ellipse: the mask point at (5, 22) lands on the box's top-left.
    const QPoint mask0(5, 22);
    for (QPoint p : {QPoint(25, 30), QPoint(10, 30), QPoint(40, 29), QPoint(25, 24)}) {
        // The mask offset counts from the box's corner, not the spot's coordinates: if the box
        // began at (6, 22), picture point (25, 30) would show mask point (24, 30).
        const QPoint m = mask0 + (p - box.topLeft());
        EXPECT_EQ(shot.pixel(p), MaskAt(m.x(), m.y())) << p.x() << "," << p.y();
    }
    // The box's corners lie outside the ellipse and show the ordinary picture.
    for (QPoint p : {box.topLeft(), box.bottomRight(), QPoint(box.left(), box.bottom())}) {
        EXPECT_EQ(shot.pixel(p), kPicture) << p.x() << "," << p.y();
    }
    EXPECT_EQ(shot.pixel(50, 10), kPicture); // elsewhere

    // A rectangle in state 1 shows its pressed image.
    image->HighlightSpot(Spot(1), 1);
    Settle();
    const QImage shot2 = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot2.pixel(30, 5), MaskAt(10, 20));
    // (54, 19) is the spot's last pixel, 24 right and 14 down from (30, 5), so it shows mask point
    // (10 + 24, 20 + 14).
    EXPECT_EQ(shot2.pixel(54, 19), MaskAt(34, 34));
    EXPECT_EQ(shot2.pixel(25, 30), kPicture); // the ellipse's highlight is gone
    EXPECT_EQ(shot2.pixel(55, 10), kPicture);
}

TEST_F(HotImageWidget, OnlyTheOldAndNewAreasAreRepainted) {
    image->HighlightSpot(Spot(0), 0);
    Settle();
    // Reset only after Settle(), or the painting of the first highlight would be counted too.
    image->painted = QRegion();
    image->paints = 0;
    image->HighlightSpot(Spot(1), 0);
    Settle();
    EXPECT_EQ(image->painted, QRegion(QRect(5, 5, 20, 15)) + QRegion(QRect(30, 5, 25, 15)));

    // The same spot and state again, and no highlight removed twice: nothing is repainted.
    image->HighlightSpot(Spot(1), 0);
    image->HighlightSpot(Spot(1), 1); // pressed image: this one does change
    Settle();
    image->paints = 0;
    image->HighlightSpot(Spot(1), 1);
    image->HighlightSpot(nullptr, 0);
    Settle();
    // The one paint comes from removing the highlight; asking again for the same spot and state
    // adds none.
    EXPECT_EQ(image->paints, 1);
    image->paints = 0;
    image->HighlightSpot(nullptr, 0);
    image->HighlightSpot(Spot(3), 0); // no mask item: becomes highlighted, shows nothing
    Settle();
    EXPECT_EQ(image->paints, 0);
    EXPECT_EQ(image->HighlightedSpot(), Spot(3));
    EXPECT_FALSE(image->HighlightVisible());
}

TEST_F(HotImageWidget, EmptyMaskPictureShowsNoHighlightButGatesClicks) {
    image->SetMaskPicture(QImage());
    Move(QPoint(10, 10));
    EXPECT_EQ(image->HotSpot(), Spot(0));
    EXPECT_EQ(image->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(image->HighlightVisible());
    Click(QPoint(10, 10));
    Click(QPoint(27, 10));
    // Hit testing does not depend on the mask: the spot still becomes hot and takes its click, and
    // the gap still gives none.
    EXPECT_EQ(clicks, std::vector<int>{0});
}

TEST_F(HotImageWidget, DisablingRemovesTheHighlightAtOnce) {
    image->HighlightSpot(Spot(0), 1);
    ASSERT_TRUE(image->HighlightVisible());
    image->setEnabled(false);
    EXPECT_FALSE(image->HighlightVisible());
    // Disabling forgets the highlighted spot as well as hiding its image.
    EXPECT_EQ(image->HighlightedSpot(), nullptr);
    const QImage shot = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(10, 10), kPicture);
}

TEST_F(HotImageWidget, RemovingTheHotSpotLetsGoOfIt) {
    Move(QPoint(10, 10));
    ASSERT_EQ(image->HotSpot(), Spot(0));
    TSpot* spot = Spot(0);
    // Holding the returned pointer keeps the spot alive, so the widget must let go because of the
    // removal itself, not the spot's destruction.
    std::unique_ptr<TSpot> removed = image->HotSpots().Remove(spot);
    EXPECT_EQ(image->HotSpot(), nullptr);
    EXPECT_EQ(image->HighlightedSpot(), nullptr);
    EXPECT_FALSE(image->HighlightVisible());
    // The removal is reported as a change to no spot, though the mouse has not moved.
    EXPECT_EQ(selected, (std::vector<int>{0, -1}));
    EXPECT_EQ(image->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(HotImageWidget, HintsComeFromTheHotSpot) {
    Spot(1)->HintText = "second";
    image->SetHint("picture");
    image->OnGetHintText = [](THotImage&, TSpot* spot, QString& text) {
        if (spot->ID == 2) {
            text = "from the handler";
        }
    };
    // Moves first, because the hint depends on the hot spot, then sends the tooltip event directly
    // instead of waiting for the hover delay.
    auto hintAt = [this](QPoint p) {
        Move(p);
        QHelpEvent help(QEvent::ToolTip, p, image->mapToGlobal(p));
        QApplication::sendEvent(image, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(hintAt({10, 10}), ""); // a spot without a hint shows none
    EXPECT_EQ(hintAt({40, 10}), "second");
    EXPECT_EQ(image->accessibleDescription(), "second");
    EXPECT_EQ(hintAt({25, 30}), "from the handler");
    // The picture's own hint appears only between spots; spot 0, which has no hint, does not fall
    // back to it.
    EXPECT_EQ(hintAt({27, 10}), "picture");
}

TEST_F(HotImageWidget, AssigningSpotsCopiesThem) {
    THotSpots other;
    other.Assign(image->HotSpots());
    THotImage second;
    second.SetHotSpots(other);
    ASSERT_EQ(second.HotSpots().Count(), 4);
    // SetHotSpots makes its own copies, so the two lists never share a spot; the written forms
    // below show that the contents are equal.
    EXPECT_NE(second.HotSpots().Items(0), other.Items(0));
    EXPECT_EQ(second.HotSpots().WriteSpots(), image->HotSpots().WriteSpots());
    EXPECT_EQ(second.HotSpots().WriteMaskItems(), image->HotSpots().WriteMaskItems());
}

TEST_F(HotImageWidget, DoubleClickRaisesOneClickAndOneDoubleClickOverASpot) {
    std::vector<int> doubles;
    image->OnDblClick = [&doubles](THotImage& img) { doubles.push_back(img.HotSpotIndex()); };
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, InWindow(QPoint(40, 10)));
    // The first press and release make the click; the second press raises the double click and its
    // release adds no further click.
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_EQ(doubles, std::vector<int>{1});
    EXPECT_FALSE(image->Pressed());
    clicks.clear();
    doubles.clear();
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, InWindow(QPoint(27, 10)));
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(doubles.empty());
}

TEST_F(HotImageWidget, WithoutDoubleClicksTheSecondPressIsAClickOfItsOwn) {
    std::vector<int> doubles;
    image->OnDblClick = [&doubles](THotImage& img) { doubles.push_back(img.HotSpotIndex()); };
    image->SetDoubleClicks(false);
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, InWindow(QPoint(40, 10)));
    EXPECT_EQ(clicks, (std::vector<int>{1, 1}));
    EXPECT_TRUE(doubles.empty());
    EXPECT_FALSE(image->Pressed());
    clicks.clear();
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, InWindow(QPoint(27, 10)));
    EXPECT_TRUE(clicks.empty()) << "between the spots";
}

TEST_F(HotImageWidget, PressedSpotKeepsTheMouseWhereAnEarlierSpotOverlapsIt) {
    THotSpots& spots = image->HotSpots();
    // The four spots of the fixture go, so from here index 0 has ID 10 and index 1 has ID 11. The
    // new ones overlap in columns 20 to 29.
    spots.Clear();
    AddSpot(TSpot::kRectangle, 10, {0, 0, 30, 40})->SetMaskItem(Item(3, {0, 0}));
    AddSpot(TSpot::kRectangle, 11, {20, 0, 60, 40})->SetMaskItem(Item(3, {0, 0}));
    Move(QPoint(40, 10));
    Press(QPoint(40, 10));
    Move(QPoint(25, 10)); // over both: the pressed one keeps it
    EXPECT_EQ(image->HotSpot(), spots.Items(1));
    EXPECT_EQ(image->HighlightState(), 1);
    Release(QPoint(25, 10));
    // The recorded value is the list index 1, not ID 11.
    EXPECT_EQ(clicks, std::vector<int>{1});
    // Without the button, the earlier spot wins.
    Move(QPoint(26, 10));
    EXPECT_EQ(image->HotSpot(), spots.Items(0));
}

TEST_F(HotImageWidget, WhileHeldOutsideTheWidgetNoSpotIsHotEvenOneReachingBeyondIt) {
    // A spot running past the widget's right edge.
    AddSpot(TSpot::kRectangle, 4, {58, 0, 90, 4});
    Move(QPoint(10, 10));
    Press(QPoint(10, 10));
    // (65, 2) lies inside the new spot but beyond the 60-pixel width of the widget, so the
    // widget's bounds must be checked before the spots.
    Move(QPoint(65, 2));
    EXPECT_EQ(image->HotSpot(), nullptr);
    EXPECT_EQ(image->HighlightedSpot(), Spot(0));
    Release(QPoint(65, 2));
    EXPECT_TRUE(clicks.empty());
}

namespace {

// Pictures for a finer screen are shown pixel for pixel where the screen has their scale, the
// highlight composed from their mask at the same place; elsewhere the picture is enlarged.
TEST(HotImageScaled, PicturesForTheScreensScaleAreShownPixelForPixel) {
    // A 6 x 4 picture; at 2 every pixel tells where it is, so any shift or doubling shows.
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(kPicture);
    QImage fine(12, 8, QImage::Format_RGB32);
    QImage fineMask(12, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            fine.setPixel(x, y, qRgb(10 * x, 20 * y, 50));
            fineMask.setPixel(x, y, qRgb(10 * x, 20 * y, 250));
        }
    }
    QImage mask(6, 4, QImage::Format_RGB32);
    mask.fill(Qt::white);
    THotImage image;
    image.SetPicture(picture);
    image.SetMaskPicture(mask);
    image.AddScaledPictures(2.0, fine, fineMask);
    EXPECT_EQ(image.ScaledPictureCount(), 1);
    auto spot = std::make_unique<TSpot>(TSpot::kRectangle);
    spot->ID = 1;
    spot->SetRect(2, 1, 4, 3); // picture pixels (2..3, 1..2)
    spot->SetMaskItem(Item(1, QPoint(2, 1)));
    TSpot* s = spot.get();
    image.HotSpots().Add(std::move(spot));
    image.HighlightSpot(s, 0);
    ASSERT_TRUE(image.HighlightVisible());

    const auto render = [&image](double scale) {
        QImage shown((QSizeF(image.size()) * scale).toSize(), QImage::Format_RGB32);
        shown.setDevicePixelRatio(scale);
        shown.fill(Qt::black);
        image.render(&shown);
        return shown;
    };
    const QImage at2 = render(2.0);
    EXPECT_EQ(image.PaintedScale(), 2.0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool highlighted = x >= 4 && x < 8 && y >= 2 && y < 6;
            EXPECT_EQ(at2.pixel(x, y), (highlighted ? fineMask : fine).pixel(x, y))
                << x << "," << y;
        }
    }
    // No pictures for 3: the small picture, enlarged.
    const QImage at3 = render(3.0);
    EXPECT_EQ(image.PaintedScale(), 1.0);
    EXPECT_EQ(at3.pixel(0, 0), kPicture);
    // A new picture drops the pictures drawn for the old one.
    image.SetPicture(picture);
    EXPECT_EQ(image.ScaledPictureCount(), 0);
    render(2.0);
    EXPECT_EQ(image.PaintedScale(), 1.0);
}

} // namespace
