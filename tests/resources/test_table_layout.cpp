// SPDX-License-Identifier: MIT
// The table pictures, the Auto picture and the table's hot-spot blocks kept in resources/: they
// are what the generator makes today, their file form is the 8-bit BMP the windows expect, the
// drawing keeps to the fields, and the blocks read back as the 37 spots of the layout.

#include "HotImage.h"
#include "Resources.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using vostrel::THotSpots;
using vostrel::TSpot;

namespace {

// Checks the table pictures and hot-spot blocks from three sides: against a new run of the
// generator, by reading the stored files byte by byte, and through the compiled-in resources.
// ResourceFile supplies the stored bytes, ParseBmp8 turns a picture into a Bmp whose pixels can be
// looked up, and the TableFiles fixture reads the two blocks into a THotSpots. Several tests then
// set pixels or points against IndexAt, so that drawing and click areas must agree. The names
// listed here are the files compared with the generator's output.
constexpr const char* kFiles[] = {"table.bmp",           "tablemask.bmp",  "auto.bmp",
                                  "spots.bin",           "maskitems.bin",  "table@1.25x.png",
                                  "tablemask@1.25x.png", "auto@1.25x.png", "table@1.5x.png",
                                  "tablemask@1.5x.png",  "auto@1.5x.png",  "table@2x.png",
                                  "tablemask@2x.png",    "auto@2x.png"};

// A file that cannot be opened gives an empty vector, the same as an empty file. Callers therefore
// check the size or contents before they rely on the bytes.
std::vector<std::uint8_t> ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return {b.begin(), b.end()};
}

// The directory macro is a string literal, joined to the slash at compile time. The files come
// straight from that directory and not from the compiled-in resources.
std::vector<std::uint8_t> ResourceFile(const char* name) {
    return ReadAll(QStringLiteral(VOSTREL_RESOURCES_DIR "/") + QString::fromLatin1(name));
}

// Reads four bytes, lowest first: 36 04 00 00 in hex gives 0x436, which is 1078. Each byte is
// widened before the shift so that the top one cannot run into the sign bit of an int, and at()
// throws if the data ends too early.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b.at(at)} | std::uint32_t{b.at(at + 1)} << 8 |
           std::uint32_t{b.at(at + 2)} << 16 | std::uint32_t{b.at(at + 3)} << 24;
}
// The shift binds tighter than the or, so the second byte becomes the high one. The result is at
// most 0xFFFF and fits the cast.
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

struct Rgb {
    int R, G, B;
    bool operator==(const Rgb&) const = default;
};

// An 8-bit BMP as the test reads it, checking the header fields on the way.
struct Bmp {
    // A copy of the whole file, headers included, so the offsets used below are file offsets and
    // the Bmp does not depend on the caller's vector.
    std::vector<std::uint8_t> Bytes;
    // Stays 0 when ParseBmp8 finds the file too short or of the wrong size. Tests assert the width
    // before they look up pixels.
    int Width = 0;
    int Height = 0;
    // Bytes per stored row including the padding, so it can be larger than Width: 196 for a
    // picture 193 pixels wide.
    std::uint32_t Stride = 0;
    std::uint32_t Offset = 0;

    // Coordinates count from the top left. They are not checked against Width and Height; at()
    // only catches offsets past the end of the file, so an x that is too large would read padding
    // or the next stored row. In the 368-row table, y = 367 gives offset 1078 and y = 0 gives 1078
    // + 367 * 196 = 73010.
    std::uint8_t Index(int x, int y) const {
        // Bottom-up: the first stored row is the picture's last.
        return Bytes.at(Offset + static_cast<std::uint32_t>(Height - 1 - y) * Stride +
                        static_cast<std::uint32_t>(x));
    }
    Rgb Colour(int x, int y) const {
        // Colour table entries take four bytes each, in the order blue, green, red and one unused
        // byte. Index 2 starts at 54 + 8 = 62, so red is read from byte 64 and blue from byte 62.
        const std::size_t p = 54 + 4u * Index(x, y);
        return {Bytes.at(p + 2), Bytes.at(p + 1), Bytes.at(p)};
    }
};

// Returns a value, so it has to use EXPECT, because ASSERT needs a void function. Failures are
// recorded and the function goes on, which is why the sizes are tested again with plain ifs before
// the bytes are used.
Bmp ParseBmp8(const std::vector<std::uint8_t>& bytes, int width, int height) {
    Bmp bmp;
    bmp.Bytes = bytes;
    EXPECT_GE(bytes.size(), 54u + 1024u);
    if (bytes.size() < 54 + 1024)
        return bmp;
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(U32(bytes, 2), bytes.size()); // file size
    EXPECT_EQ(U32(bytes, 10), 54u + 1024u); // pixels right after the colour table
    EXPECT_EQ(U32(bytes, 14), 40u);         // BITMAPINFOHEADER
    EXPECT_EQ(static_cast<std::int32_t>(U32(bytes, 18)), width);
    EXPECT_EQ(static_cast<std::int32_t>(U32(bytes, 22)), height); // positive: bottom-up
    EXPECT_EQ(U16(bytes, 26), 1);                                 // planes
    EXPECT_EQ(U16(bytes, 28), 8);                                 // bits per pixel
    EXPECT_EQ(U32(bytes, 30), 0u);                                // BI_RGB
    // Rows are padded to a multiple of four bytes. A width of 193 gives 196 / 4 * 4 = 196, and a
    // width of 34 gives 37 / 4 * 4 = 36.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) / 4 * 4;
    EXPECT_EQ(U32(bytes, 34), stride * static_cast<std::uint32_t>(height));
    EXPECT_EQ(U32(bytes, 46), 256u); // colours used
    // For the table this is 1078 + 196 * 368 = 73206 bytes, and for the Auto picture 1078 + 36 *
    // 32 = 2230.
    EXPECT_EQ(bytes.size(), 54u + 1024u + stride * static_cast<std::uint32_t>(height));
    bmp.Width = width;
    bmp.Height = height;
    bmp.Stride = stride;
    bmp.Offset = U32(bytes, 10);
    if (bytes.size() != 54u + 1024u + stride * static_cast<std::uint32_t>(height))
        bmp.Width = bmp.Height = 0; // unusable; the expectations above have failed
    return bmp;
}

// The layout as the table is specified: spot n is number n.
struct ExpectedRect {
    // Left and Top belong to the field, Right and Bottom are the first column and row past it.
    // MaskX and MaskY are the expected first position of the spot's mask item, which can differ
    // from the corner by a pixel.
    int Left, Top, Right, Bottom, MaskX, MaskY;
};
// Three fields to a row, with number n at index n - 1: number 17 is entry 16, {68, 176, 127, 200}.
// Zero is a polygon and is checked separately.
constexpr std::array<ExpectedRect, 36> kRects = {{
    {8, 42, 65, 67, 9, 42},    {68, 42, 125, 67, 68, 42},    {128, 42, 185, 67, 128, 42},
    {8, 69, 66, 94, 8, 69},    {68, 69, 126, 94, 68, 69},    {127, 69, 186, 94, 127, 69},
    {8, 96, 66, 120, 8, 96},   {68, 96, 126, 120, 68, 96},   {128, 96, 186, 120, 128, 96},
    {8, 123, 66, 147, 8, 123}, {68, 123, 126, 147, 68, 123}, {128, 123, 185, 147, 128, 123},
    {8, 149, 66, 174, 8, 149}, {68, 149, 126, 174, 68, 149}, {128, 149, 186, 174, 128, 149},
    {8, 176, 66, 200, 8, 176}, {68, 176, 127, 200, 68, 176}, {128, 176, 186, 200, 128, 176},
    {8, 203, 66, 228, 8, 202}, {68, 203, 126, 228, 68, 202}, {128, 203, 186, 228, 128, 202},
    {8, 229, 66, 254, 8, 229}, {68, 229, 126, 254, 68, 229}, {128, 229, 186, 254, 128, 229},
    {8, 256, 66, 281, 8, 255}, {68, 256, 126, 281, 68, 255}, {128, 256, 185, 281, 128, 255},
    {8, 283, 66, 308, 8, 282}, {68, 283, 127, 308, 67, 282}, {128, 283, 186, 308, 128, 282},
    {8, 309, 66, 335, 8, 308}, {68, 309, 126, 335, 68, 308}, {128, 309, 186, 335, 128, 308},
    {8, 335, 66, 360, 8, 335}, {68, 335, 126, 360, 68, 335}, {128, 335, 186, 360, 128, 335},
}};

// Half of the numbers from 1 to 36. A number from that range which is not listed here is expected
// to be black, and zero has neither colour.
const std::set<int> kRedNumbers = {1,  3,  5,  7,  9,  12, 14, 16, 18,
                                   19, 21, 23, 25, 27, 30, 32, 34, 36};

// These five colours are compared exactly, so a blended or smoothed edge pixel in the table
// picture would fail the tests.
constexpr Rgb kFelt{80, 144, 70};
constexpr Rgb kLine{155, 205, 84};
constexpr Rgb kRed{254, 0, 0};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

class TableFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both blocks are member initialisers, so they are already loaded when SetUp runs. The
        // size test and the write-back test compare against these same bytes.
        spots_.ReadSpots(std::span<const std::uint8_t>(spotsBlock_));
        spots_.ReadMaskItems(std::span<const std::uint8_t>(maskBlock_));
    }
    std::vector<std::uint8_t> spotsBlock_ = ResourceFile("spots.bin");
    std::vector<std::uint8_t> maskBlock_ = ResourceFile("maskitems.bin");
    THotSpots spots_;
};

} // namespace

TEST(TableGenerator, RegeneratesEveryResourceByteForByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess gen;
    // Passes the generator's own output through to the test's output, so its messages can be read
    // when the run fails.
    gen.setProcessChannelMode(QProcess::ForwardedChannels);
    gen.start(QStringLiteral(VOSTREL_TABLEGEN), {dir.path()});
    ASSERT_TRUE(gen.waitForFinished(60000));
    // Checked before the exit code, which means something only after a normal exit.
    ASSERT_EQ(gen.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(gen.exitCode(), 0);
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        const auto fresh = ReadAll(dir.filePath(QString::fromLatin1(name)));
        const auto kept = ResourceFile(name);
        // Without this, a file missing on both sides would compare as two equal empty vectors.
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(fresh.size(), kept.size());
        // The form with both ends stops at the end of the shorter file. That is why both iterators
        // must have reached their end below: a file that is merely a prefix of the other does not
        // count as equal.
        const auto diff = std::mismatch(fresh.begin(), fresh.end(), kept.begin(), kept.end());
        EXPECT_TRUE(diff.first == fresh.end() && diff.second == kept.end())
            << "first difference at byte " << (diff.first - fresh.begin())
            << "; run vostrel-tablegen " VOSTREL_RESOURCES_DIR " if the change is wanted";
    }
}

TEST(TableGenerator, RefusesAMissingOutputDirectory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess gen;
    gen.start(QStringLiteral(VOSTREL_TABLEGEN), {dir.filePath(QStringLiteral("nowhere"))});
    ASSERT_TRUE(gen.waitForFinished(60000));
    EXPECT_NE(gen.exitCode(), 0);
    // The generator must also not create the directory by itself, so the first file is looked for
    // as well as the exit code.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nowhere/table.bmp"))));
}

TEST(TablePictures, TableAndMaskAre8BitBottomUpWithTheSameLayout) {
    const Bmp table = ParseBmp8(ResourceFile("table.bmp"), 193, 368);
    const Bmp mask = ParseBmp8(ResourceFile("tablemask.bmp"), 193, 368);
    ASSERT_EQ(table.Width, 193);
    ASSERT_EQ(mask.Width, 193);

    // The mask's colour table is the grey ramp.
    for (int i = 0; i < 256; ++i) {
        const std::size_t p = 54 + 4u * static_cast<unsigned>(i);
        // Entry i is the grey i, so an index in the mask is itself the grey value. The pixel loop
        // below depends on this when it uses Index directly.
        ASSERT_EQ((Rgb{mask.Bytes[p + 2], mask.Bytes[p + 1], mask.Bytes[p]}), (Rgb{i, i, i}));
    }

    // Pixels per colour, in the order felt, line, red, black, white. A colour outside these five
    // fails at once.
    int counts[5] = {};
    for (int y = 0; y < 368; ++y) {
        for (int x = 0; x < 193; ++x) {
            const Rgb c = table.Colour(x, y);
            const int grey = mask.Index(x, y);
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            if (c == kFelt) {
                ++counts[0];
                ASSERT_EQ(grey, 164);
            } else if (c == kLine) {
                ++counts[1];
                // Line pixels may take a small range of greys, as may the red ones below, while
                // felt, black and white each have one exact grey.
                ASSERT_GE(grey, 64);
                ASSERT_LE(grey, 77);
            } else if (c == kRed) {
                ++counts[2];
                ASSERT_GE(grey, 220);
                ASSERT_LE(grey, 225);
            } else if (c == kBlack) {
                ++counts[3];
                ASSERT_EQ(grey, 255);
            } else if (c == kWhite) {
                ++counts[4];
                ASSERT_EQ(grey, 0);
            } else {
                FAIL() << "unexpected colour " << c.R << "," << c.G << "," << c.B;
            }
        }
    }
    // Makes sure every branch above was really taken, since a picture of plain felt would
    // otherwise pass the pixel loop.
    for (int n : counts)
        EXPECT_GT(n, 500);
    // Outside the frame the picture is plain felt.
    for (const auto& [x, y] : {std::pair{0, 0}, {3, 200}, {192, 367}, {190, 100}, {100, 365}})
        EXPECT_EQ(table.Colour(x, y), kFelt) << x << "," << y;
}

TEST_F(TableFiles, OvalsAndDigitsStayInsideTheirFieldAndLinesOutsideAll) {
    const Bmp table = ParseBmp8(ResourceFile("table.bmp"), 193, 368);
    ASSERT_EQ(table.Width, 193);
    ASSERT_EQ(spots_.Count(), 37);
    // Pixels of each oval or digit colour, indexed by the number of the field they fall in.
    std::array<int, 37> red{}, black{}, white{};
    for (int y = 0; y < 368; ++y) {
        for (int x = 0; x < 193; ++x) {
            const Rgb c = table.Colour(x, y);
            // IndexAt gives the field's index, or -1 where there is none. Spot n is number n, so
            // the result can be used directly as a number.
            const int at = spots_.IndexAt(QPoint(x, y));
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            if (c == kLine) {
                // The fields of 31-33 and 34-36 touch, so the line between them lies in the
                // bottom row of 31-33; every other line pixel belongs to no field.
                if (y == 334)
                    ASSERT_TRUE(at == -1 || (at >= 31 && at <= 33)) << at;
                else
                    ASSERT_EQ(at, -1);
            } else if (c == kRed || c == kBlack || c == kWhite) {
                // Keeps -1 from being used as an array index below, and is itself the check that
                // no oval or digit reaches outside a field.
                ASSERT_GE(at, 0);
                auto& n = c == kRed ? red : c == kBlack ? black : white;
                ++n[static_cast<std::size_t>(at)];
            }
        }
    }
    EXPECT_GT(white[0], 30); // the zero
    // Zero is drawn as a white digit without an oval.
    EXPECT_EQ(red[0] + black[0], 0);
    for (int n = 1; n <= 36; ++n) {
        SCOPED_TRACE(n);
        const bool isRed = kRedNumbers.count(n) > 0;
        EXPECT_GT(isRed ? red[n] : black[n], 400);
        // A number must not contain a single pixel of the other oval colour, so one misplaced or
        // wrongly coloured oval fails here.
        EXPECT_EQ(isRed ? black[n] : red[n], 0);
        EXPECT_GT(white[n], 20);
    }
    // The zero field's roof and sides are drawn.
    EXPECT_EQ(table.Colour(97, 7), kLine);
    EXPECT_EQ(table.Colour(6, 30), kLine);
    EXPECT_EQ(table.Colour(186, 30), kLine);
}

TEST(AutoPicture, IsA34By32WheelOnTheNearWhiteBackground) {
    const Bmp pic = ParseBmp8(ResourceFile("auto.bmp"), 34, 32);
    ASSERT_EQ(pic.Width, 34);
    // The bottom-left pixel is the transparent colour, the background.
    const Rgb background{252, 254, 252};
    EXPECT_EQ(pic.Colour(0, 31), background);
    // With y = 31 the row term is 32 - 1 - 31 = 0, so the lookup must land on the first pixel byte
    // of the file.
    EXPECT_EQ(pic.Index(0, 31), pic.Bytes.at(pic.Offset)); // first stored byte: bottom-up
    EXPECT_EQ(pic.Colour(33, 0), background);
    // Holds arrays because a set needs an ordering and Rgb defines only equality.
    std::set<std::array<int, 3>> colours;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 34; ++x) {
            const Rgb c = pic.Colour(x, y);
            colours.insert({c.R, c.G, c.B});
        }
    EXPECT_TRUE(colours.count({255, 255, 255})); // the ball
    EXPECT_NE(pic.Colour(17, 16), background);   // the wheel fills the middle
    EXPECT_GE(colours.size(), 6u);               // rim, pockets of three colours, ball, ground
}

TEST_F(TableFiles, BlocksHaveTheirStoredSizesAndWriteBackUnchanged) {
    EXPECT_EQ(spotsBlock_.size(), 998u);
    EXPECT_EQ(maskBlock_.size(), 785u);
    // Reading and writing back must give the same bytes, so any field the reader dropped or
    // changed would show up here.
    EXPECT_EQ(spots_.WriteSpots(), spotsBlock_);
    EXPECT_EQ(spots_.WriteMaskItems(), maskBlock_);
}

TEST_F(TableFiles, SpotNStandsForNumberNWithTheLayoutsGeometry) {
    ASSERT_EQ(spots_.Count(), 37);
    for (int n = 0; n <= 36; ++n) {
        SCOPED_TRACE(n);
        // Fetched by position, then compared with its ID and with FindByID, so order and ID have
        // to agree for every spot.
        const TSpot* spot = spots_.Items(n);
        EXPECT_EQ(spot->ID, n);
        EXPECT_EQ(spot->Active, 1);
        EXPECT_TRUE(spot->HintText.empty());
        EXPECT_EQ(spots_.FindByID(n), spot);
        ASSERT_NE(spot->MaskItem(), nullptr);
        EXPECT_EQ(spot->MaskItem()->States, 1);
        EXPECT_EQ(spot->MaskItem()->Position[1].X, 0);
        EXPECT_EQ(spot->MaskItem()->Position[1].Y, 0);
        if (n == 0) {
            EXPECT_EQ(spot->Shape(), TSpot::kPolygon);
            // Pairs of x and y for five corners: the left shoulder (8, 24), the peak (97, 8), the
            // right shoulder (186, 25) and the two bottom corners.
            EXPECT_EQ(spot->Coords(),
                      (std::vector<std::int32_t>{8, 24, 97, 8, 186, 25, 186, 40, 8, 40}));
            EXPECT_EQ(spot->MaskItem()->Position[0].X, 8);
            EXPECT_EQ(spot->MaskItem()->Position[0].Y, 9);
        } else {
            const ExpectedRect& r = kRects[static_cast<std::size_t>(n - 1)];
            EXPECT_EQ(spot->Shape(), TSpot::kRectangle);
            // For a rectangle the four values are its edges and not points: left, top, right,
            // bottom.
            EXPECT_EQ(spot->Coords(),
                      (std::vector<std::int32_t>{r.Left, r.Top, r.Right, r.Bottom}));
            EXPECT_EQ(spot->MaskItem()->Position[0].X, r.MaskX);
            EXPECT_EQ(spot->MaskItem()->Position[0].Y, r.MaskY);
            // The field's middle plays its number.
            EXPECT_EQ(spots_.IndexAt(QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2)), n);
        }
    }
}

TEST_F(TableFiles, ClicksFindTheirNumberOrNone) {
    struct Click {
        int X, Y, Number;
    };
    // Mostly points on either side of an edge. Field 1 covers x from 8 to 64, so 64 hits it and 65
    // does not. Field 32 ends before row 335, where field 35 begins, so rows 334 and 335 give
    // different numbers with no gap between them.
    const Click clicks[] = {
        {30, 50, 1},    {97, 30, 0},    {150, 350, 36}, // fields
        {66, 50, -1},   {3, 200, -1},   {20, 12, -1},   // line, felt outside, above the roof
        {64, 50, 1},    {65, 50, -1},   {68, 50, 2},    // right edge belongs to no field
        {97, 9, 0},     {97, 7, -1},    {185, 39, 0},   // zero field's peak and corner
        {186, 39, -1},  {97, 40, -1},   {97, 41, -1},   // its right side and bottom line
        {125, 80, 5},   {126, 80, -1},  {126, 190, 17}, // 17 reaches one pixel further right
        {127, 190, -1}, {128, 190, 18}, {100, 334, 32},
        {100, 335, 35}, {100, 360, -1}, // 31-33 touch 34-36
        {192, 367, -1}, {0, 0, -1},
    };
    for (const Click& c : clicks)
        EXPECT_EQ(spots_.IndexAt(QPoint(c.X, c.Y)), c.Number) << c.X << "," << c.Y;
}

// The pictures for finer screens: the same layout on scale x scale as many pixels, in the same
// few colours (drawn anew, not enlarged and smoothed), the mask matching the table pixel for
// pixel, and every field's oval within its spot's area scaled.
TEST(CompiledResources, PicturesForFinerScreensKeepTheLayoutAndItsColours) {
    // Both tests of the compiled-in resources call this before their first load, so either can run
    // alone.
    InitVostrelResources();
    THotSpots spots;
    vostrel::LoadTableHotSpots(spots);
    const std::set<QRgb> tableColours = {qRgb(80, 144, 70), qRgb(155, 205, 84), qRgb(254, 0, 0),
                                         qRgb(0, 0, 0), qRgb(255, 255, 255)};
    for (const double scale : vostrel::kPictureScales) {
        SCOPED_TRACE(scale);
        const QImage table = vostrel::LoadTablePicture(scale);
        const QImage mask = vostrel::LoadTableMask(scale);
        const QImage autoPic = vostrel::LoadAutoPicture(scale);
        // Sizes that do not come out whole are rounded: at 1.25 the table is 241 by 460, from
        // 241.25 and 460, and at 1.5 it is 290 by 552, from 289.5 and 552.
        const QSize size(qRound(193 * scale), qRound(368 * scale));
        ASSERT_EQ(table.size(), size);
        ASSERT_EQ(mask.size(), size);
        EXPECT_EQ(autoPic.size(), QSize(qRound(34 * scale), qRound(32 * scale)));
        EXPECT_EQ(autoPic.pixel(0, autoPic.height() - 1), qRgb(252, 254, 252));
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb c = table.pixel(x, y);
                ASSERT_TRUE(tableColours.count(c)) << x << "," << y;
                // qGray weighs the three channels, but for a pixel with equal channels it gives
                // back that same value, so it can be compared with the mask's grey directly.
                const int grey = qGray(mask.pixel(x, y));
                // The mask's grey for each colour of the table, as at the layout's own size.
                if (c == qRgb(80, 144, 70)) {
                    // Only the colours with one exact grey are compared here. Line and red pixels
                    // have just their colour checked.
                    ASSERT_EQ(grey, 164) << x << "," << y;
                } else if (c == qRgb(0, 0, 0)) {
                    ASSERT_EQ(grey, 255) << x << "," << y;
                } else if (c == qRgb(255, 255, 255)) {
                    ASSERT_EQ(grey, 0) << x << "," << y;
                }
            }
        }
        // The oval of each number lies inside its spot's area, scaled.
        for (int n = 1; n <= 36; ++n) {
            const QRect area = vostrel::spotgeometry::SpotBox(spots.FindByID(n));
            // Rounds inwards, so only pixels wholly inside the scaled area count. QRect's right
            // and bottom are the last pixels inside, hence the + 1 before scaling and the - 1
            // after. At 1.25 a box from x = 8 to 64 becomes 10 to 80, since 65 * 1.25 = 81.25 is
            // cut to 81.
            const QRect scaled(QPoint(qCeil(area.left() * scale), qCeil(area.top() * scale)),
                               QPoint(qFloor((area.right() + 1) * scale) - 1,
                                      qFloor((area.bottom() + 1) * scale) - 1));
            const QRgb oval = kRedNumbers.count(n) ? qRgb(254, 0, 0) : qRgb(0, 0, 0);
            const QPoint middle = scaled.center();
            // Samples a point 17 layout pixels to the left of the middle, 21 pixels at a scale of
            // 1.25, where the plain oval colour must show.
            EXPECT_EQ(table.pixel(middle.x() - qRound(17 * scale), middle.y()), oval) << n;
        }
    }
}

TEST(CompiledResources, LoadThroughTheResourceSystem) {
    InitVostrelResources();
    // Without an argument the loaders must give the pictures at the layout's own size.
    const QImage table = vostrel::LoadTablePicture();
    const QImage mask = vostrel::LoadTableMask();
    const QImage autoPic = vostrel::LoadAutoPicture();
    EXPECT_EQ(table.size(), QSize(193, 368));
    EXPECT_EQ(mask.size(), QSize(193, 368));
    EXPECT_EQ(autoPic.size(), QSize(34, 32));
    // The picture has to keep its 8-bit colour table and must not be converted to a true-colour
    // format on loading.
    EXPECT_EQ(table.format(), QImage::Format_Indexed8);
    EXPECT_EQ(table.pixel(15, 54), qRgb(254, 0, 0)); // the oval of 1
    EXPECT_EQ(table.pixel(3, 200), qRgb(80, 144, 70));
    EXPECT_EQ(mask.pixel(3, 200), qRgb(164, 164, 164));
    EXPECT_EQ(autoPic.pixel(0, 31), qRgb(252, 254, 252));

    const auto bytes = vostrel::LoadResourceBytes(vostrel::kTableSpotsPath);
    // Ties the compiled-in copy to the file on disk, so a build with outdated resources fails
    // here.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), ResourceFile("spots.bin"));

    THotSpots spots;
    vostrel::LoadTableHotSpots(spots);
    ASSERT_EQ(spots.Count(), 37);
    EXPECT_EQ(spots.IndexAt(QPoint(150, 350)), 36);
    EXPECT_TRUE(spots.HasMaskItems());
    // A path that does not exist must throw, so a caller never gets empty bytes for a misspelt
    // name.
    EXPECT_THROW(vostrel::LoadResourceBytes(":/vostrel/none.bin"), std::runtime_error);
}
