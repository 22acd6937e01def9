// SPDX-License-Identifier: MIT
// The stored blocks "Spots" and "MaskItems": exact bytes, older and odd forms, damaged blocks.
#include "HotImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using namespace vostrel;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds a block the way the format lays it out, for blocks the writer would never write.
struct Block {
    // Collects the bytes. The methods append to it and return the block itself, so calls chain in
    // the order of the stored fields.
    hotparse::ByteWriter w;
    Block& I32(std::int32_t v) {
        w.WriteI32(v);
        return *this;
    }
    Block& U8(std::uint8_t v) {
        w.WriteU8(v);
        return *this;
    }
    // Writes the length in bytes and then the characters, with no terminator. An empty text is
    // just four zero bytes. Tests that need a wrong length write it with I32 instead.
    Block& Text(const std::string& s) {
        w.WriteI32(static_cast<std::int32_t>(s.size()));
        w.WriteBytes(s.data(), s.size());
        return *this;
    }
    // Returns the bytes by value, so they outlive the temporary Block at the end of a chain.
    Bytes Get() const { return w.Bytes(); }
};

// The first pair is the position for state 0 and the second the one for state 1, which is (0, 0)
// unless given.
TSpotMaskItem Item(std::uint8_t states, int x0, int y0, int x1 = 0, int y1 = 0) {
    TSpotMaskItem item;
    item.States = states;
    item.Position = {{{x0, y0}, {x1, y1}}};
    return item;
}

// One five-sided polygon and 36 rectangles with empty hints, each with a mask item: the shape
// of a betting-layout table.
void FillTable(THotSpots& list) {
    auto zero = std::make_unique<TSpot>(TSpot::kPolygon);
    const std::vector<QPoint> roof{{8, 24}, {97, 8}, {186, 25}, {186, 40}, {8, 40}};
    zero->SetPoints(roof);
    zero->SetMaskItem(Item(1, 8, 9));
    list.Add(std::move(zero));
    for (int n = 1; n <= 36; ++n) {
        auto spot = std::make_unique<TSpot>(TSpot::kRectangle);
        spot->ID = n;
        // The numbers fill three columns row by row: 5 gives column 1 and row 1, so its rectangle
        // is (68, 69, 125, 94).
        const int col = (n - 1) % 3;
        const int row = (n - 1) / 3;
        spot->SetRect(8 + 60 * col, 42 + 27 * row, 65 + 60 * col, 67 + 27 * row);
        spot->SetMaskItem(Item(1, 8 + 60 * col, 42 + 27 * row));
        // The list takes over ownership, so the spot has to be complete before this call.
        list.Add(std::move(spot));
    }
}

// Turns an error into its message, with "" meaning none was thrown. An exception of another type
// passes through and fails the test.
template <typename Fn> std::string ErrorOf(Fn&& fn) {
    try {
        fn();
    } catch (const HotSpotsError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(SpotsBlock, WritesTheExactBytes) {
    THotSpots list;
    TSpot* r = list.Add(std::make_unique<TSpot>(TSpot::kRectangle));
    r->ID = -2;
    r->HintText = "ab";
    // Values are stored with the low byte first, negative ones in two's complement: 300 is 0x2C,
    // 1, 0, 0 and -4 is 0xFC, 0xFF, 0xFF, 0xFF.
    r->SetRect(1, 2, 300, -4);
    TSpot* p = list.Add(std::make_unique<TSpot>(TSpot::kPolygon));
    p->ID = 7;
    p->Active = 0;
    p->SetCoords({5, 6, 7, 8, 9}); // the odd coordinate is not a point and is not stored
    const Bytes expected = {
        0, 0,    0,    0,    2,    0, 0, 0,                    // marker, count
        1, 0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 0, 0,    0, 'a', 'b', // shape, ID, Active, hint
        1, 0,    0,    0,    2,    0, 0, 0, 0x2C, 1, 0,   0,   0xFC, 0xFF, 0xFF, 0xFF, // rectangle
        0, 7,    0,    0,    0,    0, 0, 0, 0,    0, // polygon, ID 7, inactive, no hint
        2, 0,    0,    0,    5,    0, 0, 0, 6,    0, 0,   0,   7,    0,    0,    0,
        8, 0,    0,    0}; // two points
    EXPECT_EQ(list.WriteSpots(), expected);
}

TEST(SpotsBlock, TableSizesAndRoundTrip) {
    THotSpots list;
    FillTable(list);
    const Bytes spots = list.WriteSpots();
    const Bytes items = list.WriteMaskItems();
    // A header of 8 bytes, a polygon of 14 + 5 * 8 = 54 and 36 rectangles of 26 each make 998.
    EXPECT_EQ(spots.size(), 998u);
    // Each of the 37 items takes 4 bytes of index, 1 of states and 16 of positions: 8 + 37 * 21 =
    // 785.
    EXPECT_EQ(items.size(), 785u);

    THotSpots back;
    // The spots must be read first, because mask items are attached by index to spots already in
    // the list.
    back.ReadSpots(spots);
    back.ReadMaskItems(items);
    ASSERT_EQ(back.Count(), 37);
    // Writing again and comparing bytes covers each stored field at once. The checks after it look
    // at single values.
    EXPECT_EQ(back.WriteSpots(), spots);
    EXPECT_EQ(back.WriteMaskItems(), items);
    EXPECT_EQ(back.Items(0)->PointCount(), 5);
    EXPECT_EQ(*back.Items(0)->MaskItem(), Item(1, 8, 9));
    EXPECT_EQ(back.Items(36)->Coords(), list.Items(36)->Coords());
}

TEST(SpotsBlock, ReadingReplacesTheListAndKeepsAllFields) {
    THotSpots list;
    // This spot and its mask item are there to be replaced. If anything of the old list stayed,
    // HasMaskItems() would be true afterwards.
    list.Add(std::make_unique<TSpot>(TSpot::kRectangle))->SetMaskItem(Item(1, 1, 1));
    // Three records: an ellipse with an unusual Active byte, a shape code without a known meaning,
    // and a polygon without points.
    const Bytes block = Block()
                            .I32(0)
                            .I32(3)
                            .U8(2)
                            .I32(11)
                            .U8(5)
                            .Text("hint")
                            .I32(1)
                            .I32(2)
                            .I32(3)
                            .I32(4)
                            .U8(9)
                            .I32(12)
                            .U8(1)
                            .Text("")
                            .I32(-1)
                            .I32(-2)
                            .I32(-3)
                            .I32(-4)
                            .U8(0)
                            .I32(13)
                            .U8(0)
                            .Text("")
                            .I32(0)
                            .Get();
    list.ReadSpots(block);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_FALSE(list.HasMaskItems());
    EXPECT_EQ(list.Items(0)->Shape(), TSpot::kEllipse);
    EXPECT_EQ(list.Items(0)->Active, 5); // the byte as held
    EXPECT_EQ(list.Items(0)->HintText, "hint");
    EXPECT_EQ(list.Items(0)->Coords(), (std::vector<std::int32_t>{1, 2, 3, 4}));
    // An unknown shape code keeps four coordinates, like a rectangle.
    EXPECT_EQ(list.Items(1)->Shape(), 9);
    EXPECT_EQ(list.Items(1)->Coords(), (std::vector<std::int32_t>{-1, -2, -3, -4}));
    EXPECT_EQ(list.Items(2)->PointCount(), 0);
    // Odd values are neither normalised nor dropped on reading, so writing gives back the same
    // bytes.
    EXPECT_EQ(list.WriteSpots(), block);

    // A count of 0 is valid. It empties the list, and there is then nothing to store.
    list.ReadSpots(Block().I32(0).I32(0).Get());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.StoresSpots());
}

TEST(SpotsBlock, OlderCountFirstFormHoldsOnlyPolygons) {
    // A first value other than 0 is itself the count. The records have no shape byte, so each one
    // starts with its ID and is read as a polygon.
    const Bytes block = Block()
                            .I32(2)
                            .I32(4)
                            .U8(1)
                            .Text("x")
                            .I32(3)
                            .I32(0)
                            .I32(0)
                            .I32(10)
                            .I32(0)
                            .I32(0)
                            .I32(10)
                            .I32(5)
                            .U8(0)
                            .Text("")
                            .I32(1)
                            .I32(7)
                            .I32(8)
                            .Get();
    THotSpots list;
    list.ReadSpots(block);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->Shape(), TSpot::kPolygon);
    EXPECT_EQ(list.Items(0)->ID, 4);
    EXPECT_EQ(list.Items(0)->HintText, "x");
    EXPECT_EQ(list.Items(0)->PointCount(), 3);
    EXPECT_EQ(list.Items(1)->Coords(), (std::vector<std::int32_t>{7, 8}));
    EXPECT_EQ(list.Items(1)->Active, 0);
    // Written back in the current form: a marker and shape bytes.
    THotSpots again;
    again.ReadSpots(list.WriteSpots());
    EXPECT_EQ(again.WriteSpots(), list.WriteSpots());
    // The current form is longer by the 4 bytes of the marker and one shape byte for each of the
    // two spots.
    EXPECT_EQ(list.WriteSpots().size(), block.size() + 4 + 2);
}

TEST(MaskItemsBlock, WritesTheExactBytesOnlyForSpotsWithItems) {
    THotSpots list;
    list.Add(std::make_unique<TSpot>());
    // Spot 0 has no item and leaves no trace in the block. The single entry names its spot by
    // index 1, so gaps in the list do no harm.
    list.Add(std::make_unique<TSpot>())->SetMaskItem(Item(3, 1, -1, 256, 2));
    EXPECT_FALSE(THotSpots().StoresMaskItems());
    EXPECT_TRUE(list.StoresMaskItems());
    // The header gives 16 bytes of positions per item and a count of 1. Then come index, states
    // and the coordinates 1, -1, 256 and 2, which makes 8 + 21 = 29 bytes.
    const Bytes expected = {16, 0, 0,    0,    1,    0,    0, 0, 1, 0, 0, 0, 3, 1, 0,
                            0,  0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(list.WriteMaskItems(), expected);
}

TEST(MaskItemsBlock, ItemSizesOtherThanSixteen) {
    THotSpots list;
    for (int i = 0; i < 3; ++i) {
        list.Add(std::make_unique<TSpot>());
    }
    // S = 8: only the state-0 position is stored; state 1 stays at (0, 0).
    list.ReadMaskItems(
        Block().I32(8).I32(2).I32(0).U8(3).I32(5).I32(6).I32(2).U8(1).I32(7).I32(8).Get());
    EXPECT_EQ(*list.Items(0)->MaskItem(), Item(3, 5, 6, 0, 0));
    // Spot 1 was not named in the block. The index decides where an item goes, not its place in
    // the block.
    EXPECT_EQ(*list.Items(2)->MaskItem(), Item(1, 7, 8, 0, 0));
    // S = 24: each item's last 8 bytes are skipped, and the next item reads correctly after them.
    list.ReadMaskItems(Block()
                           .I32(24)
                           .I32(2)
                           .I32(1)
                           .U8(2)
                           .I32(1)
                           .I32(2)
                           .I32(3)
                           .I32(4)
                           .I32(99)
                           .I32(99)
                           .I32(0)
                           .U8(1)
                           .I32(9)
                           .I32(10)
                           .I32(11)
                           .I32(12)
                           .I32(98)
                           .I32(98)
                           .Get());
    // The item for spot 1 comes before that for spot 0, so indexes need not rise. A wrong skip
    // would have taken 99 for the next index.
    EXPECT_EQ(*list.Items(1)->MaskItem(), Item(2, 1, 2, 3, 4));
    EXPECT_EQ(*list.Items(0)->MaskItem(), Item(1, 9, 10, 11, 12));
    // S = 0: the positions are all (0, 0).
    list.ReadMaskItems(Block().I32(0).I32(1).I32(2).U8(1).Get());
    // With S = 0 an item is only its index and states, 5 bytes, and the next item would follow
    // directly.
    EXPECT_EQ(*list.Items(2)->MaskItem(), Item(1, 0, 0));
    // Rewritten in the S = 16 form, and read back the same.
    THotSpots copy;
    // The copy needs the same spots before it reads the items, since an item whose index has no
    // spot is dropped.
    copy.Assign(list);
    copy.ReadMaskItems(list.WriteMaskItems());
    EXPECT_EQ(copy.WriteMaskItems(), list.WriteMaskItems());
}

TEST(MaskItemsBlock, NegativeIndexStateBitsAndIndexBeyondTheList) {
    THotSpots list;
    // Spots 0 and 1 start with items so that two outcomes can be told apart: an item taken away by
    // the block and one it does not mention.
    list.Add(std::make_unique<TSpot>())->SetMaskItem(Item(1, 4, 4));
    list.Add(std::make_unique<TSpot>())->SetMaskItem(Item(1, 5, 5));
    list.Add(std::make_unique<TSpot>());
    const Bytes block = Block()
                            .I32(16)
                            .I32(5)
                            .I32(-1) // 4 bytes only
                            .I32(0)
                            .U8(0xFC)
                            .I32(1)
                            .I32(1)
                            .I32(1)
                            .I32(1) // bits 2-7: no states
                            .I32(-7)
                            .I32(2)
                            .U8(0xFE)
                            .I32(6)
                            .I32(7)
                            .I32(8)
                            .I32(9) // keeps bit 1
                            .I32(3)
                            .U8(1)
                            .I32(1)
                            .I32(1)
                            .I32(1)
                            .I32(1) // no spot 3
                            .Get();
    // The header is 8 bytes. A negative index ends its entry after 4 bytes, while the three others
    // take 21 each, even when the item is then not used.
    EXPECT_EQ(block.size(), 8u + 4 + 21 + 4 + 21 + 21);
    list.ReadMaskItems(block);
    // Only the two low bits of the states count: 0xFC & 3 is 0, and an item without states removes
    // the one the spot had.
    EXPECT_EQ(list.Items(0)->MaskItem(), nullptr);
    EXPECT_EQ(*list.Items(1)->MaskItem(), Item(1, 5, 5)); // not named: left as it was
    // 0xFE & 3 is 2, so the item is kept and the upper bits are cleared. The entry for the absent
    // spot 3 was read to its end without an error.
    EXPECT_EQ(*list.Items(2)->MaskItem(), Item(2, 6, 7, 8, 9));
}

TEST(Blocks, EveryTruncationIsAReadErrorAndKeepsWhatWasRead) {
    THotSpots table;
    FillTable(table);
    const Bytes spots = table.WriteSpots();
    const Bytes items = table.WriteMaskItems();
    // Cuts the block at each length from 0 up to one byte short. The full length is left out
    // because it reads without an error.
    for (std::size_t n = 0; n < spots.size(); ++n) {
        THotSpots list;
        const Bytes cut(spots.begin(), spots.begin() + static_cast<std::ptrdiff_t>(n));
        ASSERT_EQ(ErrorOf([&] { list.ReadSpots(cut); }), "Stream read error") << n;
        // Every spot whose shape byte was read stays, the one cut short included: the polygon
        // record takes bytes 8-61, rectangle record i starts at 62 + 26 (i - 1).
        const int expected = n < 9 ? 0 : n <= 62 ? 1 : 1 + static_cast<int>((n - 62 + 25) / 26);
        // At n = 62 the polygon is whole and no further shape byte has come, so there is 1 spot.
        // For n from 63 to 88 there are 2, and n = 89 brings the third.
        EXPECT_EQ(list.Count(), expected) << n;
    }
    for (std::size_t n = 0; n < items.size(); ++n) {
        THotSpots list;
        // The items need their spots, so each cut starts with a freshly filled table and carries
        // nothing over from the cut before.
        FillTable(list);
        const Bytes cut(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(n));
        ASSERT_EQ(ErrorOf([&] { list.ReadMaskItems(cut); }), "Stream read error") << n;
    }
}

TEST(Blocks, DamagedBlocksGiveTheirErrors) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        const char* what;
        // Chooses the reader: true for ReadSpots, false for ReadMaskItems.
        bool spots;
        Bytes block;
        std::string error; // "" for no error
    };
    // A negative record count reads no records. A point count is doubled before it is checked: -1
    // gives -2, and the lowest one gives -4294967296, which needs more than 32 bits. 0x4000000
    // doubles to 134217728 and is refused, while 0x3FFFFFF gives 134217726, passes the limit and
    // fails on the absent bytes. A negative item size is an error only once an item has to read
    // its positions, so index -1 avoids it.
    const Case cases[] = {
        {"empty spots block", true, {}, "Stream read error"},
        {"huge spot count", true, Block().I32(0).I32(kMax).U8(1).Get(), "Stream read error"},
        {"huge older count", true, Block().I32(kMax).I32(1).Get(), "Stream read error"},
        {"negative spot count", true, Block().I32(0).I32(-5).Get(), ""},
        {"negative older count", true, Block().I32(kMin).Get(), ""},
        {"huge hint", true, Block().I32(0).I32(1).U8(1).I32(0).U8(1).I32(kMax).Get(),
         "Stream read error"},
        {"hint longer than the block", true,
         Block().I32(0).I32(1).U8(1).I32(0).U8(1).I32(20).I32(0).I32(0).I32(0).I32(0).Get(),
         "Stream read error"},
        {"negative hint", true, Block().I32(0).I32(1).U8(1).I32(0).U8(1).I32(-1).Get(),
         "Stream read error"},
        {"negative point count", true,
         Block().I32(0).I32(1).U8(0).I32(0).U8(1).I32(0).I32(-1).Get(),
         "List count out of bounds (-2)"},
        {"lowest point count", true,
         Block().I32(0).I32(1).U8(0).I32(0).U8(1).I32(0).I32(kMin).Get(),
         "List count out of bounds (-4294967296)"},
        {"huge point count", true, Block().I32(0).I32(1).U8(0).I32(0).U8(1).I32(0).I32(kMax).Get(),
         "List count out of bounds (4294967294)"},
        {"point count just above the list limit", true,
         Block().I32(0).I32(1).U8(0).I32(0).U8(1).I32(0).I32(0x4000000).Get(),
         "List count out of bounds (134217728)"},
        {"point count beyond the block", true,
         Block().I32(0).I32(1).U8(0).I32(0).U8(1).I32(0).I32(0x3FFFFFF).I32(1).I32(2).Get(),
         "Stream read error"},
        {"empty mask block", false, {}, "Stream read error"},
        {"huge item count", false, Block().I32(16).I32(kMax).I32(-1).Get(), "Stream read error"},
        {"negative item count", false, Block().I32(16).I32(-3).Get(), ""},
        {"negative item size", false, Block().I32(-4).I32(1).I32(0).U8(1).I32(1).Get(),
         "Stream read error"},
        {"negative item size, no item read", false, Block().I32(-4).I32(1).I32(-1).Get(), ""},
        {"huge item size", false,
         Block().I32(kMax).I32(1).I32(0).U8(1).I32(1).I32(2).I32(3).I32(4).Get(),
         "Stream read error"},
        {"item without its states", false, Block().I32(16).I32(1).I32(0).Get(),
         "Stream read error"},
    };
    for (const Case& c : cases) {
        THotSpots list;
        // Gives the mask items a spot 0 to belong to. ReadSpots replaces the list and is not
        // affected.
        list.Add(std::make_unique<TSpot>());
        const std::string error = c.spots ? ErrorOf([&] { list.ReadSpots(c.block); })
                                          : ErrorOf([&] { list.ReadMaskItems(c.block); });
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(Blocks, ShortReadKeepsTheBytesThatWereThere) {
    // A record cut inside its ID: the spot is in the list with the low byte of the ID read.
    THotSpots list;
    // The shape byte puts the spot into the list before its fields are read. One byte of the ID
    // follows, and the other three stay 0.
    EXPECT_EQ(ErrorOf([&] { list.ReadSpots(Block().I32(0).I32(1).U8(1).U8(0x2A).Get()); }),
              "Stream read error");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->ID, 0x2A);
    EXPECT_EQ(list.Items(0)->Shape(), TSpot::kRectangle);
}

TEST(Blocks, FuzzFoundPolygonWithHugeCoordinatesIsSafeToTest) {
    // A polygon whose fourth point lies far outside any picture, found by fuzzing: reading it
    // and looking points up must neither fail nor leak.
    const Bytes block = {
        0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00,
        0x61, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0xba, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00,
        0x00, 0xba, 0x00, 0x00, 0x7d, 0x17, 0x00, 0x00, 0x70, 0x60, 0x00, 0x00, 0x00, 0x28, 0x00,
        0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,
        0x00, 0x2a, 0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x43, 0x00, 0x00, 0x00, 0x02, 0x02,
        0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x68, 0x69, 0x6e, 0x74, 0x44, 0x00, 0x00,
        0x00, 0x2a, 0x00, 0x00, 0x00, 0x7d, 0x00, 0x00, 0x00, 0x43, 0x00, 0x00, 0x00};
    THotSpots list;
    list.ReadSpots(block);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0)->PointCount(), 5);
    // IndexAt gives -1 when the point is in no spot and the list index otherwise, here tried with
    // a point outside, one in the first spot and one in the last.
    EXPECT_EQ(list.IndexAt({5, 5}), -1);
    EXPECT_EQ(list.IndexAt({100, 30}), 0);
    EXPECT_EQ(list.IndexAt({70, 50}), 2);
    // The far coordinates must come back unchanged, neither clipped nor rounded.
    EXPECT_EQ(list.WriteSpots(), block);
}

TEST(ByteReader, ReadingManyValuesCutShortIsSingleReadsCutShort) {
    // Two whole values and half of a third: 10 bytes for a request of 16.
    const Bytes bytes = {1, 0, 0, 0, 2, 0, 0, 0, 0x33, 0x44};
    // The fill value is not 0, so bytes the reader left alone can be told from bytes it wrote as
    // 0.
    std::int32_t many[4] = {0x11111111, 0x11111111, 0x11111111, 0x11111111};
    std::int32_t single[4] = {0x11111111, 0x11111111, 0x11111111, 0x11111111};
    hotparse::ByteReader r(bytes);
    EXPECT_THROW(r.ReadI32sInto(many), StreamReadError);
    // A failed read uses up what is left, so the reader stands at the end and not before the value
    // that was cut.
    EXPECT_EQ(r.Remaining(), 0u);
    hotparse::ByteReader s(bytes);
    EXPECT_THROW(
        {
            for (auto& v : single) {
                // The third call throws and ends the loop, so the fourth value is never touched.
                // The bulk read has to leave the same picture.
                s.ReadI32Into(v);
            }
        },
        StreamReadError);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(many[i], single[i]) << i;
    }
    EXPECT_EQ(many[0], 1);
    EXPECT_EQ(many[1], 2);
    // 0x33 goes into the lowest byte and 0x44 into the next, and the upper half keeps its 0x1111.
    EXPECT_EQ(many[2], 0x11114433); // the low bytes given, the rest as it was
    EXPECT_EQ(many[3], 0x11111111);

    // Enough bytes: all values, and the reader past them.
    hotparse::ByteReader whole(bytes);
    std::int32_t two[2] = {};
    whole.ReadI32sInto(two);
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 2);
    // Two values take 8 of the 10 bytes, and the last two are left for later reads.
    EXPECT_EQ(whole.Position(), 8u);
}

TEST(ByteReader, TakeGivesTheNextBytesOrEndsTheBlock) {
    const Bytes bytes = {'a', 'b', 'c', 'd'};
    hotparse::ByteReader r(bytes);
    const auto ab = r.Take(2);
    ASSERT_EQ(ab.size(), 2u);
    EXPECT_EQ(ab[0], 'a');
    EXPECT_EQ(ab[1], 'b');
    // Taking nothing is allowed and does not move the reader.
    EXPECT_EQ(r.Take(0).size(), 0u);
    // Two bytes are left and three are asked for. The call throws, and the two are gone as well,
    // as the next check shows.
    EXPECT_THROW(r.Take(3), StreamReadError);
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteReader, EveryReadErrorSaysTheSame) {
    // The raised errors are copies of one: each still reads as the reader's own error.
    for (int i = 0; i < 3; ++i) {
        try {
            // Raise() does not return, so the FAIL() after it is reached only if nothing was
            // thrown. Repeating it shows that one raised error leaves the next one intact.
            StreamReadError::Raise();
            FAIL() << "nothing raised";
        } catch (const HotSpotsError& e) {
            // The error is caught through its base class. The cast checks that the derived type
            // survived the copying, which a copy made as the base would lose.
            EXPECT_NE(dynamic_cast<const StreamReadError*>(&e), nullptr);
            EXPECT_STREQ(e.what(), "Stream read error");
        }
    }
}

TEST(SpotsBlock, ARectangleCutInItsCoordinatesKeepsThoseRead) {
    THotSpots list;
    // All the fields before the coordinates are whole, and two of the four coordinates follow.
    const Bytes block = Block().I32(0).I32(1).U8(1).I32(7).U8(1).Text("").I32(10).I32(20).Get();
    Bytes cut = block;
    cut.push_back(0x05); // one byte of the third coordinate
    EXPECT_EQ(ErrorOf([&] { list.ReadSpots(cut); }), "Stream read error");
    ASSERT_EQ(list.Count(), 1);
    // The single byte 0x05 lands in the low end of the third coordinate, giving 5, and the fourth
    // keeps its initial 0. There are still four coordinates.
    EXPECT_EQ(list.Items(0)->Coords(), (std::vector<std::int32_t>{10, 20, 5, 0}));
}
