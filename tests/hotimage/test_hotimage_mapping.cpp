// SPDX-License-Identifier: MIT
// The picture's place in the hot-spot widget: stretched, proportional, centred and transparent
// pictures, with hit tests, painted highlights and repainted areas through the same mapping.
#include "HotImage.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace vostrel;

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(MulDiv, RoundsHalvesAwayFromZeroWithAWideProduct) {
    struct Case {
        std::int32_t a, b, c;
        std::optional<std::int32_t> result;
    };
    const Case cases[] = {
        {7, 1, 2, 4},       {-7, 1, 2, -4},
        {5, 1, 2, 3},       {-5, 1, 2, -3},
        {1, 1, 3, 0},       {2, 1, 3, 1},
        {-2, 1, 3, -1},     {-3, 2, -4, 2},
        {3, -2, 4, -2},     {9, 20, 40, 5},
        {8, 20, 40, 4},     {19, 20, 40, 10},
        {kMax, 2, 2, kMax}, {kMax, kMax, kMax, kMax},
        {kMin, 1, 1, kMin}, {kMin, -1, 1, {}},
        {kMax, 2, 1, {}},   {1, 1, 0, {}},
        {0, 5, 0, {}},      {kMin, kMin, kMin, kMin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << " * " << c.b << " / " << c.c;
    }
}

enum Flags : unsigned { kNone = 0, kStretch = 1, kProportional = 2, kCenter = 4 };

std::string Describe(unsigned flags, QSize size) {
    std::string s;
    s += flags & kStretch ? "Stretch " : "";
    s += flags & kProportional ? "Proportional " : "";
    s += flags & kCenter ? "Center " : "";
    return s + std::to_string(size.width()) + "x" + std::to_string(size.height());
}

constexpr QRgb kFelt = 0xFF208040;   // the picture
constexpr QRgb kMask = 0xFFC0C0C0;   // the mask
constexpr QRgb kParent = 0xFFFF00FF; // the parent's background
constexpr QRgb kColor = 0xFFFFFF00;  // the widget's Color

// A 20 x 10 picture in a widget of any size, with one rectangle spot (5, 2)-(10, 6) whose
// highlight comes from the mask at (5, 2), and a second spot (12, 2)-(16, 6) at mask (12, 2).
class HotImageMapping : public ::testing::Test {
  protected:
    void SetUp() override {
        parent.resize(160, 120);
        QPalette pal = parent.palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(kParent));
        parent.setPalette(pal);
        parent.setAutoFillBackground(true);
        image = new Recording(&parent);
        image->move(20, 20);
        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(kFelt);
        image->SetPicture(picture);
        QImage mask(20, 10, QImage::Format_RGB32);
        mask.fill(kMask);
        image->SetMaskPicture(mask);
        for (const auto& [id, rect] : {std::pair{0, QRect(5, 2, 5, 4)}, {1, QRect(12, 2, 4, 4)}}) {
            auto spot = std::make_unique<TSpot>(TSpot::kRectangle);
            spot->ID = id;
            spot->SetRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
            TSpotMaskItem item;
            item.States = 1;
            item.Position[0] = {rect.left(), rect.top()};
            spot->SetMaskItem(item);
            image->HotSpots().Add(std::move(spot));
        }
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }

    void Configure(unsigned flags, QSize size) {
        image->SetAutoSize(false);
        image->resize(size);
        image->SetStretch(flags & kStretch);
        image->SetProportional(flags & kProportional);
        image->SetCenter(flags & kCenter);
        QApplication::processEvents();
    }

    // The spot the widget finds under a widget point, through a real mouse move.
    int HotAt(QPoint p) {
        QTest::mouseMove(parent.windowHandle(), QPoint(150, 110));
        QTest::mouseMove(parent.windowHandle(), image->mapTo(&parent, p));
        return image->HotSpotIndex();
    }

    QImage Shot() {
        return parent.grab(image->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    class Recording : public THotImage {
      public:
        using THotImage::THotImage;
        QRegion painted;

      protected:
        void paintEvent(QPaintEvent* event) override {
            painted += event->region();
            THotImage::paintEvent(event);
        }
    };

    QWidget parent;
    Recording* image = nullptr;
};

TEST_F(HotImageMapping, MappingFollowsStretchProportionalAndCenter) {
    struct Case {
        unsigned flags;
        QSize size;
        std::int32_t Wd, Hd, Ld, Td;
    };
    const Case cases[] = {
        {kNone, {50, 40}, 20, 10, 0, 0},
        {kStretch, {50, 40}, 50, 40, 0, 0},
        {kStretch | kProportional, {50, 40}, 50, 25, 0, 0},
        {kStretch | kProportional, {30, 60}, 30, 15, 0, 0},
        {kStretch | kProportional, {50, 20}, 40, 20, 0, 0},
        {kProportional, {50, 40}, 20, 10, 0, 0}, // smaller than the widget: left as it is
        {kProportional, {10, 40}, 10, 5, 0, 0},  // larger: shrunk to fit
        {kCenter, {50, 40}, 20, 10, 15, 15},
        {kCenter, {10, 6}, 20, 10, -5, -2}, // larger than the widget, unscaled
        {kStretch | kProportional | kCenter, {50, 40}, 50, 25, 0, 7},
        {kProportional | kCenter, {11, 40}, 11, 5, 0, 17},
    };
    for (const Case& c : cases) {
        Configure(c.flags, c.size);
        const TPictureMapping m = image->GetPictureMapping();
        const std::vector<std::int32_t> got{m.Wp, m.Hp, m.Wx, m.Wy, m.Wd, m.Hd, m.Ld, m.Td};
        EXPECT_EQ(got, (std::vector<std::int32_t>{20, 10, 0, 0, c.Wd, c.Hd, c.Ld, c.Td}))
            << Describe(c.flags, c.size);
    }
}

TEST_F(HotImageMapping, HitTestsAtTheEdgesOfASpotUnderEveryMapping) {
    // Spot 0 covers picture x 5..9 and y 2..5. A widget point lies over the picture point
    // MulDiv(X - Ld, Wp, Wd), MulDiv(Y - Td, Hp, Hd).
    struct Case {
        unsigned flags;
        QSize size;
        QPoint at;
        int spot;
    };
    const Case cases[] = {
        {kNone, {20, 10}, {5, 2}, 0},
        {kNone, {20, 10}, {4, 2}, -1},
        {kNone, {20, 10}, {9, 5}, 0},
        {kNone, {20, 10}, {10, 5}, -1},
        // Twice the size: x 9 is 4.5, taken to 5; x 19 is 9.5, taken to 10.
        {kStretch, {40, 20}, {9, 3}, 0},
        {kStretch, {40, 20}, {8, 3}, -1},
        {kStretch, {40, 20}, {18, 10}, 0},
        {kStretch, {40, 20}, {19, 10}, -1},
        {kStretch, {40, 20}, {18, 11}, -1},
        {kStretch, {40, 20}, {9, 2}, -1},
        // Three halves: x 7 is 4.67 -> 5, x 6 is 4 -> outside; x 14 is 9.33 -> 9.
        {kStretch, {30, 15}, {7, 3}, 0},
        {kStretch, {30, 15}, {6, 3}, -1},
        {kStretch, {30, 15}, {14, 8}, 0},
        {kStretch, {30, 15}, {15, 8}, -1},
        {kCenter, {40, 20}, {15, 7}, 0},
        {kCenter, {40, 20}, {14, 7}, -1},
        {kCenter, {40, 20}, {19, 10}, 0},
        {kCenter, {40, 20}, {20, 10}, -1},
        {kCenter, {40, 20}, {19, 11}, -1},
        // 40 x 20 in 40 x 40, centred: Td = 10.
        {kStretch | kProportional | kCenter, {40, 40}, {9, 13}, 0},
        {kStretch | kProportional | kCenter, {40, 40}, {9, 12}, -1},
        {kStretch | kProportional | kCenter, {40, 40}, {18, 20}, 0},
        {kStretch | kProportional | kCenter, {40, 40}, {18, 21}, -1},
        // Half the size: x 3 is 6, x 2 is 4, x 5 is 10.
        {kProportional, {10, 5}, {3, 1}, 0},
        {kProportional, {10, 5}, {2, 1}, -1},
        {kProportional, {10, 5}, {4, 2}, 0},
        {kProportional, {10, 5}, {5, 2}, -1},
        {kProportional, {10, 5}, {4, 3}, -1},
        {kStretch, {40, 20}, {25, 5}, 1},
    };
    for (const Case& c : cases) {
        Configure(c.flags, c.size);
        EXPECT_EQ(HotAt(c.at), c.spot)
            << Describe(c.flags, c.size) << " at " << c.at.x() << "," << c.at.y();
    }
}

// Exactly where the picture point (px, py) of a pixel's every part lies: 1 inside the box, -1
// outside it, 0 for a pixel on its edge (parts inside and outside).
int PixelAgainstBox(int dx, int dy, const TPictureMapping& m, const QRect& box) {
    // The pixel spans [dx, dx + 1) in the widget, [(dx - Ld) Wp / Wd, (dx + 1 - Ld) Wp / Wd) in
    // the picture; compare scaled by Wd (and Hd), all integers.
    const std::int64_t x0 = std::int64_t{dx - m.Ld} * m.Wp, x1 = x0 + m.Wp;
    const std::int64_t y0 = std::int64_t{dy - m.Td} * m.Hp, y1 = y0 + m.Hp;
    const std::int64_t l = std::int64_t{box.left()} * m.Wd,
                       r = std::int64_t{box.right() + 1} * m.Wd;
    const std::int64_t t = std::int64_t{box.top()} * m.Hd,
                       b = std::int64_t{box.bottom() + 1} * m.Hd;
    if (x0 >= l && x1 <= r && y0 >= t && y1 <= b) {
        return 1;
    }
    if (x1 <= l || x0 >= r || y1 <= t || y0 >= b) {
        return -1;
    }
    return 0;
}

TEST_F(HotImageMapping, HighlightIsPaintedWhereItsPartOfThePictureIsDrawn) {
    const std::pair<unsigned, QSize> mappings[] = {
        {kNone, {30, 20}},
        {kStretch, {40, 20}},
        {kStretch, {30, 15}},
        {kStretch, {47, 33}},
        {kStretch | kProportional | kCenter, {50, 40}},
        {kCenter, {31, 17}},
        {kProportional, {10, 5}},
        {kProportional | kCenter, {13, 30}},
    };
    const QRect box(5, 2, 5, 4);
    for (const auto& [flags, size] : mappings) {
        Configure(flags, size);
        image->HighlightSpot(image->HotSpots().Items(0), 0);
        ASSERT_TRUE(image->HighlightVisible());
        const QImage shot = Shot();
        const TPictureMapping m = image->GetPictureMapping();
        const QRect drawn(m.Ld, m.Td, m.Wd, m.Hd);
        int inside = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb got = shot.pixel(x, y);
                const auto at =
                    Describe(flags, size) + " pixel " + std::to_string(x) + "," + std::to_string(y);
                // Pixels on the edge of the drawn picture may show either side.
                const bool inDrawn = drawn.adjusted(1, 1, -1, -1).contains(x, y);
                if (!drawn.adjusted(-1, -1, 1, 1).contains(x, y)) {
                    EXPECT_EQ(got, kParent) << at;
                    continue;
                }
                const int where = PixelAgainstBox(x, y, m, box);
                if (where > 0) {
                    ++inside;
                    EXPECT_EQ(got, kMask) << at;
                } else if (where < 0 && inDrawn) {
                    EXPECT_EQ(got, kFelt) << at;
                } else if (inDrawn) {
                    EXPECT_TRUE(got == kFelt || got == kMask) << at;
                }
            }
        }
        EXPECT_GT(inside, 0) << Describe(flags, size);
        image->HighlightSpot(nullptr, 0);
    }
}

TEST_F(HotImageMapping, TheOldAndNewHighlightAreasAreRepaintedThroughTheMapping) {
    // Spot 0 is picture x 5..10, y 2..6; spot 1 is x 12..16, y 2..6. Each area is repainted as
    // every widget pixel it touches, and nothing else is.
    struct Case {
        unsigned flags;
        QSize size;
        QRect spot0, spot1;
    };
    const Case cases[] = {
        {kNone, {20, 10}, {5, 2, 5, 4}, {12, 2, 4, 4}},
        // Three halves wide, twice as high: x 7.5..15 and 18..24, y 4..12.
        {kStretch, {30, 20}, {7, 4, 8, 8}, {18, 4, 6, 8}},
        {kCenter, {40, 20}, {15, 7, 5, 4}, {22, 7, 4, 4}},
        // Half the size: x 2.5..5 and 6..8, y 1..3.
        {kProportional, {10, 5}, {2, 1, 3, 2}, {6, 1, 2, 2}},
        // 40 x 20 in 40 x 40, 10 down: x 10..20 and 24..32, y 14..22.
        {kStretch | kProportional | kCenter, {40, 40}, {10, 14, 10, 8}, {24, 14, 8, 8}},
    };
    for (const Case& c : cases) {
        const std::string at = Describe(c.flags, c.size);
        Configure(c.flags, c.size);
        image->HighlightSpot(image->HotSpots().Items(0), 0);
        image->painted = QRegion();
        QApplication::processEvents();
        EXPECT_EQ(image->painted, QRegion(c.spot0)) << at;
        image->painted = QRegion();
        image->HighlightSpot(image->HotSpots().Items(1), 0);
        QApplication::processEvents();
        EXPECT_EQ(image->painted, QRegion(c.spot0) + QRegion(c.spot1)) << at;
        image->painted = QRegion();
        image->HighlightSpot(nullptr, 0);
        QApplication::processEvents();
        EXPECT_EQ(image->painted, QRegion(c.spot1)) << at;
    }
}

TEST_F(HotImageMapping, TransparentLeavesOutTheBottomLeftColourAndFillsTheHighlightWithColor) {
    // The picture: felt with a white square at (2, 2)-(4, 4); its bottom-left pixel is felt.
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(kFelt);
    for (int y = 2; y < 4; ++y) {
        for (int x = 2; x < 4; ++x) {
            picture.setPixel(x, y, 0xFFFFFFFF);
        }
    }
    image->SetPicture(picture);
    // The mask: grey with its bottom-left colour (black) in the spot's left column.
    QImage mask(20, 10, QImage::Format_RGB32);
    mask.fill(kMask);
    for (int y = 0; y < 10; ++y) {
        mask.setPixel(5, y, 0xFF000000);
    }
    mask.setPixel(0, 9, 0xFF000000);
    image->SetMaskPicture(mask);
    image->SetColor(QColor::fromRgb(kColor));
    image->SetTransparent(true);
    Configure(kStretch, {40, 20}); // twice the size
    image->HighlightSpot(image->HotSpots().Items(0), 0);
    QImage shot = Shot();
    EXPECT_EQ(shot.pixel(1, 1), kParent);     // felt is left out
    EXPECT_EQ(shot.pixel(5, 5), 0xFFFFFFFFu); // the square stays
    EXPECT_EQ(shot.pixel(10, 5), kColor);     // mask column 5 is clear: Color shows
    EXPECT_EQ(shot.pixel(11, 6), kColor);
    EXPECT_EQ(shot.pixel(12, 5), kMask);
    EXPECT_EQ(shot.pixel(19, 11), kMask);
    image->SetTransparent(false);
    shot = Shot();
    EXPECT_EQ(shot.pixel(1, 1), kFelt);
    EXPECT_EQ(shot.pixel(10, 5), 0xFF000000u);
    EXPECT_EQ(shot.pixel(12, 5), kMask);
}

} // namespace
