// The application icon: the background is keyed out by the bottom-left pixel's colour, the
// picture is centred and kept whole, and smooth scaling leaves no light fringe at the edges.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdlib>

#include "IconArt.h"

namespace {

using vostrel::icons::KeyOutBackground;
using vostrel::icons::MakeIcon;
using vostrel::icons::MakeSvg;
using vostrel::icons::OpaqueBounds;

const QRgb kBackground = qRgb(252, 254, 252);
const int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// A wide picture like the button's: a solid disc of one colour on the near-white background.
QImage DiscPicture(QColor disc, int width = 34, int height = 32) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(kBackground);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(QRect((width - height) / 2 + 1, 1, height - 2, height - 2));
    return picture;
}

TEST(IconArt, KeysOutExactlyTheBottomLeftColour) {
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    picture.setPixel(0, 2, kBackground);         // bottom-left: the key
    picture.setPixel(3, 0, kBackground);         // the same colour elsewhere goes too
    picture.setPixel(1, 1, qRgb(252, 254, 253)); // one step off stays
    picture.setPixel(2, 1, qRgb(255, 255, 255)); // white (the ball) stays
    const QImage keyed = KeyOutBackground(picture.convertToFormat(QImage::Format_Indexed8));
    ASSERT_EQ(keyed.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(keyed.pixel(0, 2)), 0);
    EXPECT_EQ(qAlpha(keyed.pixel(3, 0)), 0);
    EXPECT_EQ(keyed.pixel(1, 1), qRgba(252, 254, 253, 255));
    EXPECT_EQ(keyed.pixel(2, 1), qRgba(255, 255, 255, 255));
    EXPECT_EQ(keyed.pixel(0, 0), qRgba(10, 20, 30, 255));
    EXPECT_EQ(OpaqueBounds(keyed), QRect(0, 0, 4, 3));
}

TEST(IconArt, KeyComesFromThePictureNotAFixedColour) {
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(qRgb(0, 128, 0));
    picture.setPixel(1, 1, kBackground);
    const QImage keyed = KeyOutBackground(picture);
    EXPECT_EQ(OpaqueBounds(keyed), QRect(1, 1, 1, 1));
}

TEST(IconArt, EverySizeIsSquareCentredAndTransparentOutside) {
    const QImage picture = DiscPicture(Qt::red);
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        const QImage icon = MakeIcon(picture, size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        ASSERT_TRUE(icon.hasAlphaChannel());
        for (QPoint corner :
             {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)}) {
            EXPECT_EQ(qAlpha(icon.pixel(corner)), 0);
        }
        EXPECT_EQ(icon.pixel(size / 2, size / 2), qRgba(255, 0, 0, 255));
        // The disc fills the square and is centred, to within one pixel of the picture (an odd
        // difference between width and height cannot be split evenly).
        const int slack = size / 30 + 1;
        const QRect bounds = OpaqueBounds(icon);
        EXPECT_LE(bounds.left(), slack);
        EXPECT_LE(bounds.top(), slack);
        EXPECT_GE(bounds.right(), size - 1 - slack);
        EXPECT_GE(bounds.bottom(), size - 1 - slack);
        EXPECT_LE(std::abs(bounds.left() - (size - 1 - bounds.right())), slack);
        EXPECT_LE(std::abs(bounds.top() - (size - 1 - bounds.bottom())), slack);
    }
}

TEST(IconArt, SmoothEdgesCarryNoBackgroundColour) {
    // Blending with the keyed-out near-white would show as a pale rim around a dark picture.
    const QImage picture = DiscPicture(QColor(0, 0, 0));
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        const QImage icon = MakeIcon(picture, size);
        int partial = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb p = icon.pixel(x, y);
                if (qAlpha(p) == 0) {
                    continue;
                }
                partial += qAlpha(p) < 255 ? 1 : 0;
                ASSERT_LE(std::max({qRed(p), qGreen(p), qBlue(p)}), 8)
                    << "pale pixel at " << x << "," << y << " alpha " << qAlpha(p);
            }
        }
        if (size != 32) { // 32 is the picture's own size: no blending at all
            EXPECT_GT(partial, 0) << "edges are not smoothed";
        }
    }
}

TEST(IconArt, TheButtonPictureMakesAWheelIcon) {
    const QImage picture(QStringLiteral(VOSTREL_ICON_PICTURE));
    ASSERT_EQ(picture.size(), QSize(34, 32));
    ASSERT_EQ(picture.pixel(0, 31), kBackground);
    const QImage icon = MakeIcon(picture, 48);
    ASSERT_EQ(icon.size(), QSize(48, 48));
    // A round wheel: transparent corners, an opaque middle, and no background colour left.
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(47, 47)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(24, 24)), 255);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const QRgb p = icon.pixel(x, y);
            ASSERT_FALSE(qAlpha(p) == 255 && (p | 0xff000000u) == kBackground) << x << "," << y;
        }
    }
}

TEST(IconArt, GeneratedThemeIconsMatchTheGenerator) {
    // What the build installs is what the generator makes of the kept picture now.
    const QImage picture(QStringLiteral(VOSTREL_ICON_PICTURE));
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        const QImage onDisk(QStringLiteral(VOSTREL_ICONS_DIR "/%1x%1/apps/vostrel.png").arg(size));
        ASSERT_FALSE(onDisk.isNull());
        EXPECT_EQ(onDisk.convertToFormat(QImage::Format_ARGB32), MakeIcon(picture, size));
    }
}

TEST(IconArt, SvgDrawsOnlyTheVisiblePixelsInRuns) {
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(kBackground);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(255, 0, 0));
    picture.setPixel(2, 0, qRgb(0, 0, 255));
    // Visible part is 3 x 1: centred on a 3 x 3 canvas, in its middle row.
    const QString svg = MakeSvg(picture);
    EXPECT_TRUE(svg.contains(QStringLiteral("viewBox=\"0 0 3 3\"")));
    EXPECT_TRUE(svg.contains(
        QStringLiteral("<rect x=\"0\" y=\"1\" width=\"2\" height=\"1\" fill=\"#ff0000\"/>")));
    EXPECT_TRUE(svg.contains(
        QStringLiteral("<rect x=\"2\" y=\"1\" width=\"1\" height=\"1\" fill=\"#0000ff\"/>")));
    EXPECT_EQ(svg.count(QStringLiteral("<rect")), 2);
}

TEST(IconArt, NothingVisibleGivesNoIcon) {
    QImage picture(5, 5, QImage::Format_RGB32);
    picture.fill(kBackground);
    EXPECT_TRUE(MakeIcon(picture, 16).isNull());
    EXPECT_TRUE(MakeIcon(QImage(), 16).isNull());
}

} // namespace
