// SPDX-License-Identifier: MIT
// The application icon: each size is drawn afresh from a vector picture, centred on a
// transparent square, antialiased without a pale rim, sharp at the large sizes, and the theme's
// files are what the generator draws from the kept pictures.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>

#include <cmath>
#include <cstdlib>

#include "IconArt.h"

namespace {

using vostrel::icons::OpaqueBounds;
using vostrel::icons::RenderIcon;

const int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
const int kSmallestLargeSize = 48; // sizes below are drawn from the simpler picture

// A wide picture: a solid disc of one colour in a 40 x 32 box.
QByteArray DiscSvg(const char* colour) {
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"32\" "
                      "viewBox=\"0 0 40 32\"><circle cx=\"20\" cy=\"16\" r=\"16\" fill=\"") +
           colour + "\"/></svg>";
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray PictureFor(int size) {
    return ReadFile(size < kSmallestLargeSize ? QStringLiteral(VOSTREL_ICON_SMALL_PICTURE)
                                              : QStringLiteral(VOSTREL_ICON_PICTURE));
}

enum class Pocket { Red, Black, Green, Other };

Pocket Classify(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (qAlpha(p) != 255) {
        return Pocket::Other;
    }
    if (r > 150 && g < 80 && b < 80) {
        return Pocket::Red;
    }
    if (r < 60 && g < 60 && b < 60) {
        return Pocket::Black;
    }
    if (g > 120 && r < 80 && b < 100) {
        return Pocket::Green;
    }
    return Pocket::Other;
}

TEST(IconArt, EverySizeIsSquareCentredAndTransparentOutside) {
    const QByteArray svg = DiscSvg("#ff0000");
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        const QImage icon = RenderIcon(svg, size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        ASSERT_EQ(icon.format(), QImage::Format_ARGB32);
        for (QPoint corner :
             {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)}) {
            EXPECT_EQ(qAlpha(icon.pixel(corner)), 0);
        }
        EXPECT_EQ(icon.pixel(size / 2, size / 2), qRgba(255, 0, 0, 255));
        // The wide box is fitted by its width, so the disc (as tall as the box) spans 32/40 of
        // the square and sits in its middle.
        const double diameter = size * 32.0 / 40.0;
        const QRect bounds = OpaqueBounds(icon);
        EXPECT_NEAR(bounds.width(), diameter, 2.0); // a faint pixel each side
        EXPECT_NEAR(bounds.height(), diameter, 2.0);
        EXPECT_LE(std::abs(bounds.left() - (size - 1 - bounds.right())), 1);
        EXPECT_LE(std::abs(bounds.top() - (size - 1 - bounds.bottom())), 1);
    }
}

TEST(IconArt, SmoothEdgesCarryNoPaleRim) {
    // Blending with anything but transparency would show as a pale rim around a dark picture.
    const QByteArray svg = DiscSvg("#000000");
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        const QImage icon = RenderIcon(svg, size);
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
        EXPECT_GT(partial, 0) << "edges are not antialiased";
    }
}

TEST(IconArt, WheelIconsAreRoundWithTheZeroOnTop) {
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        const QImage icon = RenderIcon(PictureFor(size), size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(size - 1, size - 1)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
        // The green pocket straight above the middle, in the ring of pockets: 80 to 104 of 128
        // units from the middle in the detailed picture, 58 to 112 in the simpler one.
        const double pocketRadius = (size < kSmallestLargeSize ? 85.0 : 92.0) / 256.0 * size;
        const int y = static_cast<int>(std::floor(size / 2.0 - pocketRadius));
        const int x = size / 2 - (size % 2 == 0 ? 1 : 0);
        EXPECT_EQ(Classify(icon.pixel(x, y)), Pocket::Green)
            << QColor(icon.pixel(x, y)).name().toStdString();
    }
}

TEST(IconArt, LargeIconsAreSharpAndShowEveryPocket) {
    const QByteArray svg = ReadFile(QStringLiteral(VOSTREL_ICON_PICTURE));
    for (int size : {128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon = RenderIcon(svg, size);
        // The outer edge goes from clear to opaque within two pixels, as a drawing does and a
        // small picture blown up does not.
        const int row = size / 2;
        int x = 0;
        while (x < size && qAlpha(icon.pixel(x, row)) == 0) {
            ++x;
        }
        int ramp = 0;
        while (x < size && qAlpha(icon.pixel(x, row)) < 255) {
            ++ramp;
            ++x;
        }
        EXPECT_LE(ramp, 2);
        // All 37 pockets: once round the ring the colour changes between red, black and green
        // 37 times (the gold frets between them are skipped).
        const double radius = 100.0 / 256.0 * size; // outside the ball
        Pocket last = Pocket::Other;
        Pocket first = Pocket::Other;
        int changes = 0;
        const int steps = 3600;
        for (int i = 0; i < steps; ++i) {
            const double a = 2 * M_PI * i / steps;
            const int px = static_cast<int>(size / 2.0 + radius * std::sin(a));
            const int py = static_cast<int>(size / 2.0 - radius * std::cos(a));
            const Pocket p = Classify(icon.pixel(px, py));
            if (p == Pocket::Other) {
                continue;
            }
            if (first == Pocket::Other) {
                first = p;
            } else if (p != last) {
                ++changes;
            }
            last = p;
        }
        changes += (last != first) ? 1 : 0;
        EXPECT_EQ(changes, 37);
    }
}

TEST(IconArt, GeneratedThemeIconsMatchTheGenerator) {
    // What the build installs is what the generator draws from the kept pictures now.
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        const QImage onDisk(QStringLiteral(VOSTREL_ICONS_DIR "/%1x%1/apps/vostrel.png").arg(size));
        ASSERT_FALSE(onDisk.isNull());
        EXPECT_EQ(onDisk.convertToFormat(QImage::Format_ARGB32),
                  RenderIcon(PictureFor(size), size));
    }
    const QByteArray scalable =
        ReadFile(QStringLiteral(VOSTREL_ICONS_DIR "/scalable/apps/vostrel.svg"));
    EXPECT_FALSE(scalable.isEmpty());
    EXPECT_EQ(scalable, ReadFile(QStringLiteral(VOSTREL_ICON_PICTURE)));
}

TEST(IconArt, NoIconFromABadPictureOrSize) {
    EXPECT_TRUE(RenderIcon(QByteArray("not a picture"), 16).isNull());
    EXPECT_TRUE(RenderIcon(QByteArray(), 16).isNull());
    // A valid picture with nothing visible in it.
    EXPECT_TRUE(RenderIcon(QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" "
                                      "height=\"8\" viewBox=\"0 0 8 8\"/>"),
                           16)
                    .isNull());
    EXPECT_TRUE(RenderIcon(DiscSvg("#ff0000"), 0).isNull());
    EXPECT_TRUE(RenderIcon(DiscSvg("#ff0000"), -4).isNull());
    QImage clear(4, 4, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_TRUE(OpaqueBounds(clear).isEmpty());
}

} // namespace
