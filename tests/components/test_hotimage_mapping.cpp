// SPDX-License-Identifier: MIT
// The picture's place in the hot-spot widget: stretched, proportional, centred and transparent
// pictures, with hit tests, painted highlights and repainted areas through the same mapping.
#include "HotImage.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Pictures whose every pixel differs from every other, and from the parent and Color, so that a
// pixel taken from the wrong place shows.
QRgb PictureAt(int x, int y) {
    return qRgb(10 + x * 11, 10 + y * 23, 40);
}
QRgb MaskAt(int x, int y) {
    return qRgb(230 - y * 17, 30 + x * 9, 200);
}
QImage Painted(QSize size, QRgb (*at)(int, int)) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            image.setPixel(x, y, at(x, y));
        }
    }
    return image;
}

// The picture pixels that a widget pixel may show, along one axis: where the picture is
// enlarged, the one it lies in whole (none for a pixel that straddles two); where it is made
// smaller, the one under the pixel's centre (both, at a centre on the line between two).
std::vector<int> SourcesAlong(int d, int offset, int wp, int wd) {
    if (wd >= wp) {
        // The pixel spans [d - offset, d - offset + 1) x wp / wd of the picture.
        const std::int64_t lo = std::int64_t{d - offset} * wp;
        const std::int64_t first = lo >= 0 ? lo / wd : -((-lo + wd - 1) / wd);
        if (lo + wp > (first + 1) * wd) {
            return {};
        }
        return {static_cast<int>(first)};
    }
    const double centre = (d - offset + 0.5) * wp / wd;
    const int a = static_cast<int>(std::floor(centre - 1.0 / 16));
    const int b = static_cast<int>(std::floor(centre + 1.0 / 16));
    return a == b ? std::vector<int>{a} : std::vector<int>{a, b};
}

std::vector<QPoint> SourcesOf(int dx, int dy, const TPictureMapping& m) {
    std::vector<QPoint> out;
    for (const int y : SourcesAlong(dy, m.Td, m.Hp, m.Hd)) {
        for (const int x : SourcesAlong(dx, m.Ld, m.Wp, m.Wd)) {
            out.emplace_back(x, y);
        }
    }
    return out;
}

std::optional<QPoint> WholePicturePixel(int dx, int dy, const TPictureMapping& m) {
    const std::vector<QPoint> sources = SourcesOf(dx, dy, m);
    return sources.size() == 1 ? std::optional<QPoint>(sources[0]) : std::nullopt;
}

TEST_F(HotImageMapping, ProportionalAndCenterRoundAsTheImageControlDoes) {
    struct Case {
        unsigned flags;
        QSize size;
        std::int32_t Wd, Hd, Ld, Td;
    };
    const Case cases[] = {
        // The height decides: 20 x 10 scaled by 20 / 10, never wider than the picture allows.
        {kStretch | kProportional, {41, 20}, 40, 20, 0, 0},
        {kStretch | kProportional, {41, 19}, 38, 19, 0, 0},
        // The width decides, the height taken down: 10 x 39 / 20 = 19.5.
        {kStretch | kProportional, {39, 30}, 39, 19, 0, 0},
        {kStretch | kProportional, {21, 11}, 21, 10, 0, 0},
        {kStretch | kProportional, {40, 20}, 40, 20, 0, 0},
        {kProportional, {19, 30}, 19, 9, 0, 0},
        {kStretch | kProportional | kCenter, {41, 20}, 40, 20, 0, 0},
        {kStretch | kProportional | kCenter, {39, 30}, 39, 19, 0, 5},
        // Overflows halve towards zero: an odd one leaves the picture at 0.
        {kCenter, {19, 9}, 20, 10, 0, 0},
        {kCenter, {17, 7}, 20, 10, -1, -1},
        {kCenter, {21, 11}, 20, 10, 0, 0},
        {kCenter, {23, 13}, 20, 10, 1, 1},
    };
    for (const Case& c : cases) {
        Configure(c.flags, c.size);
        const TPictureMapping m = image->GetPictureMapping();
        EXPECT_EQ((std::vector<std::int32_t>{m.Wd, m.Hd, m.Ld, m.Td}),
                  (std::vector<std::int32_t>{c.Wd, c.Hd, c.Ld, c.Td}))
            << Describe(c.flags, c.size);
    }
}

TEST_F(HotImageMapping, EveryPixelComesFromItsOwnPlaceOfThePictureAndTheMask) {
    image->SetPicture(Painted({20, 10}, PictureAt));
    image->SetMaskPicture(Painted({20, 10}, MaskAt));
    // Spot 0's image lies elsewhere in the mask than the spot in the picture.
    TSpot* spot = image->HotSpots().Items(0);
    TSpotMaskItem item = *spot->MaskItem();
    item.Position[0] = {11, 3};
    spot->SetMaskItem(item);
    const QRect box(5, 2, 5, 4);
    const std::pair<unsigned, QSize> mappings[] = {
        {kNone, {20, 10}},
        {kNone, {30, 20}},
        {kStretch, {40, 20}},
        {kStretch, {30, 15}},
        {kStretch, {47, 33}},
        {kStretch, {13, 7}},
        {kStretch | kProportional, {41, 20}},
        {kStretch | kProportional | kCenter, {50, 40}},
        {kCenter, {31, 17}},
        {kCenter, {19, 9}},
        {kCenter, {17, 7}},
        {kProportional, {10, 5}},
        {kProportional | kCenter, {13, 30}},
    };
    for (const bool highlighted : {false, true}) {
        for (const auto& [flags, size] : mappings) {
            Configure(flags, size);
            image->HighlightSpot(highlighted ? spot : nullptr, 0);
            ASSERT_EQ(image->HighlightVisible(), highlighted);
            const QImage shot = Shot();
            const TPictureMapping m = image->GetPictureMapping();
            int checked = 0;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    const auto at = Describe(flags, size) + (highlighted ? " lit" : "") +
                                    " pixel " + std::to_string(x) + "," + std::to_string(y);
                    const std::vector<QPoint> sources = SourcesOf(x, y, m);
                    if (sources.empty()) {
                        continue;
                    }
                    std::vector<QRgb> want;
                    for (const QPoint p : sources) {
                        if (p.x() < 0 || p.y() < 0 || p.x() >= 20 || p.y() >= 10) {
                            want.push_back(kParent);
                        } else if (highlighted && box.contains(p)) {
                            want.push_back(MaskAt(p.x() - 5 + 11, p.y() - 2 + 3));
                            if (sources.size() > 1) {
                                // A centre on the highlight's edge: either drawing may win.
                                want.push_back(PictureAt(p.x(), p.y()));
                            }
                        } else {
                            want.push_back(PictureAt(p.x(), p.y()));
                        }
                    }
                    checked += want[0] != kParent;
                    EXPECT_NE(std::find(want.begin(), want.end(), shot.pixel(x, y)), want.end())
                        << at << " shows " << std::hex << shot.pixel(x, y) << ", wanted "
                        << want[0];
                }
            }
            EXPECT_GT(checked, 0) << Describe(flags, size);
        }
    }
}

TEST_F(HotImageMapping, TransparentOverAnEllipseShowsThePictureInTheCornersAndColorWhereClear) {
    // The bottom-left colour of each picture also stands inside the highlight's box: in the
    // ellipse's corners (picture) and inside the ellipse (mask).
    QImage picture = Painted({20, 10}, PictureAt);
    const QRgb clearPicture = picture.pixel(0, 9);
    for (const QPoint p : {QPoint(4, 1), QPoint(13, 8), QPoint(1, 1)}) {
        picture.setPixel(p, clearPicture);
    }
    QImage mask = Painted({20, 10}, MaskAt);
    const QRgb clearMask = mask.pixel(0, 9);
    for (const QPoint p : {QPoint(9, 5), QPoint(8, 4)}) {
        mask.setPixel(p, clearMask);
    }
    image->SetPicture(picture);
    image->SetMaskPicture(mask);
    auto ellipse = std::make_unique<TSpot>(TSpot::kEllipse);
    ellipse->SetRect(4, 1, 14, 9);
    TSpotMaskItem item;
    item.States = 1;
    item.Position[0] = {4, 1};
    ellipse->SetMaskItem(item);
    TSpot* spot = image->HotSpots().Add(std::move(ellipse));
    image->SetColor(QColor::fromRgb(kColor));
    image->SetTransparent(true);
    const QRect box(4, 1, 10, 8);
    const QRegion shape(box, QRegion::Ellipse);
    for (const auto& [flags, size] : {std::pair{kNone, QSize(20, 10)}, {kStretch, {40, 20}}}) {
        Configure(flags, size);
        image->HighlightSpot(spot, 0);
        ASSERT_TRUE(image->HighlightVisible());
        const QImage shot = Shot();
        const TPictureMapping m = image->GetPictureMapping();
        int corners = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const std::optional<QPoint> p = WholePicturePixel(x, y, m);
                if (!p || p->x() >= 20 || p->y() >= 10) {
                    continue;
                }
                QRgb want;
                if (shape.contains(*p)) {
                    want = mask.pixel(*p) == clearMask ? kColor : mask.pixel(*p);
                } else if (box.contains(*p)) {
                    ++corners;
                    want = picture.pixel(*p) == clearPicture ? kColor : picture.pixel(*p);
                } else {
                    want = picture.pixel(*p) == clearPicture ? kParent : picture.pixel(*p);
                }
                EXPECT_EQ(shot.pixel(x, y), want)
                    << Describe(flags, size) << " pixel " << x << "," << y;
            }
        }
        EXPECT_GT(corners, 0);
        image->HighlightSpot(nullptr, 0);
    }
}

TEST_F(HotImageMapping, PicturesSetWhileTransparentIsOnAreDrawnTransparent) {
    image->SetColor(QColor::fromRgb(kColor));
    image->SetTransparent(true);
    // New pictures whose bottom-left colours stand elsewhere too.
    QImage picture = Painted({20, 10}, PictureAt);
    picture.setPixel(15, 7, picture.pixel(0, 9));
    image->SetPicture(picture);
    QImage mask = Painted({20, 10}, MaskAt);
    mask.setPixel(7, 3, mask.pixel(0, 9));
    image->SetMaskPicture(mask);
    Configure(kNone, {20, 10});
    image->HighlightSpot(image->HotSpots().Items(0), 0);
    const QImage shot = Shot();
    EXPECT_EQ(shot.pixel(0, 9), kParent);
    EXPECT_EQ(shot.pixel(15, 7), kParent);
    EXPECT_EQ(shot.pixel(14, 7), PictureAt(14, 7));
    EXPECT_EQ(shot.pixel(7, 3), kColor); // the mask's clear colour in the highlight
    EXPECT_EQ(shot.pixel(6, 3), MaskAt(6, 3));
    // And back: every pixel drawn.
    image->SetTransparent(false);
    const QImage opaque = Shot();
    EXPECT_EQ(opaque.pixel(0, 9), PictureAt(0, 9));
    EXPECT_EQ(opaque.pixel(7, 3), MaskAt(0, 9));
}

} // namespace
