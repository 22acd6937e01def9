// SPDX-License-Identifier: MIT
#include "TableArt.h"

#include "TableSpots.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace vostrel::tablegen {

namespace {

// What each pixel of the table shows; the table and the mask colour the same layout differently,
// so the two pictures match pixel for pixel.
enum Part : std::uint8_t { kFelt = 0, kLine, kRedOval, kBlackOval, kDigit, kCount };

constexpr std::array<int, 18> kRedNumbers = {1,  3,  5,  7,  9,  12, 14, 16, 18,
                                             19, 21, 23, 25, 27, 30, 32, 34, 36};

// Zero is not in the list, so IsRed(0) is false just as it is for a black number. Callers have to
// single out zero before they ask.
bool IsRed(int number) {
    return std::find(kRedNumbers.begin(), kRedNumbers.end(), number) != kRedNumbers.end();
}

// The part number travels in the blue channel with red and green at 0, and PartAt reads it back
// from the finished drawing. These colours never reach an output picture.
QColor PartColor(Part part) {
    return QColor(0, 0, part);
}

// Table palette entries.
enum TableIndex : std::uint8_t { kTBlack = 0, kTWhite, kTFelt, kTLine, kTRed };

// The width is even, so an oval has no middle column: DrawParts puts 23 columns left of the centre
// column and 24 right of it. For centre 36 that is columns 13 to 60. The odd height leaves 9 rows
// on either side of the centre row.
constexpr int kOvalWidth = 48;
constexpr int kOvalHeight = 19;
constexpr int kDigitPixelSize = 16;
constexpr int kZeroPixelSize = 20;
// Centre columns of the ovals, one per column of the layout, so the ovals line up even where a
// field is a pixel wider than its neighbours.
constexpr std::array<int, 3> kOvalCentreX = {36, 96, 156};

void FillPixels(QPainter& p, int x0, int y0, int x1, int y1) {
    // Inclusive pixel ranges.
    p.fillRect(QRect(QPoint(x0, y0), QPoint(x1, y1)), PartColor(kLine));
}

void DrawLines(QPainter& p) {
    // Outer sides run from the zero field's roof to the bottom line.
    FillPixels(p, 6, 23, 7, 361);
    FillPixels(p, 186, 23, 186, 361);
    // The inner verticals start at row 40, the line under the zero field, so that field stays
    // undivided across all three columns.
    FillPixels(p, 66, 40, 67, 361);
    // Between the second and third columns the fields of 17 and 29 reach one pixel further
    // right, so the line steps aside there to stay off every field.
    FillPixels(p, 126, 40, 126, 174);
    FillPixels(p, 127, 175, 127, 199);
    FillPixels(p, 126, 200, 126, 282);
    FillPixels(p, 127, 283, 127, 307);
    FillPixels(p, 126, 308, 126, 361);

    // First and last pixel row of each horizontal line, both inclusive: {40, 41} is two pixels
    // thick, {94, 94} is one.
    constexpr std::array<std::array<int, 2>, 13> rows = {{{40, 41},
                                                          {67, 68},
                                                          {94, 94},
                                                          {120, 121},
                                                          {147, 148},
                                                          {174, 174},
                                                          {200, 201},
                                                          {228, 228},
                                                          {254, 254},
                                                          {281, 282},
                                                          {308, 308},
                                                          {334, 334},
                                                          {360, 361}}};
    for (const auto& r : rows)
        FillPixels(p, 6, r[0], 186, r[1]);

    // The roof of the zero field, two pixels thick, just above the field's edge.
    QPen pen(PartColor(kLine));
    // Width 1 is measured in layout units, so the roof thickens with the painter's scale like the
    // filled lines. Width 0 would be a cosmetic pen that stays one output pixel thin.
    pen.setWidth(1);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    const QPolygon roof({QPoint(6, 23), QPoint(97, 7), QPoint(186, 23)});
    p.drawPolyline(roof);
    p.drawPolyline(roof.translated(0, -1));
    p.setPen(Qt::NoPen);
}

// Returns the digits as an outline centred on the pixel given by centre. Filling a path instead of
// drawing text lets the digits go through the same flat, unblended fill as the ovals.
QPainterPath DigitPath(const QString& fontFamily, int pixelSize, const QString& text,
                       QPoint centre) {
    QFont font(fontFamily);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    // The + 0.5 after centre.x() aims at the middle of that pixel; the outer floor(... + 0.5)
    // rounds the shift to a whole layout pixel. With centre 36 and a box from 1 to 10, 36.5 - 5.5
    // + 0.5 = 31.5 gives a shift of 31, so the box ends up at 32 to 41, around 36.5.
    const double dx = std::floor(centre.x() + 0.5 - (box.left() + box.width() / 2) + 0.5);
    const double dy = std::floor(centre.y() + 0.5 - (box.top() + box.height() / 2) + 0.5);
    path.translate(dx, dy);
    return path;
}

// Paints the part map in layers: lines first, then each oval, then its number on top. A later
// layer replaces the part numbers beneath it, so the order decides what a pixel counts as.
QImage DrawParts(const QString& fontFamily, double scale) {
    QImage parts(ScaledLength(kTableWidth, scale), ScaledLength(kTableHeight, scale),
                 QImage::Format_RGB32);
    parts.fill(PartColor(kFelt));
    QPainter p(&parts);
    // Edges must not be blended, because pixel values are part numbers. A halfway mix of kRedOval
    // (2) and kDigit (4) would be 3, which PartAt would accept as kBlackOval.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The layout's own pixels, each drawn as scale x scale finer ones.
    if (scale != 1.0)
        p.scale(scale, scale);

    DrawLines(p);

    p.setPen(Qt::NoPen);
    for (const TableSpot& s : TableSpots()) {
        QPoint centre;
        int pixelSize = kDigitPixelSize;
        // The polygon field gets no oval, only a larger number straight on the felt at a fixed
        // centre.
        if (s.Polygon) {
            centre = QPoint(97, 28);
            pixelSize = kZeroPixelSize;
        } else {
            // Numbers run three to a row, so 17 gives 16 % 3 = 1 and centre column 96. This needs
            // Number to be at least 1, as 0 would give a negative index. The - 1 in the row treats
            // Coords[3] as one past the last row: 42 and 67 give 54, the middle of rows 42 to 66.
            centre = QPoint(kOvalCentreX[static_cast<std::size_t>((s.Number - 1) % 3)],
                            (s.Coords[1] + s.Coords[3] - 1) / 2);
            p.setBrush(PartColor(IsRed(s.Number) ? kRedOval : kBlackOval));
            p.drawEllipse(QRect(centre.x() - kOvalWidth / 2 + 1, centre.y() - kOvalHeight / 2,
                                kOvalWidth, kOvalHeight));
        }
        p.setBrush(PartColor(kDigit));
        p.drawPath(DigitPath(fontFamily, pixelSize, QString::number(s.Number), centre));
    }
    p.end();
    return parts;
}

Part PartAt(const QImage& parts, int x, int y) {
    const int v = qBlue(parts.pixel(x, y));
    if (qRed(parts.pixel(x, y)) != 0 || qGreen(parts.pixel(x, y)) != 0 || v >= kCount)
        throw std::runtime_error("unexpected colour in the table drawing");
    return static_cast<Part>(v);
}

// A slight, fixed mottle for the light-grey ovals of the mask.
std::uint8_t Mottle(int x, int y) {
    // Unsigned arithmetic wraps in a defined way, so a given x, y has the same grey on every run.
    // The result lies between 220 and 225; (0, 0) gives 220.
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<std::uint8_t>(220 + h % 6);
}

} // namespace

// QFontDatabase needs a running QGuiApplication. Call this before DrawTablePictures and pass on
// the returned family, since Qt silently substitutes another font for a family it does not know.
QString LoadDigitFontFamily() {
    static const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
    if (!QFile::exists(kFontFile))
        throw std::runtime_error(std::string("font file missing: ") + kFontFile +
                                 " (Debian package fonts-dejavu-core)");
    const int id = QFontDatabase::addApplicationFont(kFontFile);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty())
        throw std::runtime_error(std::string("cannot load font file ") + kFontFile);
    return families.front();
}

// Rounds to the nearest pixel, halves away from zero: 35 at scale 1.5 is 52.5 and becomes 53.
int ScaledLength(int length, double scale) {
    return static_cast<int>(std::lround(length * scale));
}

TablePictures DrawTablePictures(const QString& fontFamily, double scale) {
    const QImage parts = DrawParts(fontFamily, scale);
    TablePictures out(scale);

    out.Table.Palette[kTBlack] = {0, 0, 0};
    out.Table.Palette[kTWhite] = {255, 255, 255};
    out.Table.Palette[kTFelt] = {80, 144, 70};
    out.Table.Palette[kTLine] = {155, 205, 84};
    out.Table.Palette[kTRed] = {254, 0, 0};
    // The mask's palette is a plain grey ramp, so an index is also its brightness. The counter is
    // an int because an 8-bit one would wrap at 255 and never end the loop.
    for (int i = 0; i < 256; ++i) {
        const auto g = static_cast<std::uint8_t>(i);
        out.Mask.Palette[static_cast<std::size_t>(i)] = {g, g, g};
    }

    // The loop takes its bounds from out.Table but also reads parts and writes out.Mask, so all
    // three must have the same size.
    for (int y = 0; y < out.Table.Height; ++y) {
        for (int x = 0; x < out.Table.Width; ++x) {
            std::uint8_t table = kTFelt;
            std::uint8_t mask = 164;
            switch (PartAt(parts, x, y)) {
            case kFelt:
                break;
            case kLine:
                table = kTLine;
                mask = 70;
                break;
            case kRedOval:
                table = kTRed;
                mask = Mottle(x, y);
                break;
            case kBlackOval:
                table = kTBlack;
                mask = 255;
                break;
            case kDigit:
                table = kTWhite;
                mask = 0;
                break;
            // PartAt throws for kCount and above, so this label only completes the switch.
            case kCount:
                break;
            }
            out.Table.At(x, y) = table;
            out.Mask.At(x, y) = mask;
        }
    }
    return out;
}

IndexedPicture DrawAutoPicture(double scale) {
    enum : std::uint8_t {
        kBackground = 0,
        kRimDark,
        kRim,
        kRed,
        kBlack,
        kGreen,
        kWood,
        kHub,
        kBall,
        kFret,
    };
    IndexedPicture pic(ScaledLength(kAutoWidth, scale), ScaledLength(kAutoHeight, scale));
    pic.Palette[kBackground] = {252, 254, 252};
    pic.Palette[kRimDark] = {140, 98, 18};
    pic.Palette[kRim] = {218, 178, 56};
    pic.Palette[kRed] = {220, 20, 20};
    pic.Palette[kBlack] = {16, 16, 16};
    pic.Palette[kGreen] = {0, 150, 40};
    pic.Palette[kWood] = {120, 66, 24};
    pic.Palette[kHub] = {236, 200, 90};
    pic.Palette[kBall] = {255, 255, 255};
    pic.Palette[kFret] = {190, 150, 50};

    // Pockets clockwise from zero, as on a single-zero wheel.
    constexpr std::array<int, 37> wheel = {0,  32, 15, 19, 4,  21, 2,  25, 17, 34, 6, 27, 13,
                                           36, 11, 30, 8,  23, 10, 5,  24, 16, 33, 1, 20, 14,
                                           31, 9,  22, 18, 29, 7,  28, 12, 35, 3,  26};
    constexpr double kPi = 3.14159265358979323846;
    const double cx = 17.0;
    const double cy = 16.0;
    // The ball lies in the pocket ring, upper right.
    const double ballX = cx + 7.0710678;
    // Both offsets together put the ball 10 units from the centre, inside the pocket ring from 8.2
    // to 12.4. Rows count downwards, so subtracting moves it up.
    const double ballY = cy - 7.0710678;

    // The wheel's geometry is in the picture's own pixels; a finer pixel looks at its centre.
    const double sx = static_cast<double>(kAutoWidth) / pic.Width;
    // Dividing by the real, rounded size instead of by scale keeps the samples spread over the
    // whole wheel picture.
    const double sy = static_cast<double>(kAutoHeight) / pic.Height;
    for (int y = 0; y < pic.Height; ++y) {
        for (int x = 0; x < pic.Width; ++x) {
            const double px = (x + 0.5) * sx;
            const double py = (y + 0.5) * sy;
            const double dx = px - cx;
            const double dy = py - cy;
            const double r = std::sqrt(dx * dx + dy * dy);
            std::uint8_t c = kBackground;
            // The rings are tested from the outside in, so each branch needs only its inner
            // radius. Beyond 15.6 the background stays.
            if (r <= 15.6) {
                if (r > 14.6) {
                    c = kRimDark;
                } else if (r > 12.4) {
                    c = kRim;
                } else if (r > 8.2) {
                    // Angle clockwise from the top, 0..1.
                    double a = std::atan2(dx, -dy) / (2 * kPi);
                    // atan2 gives negative angles for the left half; adding a full turn makes due
                    // left 0.75 instead of -0.25.
                    if (a < 0)
                        a += 1;
                    // Due right is a = 0.25, and 9.25 cuts to pocket 9, number 34, red. The min
                    // catches a tiny negative angle that rounds to exactly 1 after the turn is
                    // added and would index past the end.
                    const int pocket = std::min(36, static_cast<int>(a * 37));
                    const int number = wheel[static_cast<std::size_t>(pocket)];
                    c = number == 0 ? kGreen : IsRed(number) ? kRed : kBlack;
                } else if (r > 5.2) {
                    c = kWood;
                } else if (r > 1.5) {
                    // The turret with four spokes.
                    c = (std::abs(dx) < 0.6 || std::abs(dy) < 0.6) ? kFret : kHub;
                } else {
                    c = kFret;
                }
            }
            const double bx = px - ballX;
            const double by = py - ballY;
            // Compared as a squared distance, so the ball's radius is about 1.5. It is tested last
            // in order to cover whatever ring colour was chosen.
            if (bx * bx + by * by <= 2.3)
                c = kBall;
            pic.At(x, y) = c;
        }
    }
    return pic;
}

} // namespace vostrel::tablegen
