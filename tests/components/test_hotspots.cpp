// SPDX-License-Identifier: MIT
// The spot list: containment, lookup by point and by ID, copying, removal.
#include "HotImage.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace vostrel;

namespace {

std::unique_ptr<TSpot> Rect(int id, int l, int t, int r, int b) {
    auto spot = std::make_unique<TSpot>(TSpot::kRectangle);
    spot->ID = id;
    spot->SetRect(l, t, r, b);
    return spot;
}

// A square 0..20 with a square hole 5..15, traced as one polygon: even-odd leaves the hole out.
std::unique_ptr<TSpot> Ring(int id) {
    auto spot = std::make_unique<TSpot>(TSpot::kPolygon);
    spot->ID = id;
    const std::vector<QPoint> pts{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0},
                                  {5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}};
    spot->SetPoints(pts);
    return spot;
}

std::unique_ptr<TSpot> Ellipse(int id, int l, int t, int r, int b) {
    auto spot = std::make_unique<TSpot>(TSpot::kEllipse);
    spot->ID = id;
    spot->SetRect(l, t, r, b);
    return spot;
}

} // namespace

TEST(TSpot, ConstructionDefaults) {
    TSpot poly(TSpot::kPolygon);
    EXPECT_TRUE(poly.Coords().empty());
    TSpot ell(TSpot::kEllipse);
    EXPECT_EQ(ell.Coords(), (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_TRUE(ell.IsActive());
    EXPECT_EQ(ell.ID, 0);
    EXPECT_EQ(ell.MaskItem(), nullptr);
    EXPECT_EQ(ell.OwnerList(), nullptr);
}

TEST(TSpot, ContainmentTable) {
    auto rect = Rect(0, 10, 20, 30, 40);
    auto ring = Ring(1);
    auto ell = Ellipse(2, 0, 0, 40, 20);
    struct Case {
        const TSpot* spot;
        QPoint p;
        bool in;
    };
    const Case cases[] = {
        // Rectangle: left and top edges inside, right and bottom edges outside.
        {rect.get(), {10, 20}, true},
        {rect.get(), {29, 39}, true},
        {rect.get(), {30, 25}, false},
        {rect.get(), {15, 40}, false},
        {rect.get(), {9, 25}, false},
        {rect.get(), {15, 19}, false},
        // Even-odd polygon: the inner square is a hole.
        {ring.get(), {2, 2}, true},
        {ring.get(), {18, 10}, true},
        {ring.get(), {10, 10}, false},
        {ring.get(), {25, 10}, false},
        // Ellipse inscribed in 0..40 x 0..20: the centre in, the box's corners out.
        {ell.get(), {20, 10}, true},
        {ell.get(), {35, 10}, true},
        {ell.get(), {2, 2}, false},
        {ell.get(), {38, 18}, false},
        {ell.get(), {45, 10}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.spot->ContainsPoint(c.p), c.in)
            << "spot " << c.spot->ID << " at " << c.p.x() << "," << c.p.y();
    }
}

TEST(TSpot, RegionIsCachedWhileInsideAndGivenUpOutside) {
    auto ring = Ring(0);
    auto rect = Rect(1, 0, 0, 10, 10);
    EXPECT_TRUE(ring->ContainsPoint({2, 2}));
    EXPECT_TRUE(ring->HasCachedRegion());
    EXPECT_FALSE(ring->ContainsPoint({10, 10}));
    EXPECT_FALSE(ring->HasCachedRegion());
    // Rectangles are tested arithmetically and never build one.
    EXPECT_TRUE(rect->ContainsPoint({5, 5}));
    EXPECT_FALSE(rect->HasCachedRegion());
    // New coordinates drop the cached region, and the new shape counts.
    EXPECT_TRUE(ring->ContainsPoint({2, 2}));
    const std::vector<QPoint> tri{{100, 100}, {120, 100}, {100, 120}};
    ring->SetPoints(tri);
    EXPECT_FALSE(ring->HasCachedRegion());
    EXPECT_FALSE(ring->ContainsPoint({2, 2}));
    EXPECT_TRUE(ring->ContainsPoint({105, 105}));
}

TEST(TSpot, UnknownShapeIsNeverFoundByPoint) {
    TSpot odd(7);
    odd.SetRect(0, 0, 10, 10);
    EXPECT_FALSE(odd.CreateRegion().has_value());
    EXPECT_FALSE(odd.ContainsPoint({5, 5}));
}

TEST(TSpot, EmptyMaskItemRemovesTheItem) {
    TSpot spot;
    TSpotMaskItem item;
    item.States = 1;
    item.Position[0] = {3, 4};
    spot.SetMaskItem(item);
    ASSERT_NE(spot.MaskItem(), nullptr);
    EXPECT_EQ(*spot.MaskItem(), item);
    item.States = 0;
    spot.SetMaskItem(item);
    EXPECT_EQ(spot.MaskItem(), nullptr);
}

TEST(THotSpots, IndexAtSkipsInactiveAndEarlierWins) {
    THotSpots list;
    list.Add(Rect(10, 0, 0, 50, 50))->Active = 0; // inactive, on top of everything
    list.Add(Rect(11, 0, 0, 30, 30));
    list.Add(Rect(12, 20, 20, 50, 50)); // overlaps the one before
    list.Add(Ring(13))->SetRect(0, 0, 0, 0);
    EXPECT_EQ(list.IndexAt({5, 5}), 1);
    EXPECT_EQ(list.IndexAt({25, 25}), 1);
    EXPECT_EQ(list.IndexAt({40, 40}), 2);
    EXPECT_EQ(list.IndexAt({60, 60}), -1);
    EXPECT_EQ(list.SpotAt({40, 40}), list.Items(2));
    EXPECT_EQ(list.SpotAt({60, 60}), nullptr);
    list.Items(0)->Active = 2; // any non-zero byte is active
    EXPECT_EQ(list.IndexAt({5, 5}), 0);
}

TEST(THotSpots, FindByIdFindsInactiveAndTheEarlierOfTwins) {
    THotSpots list;
    list.Add(Rect(5, 0, 0, 1, 1))->Active = 0;
    list.Add(Rect(7, 0, 0, 1, 1));
    list.Add(Rect(7, 0, 0, 1, 1));
    EXPECT_EQ(list.FindByID(5), list.Items(0));
    EXPECT_EQ(list.FindByID(7), list.Items(1));
    EXPECT_EQ(list.FindByID(8), nullptr);
}

TEST(THotSpots, ItemsOutsideTheListThrows) {
    THotSpots list;
    list.Add(Rect(0, 0, 0, 1, 1));
    for (int bad : {-1, 1, 1000}) {
        try {
            list.Items(bad);
            ADD_FAILURE() << bad;
        } catch (const ListError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "List index out of bounds (" + std::to_string(bad) + ")");
        }
    }
}

TEST(THotSpots, AssignMakesDeepCopies) {
    THotSpots source;
    TSpot* a = source.Add(Ring(1));
    a->HintText = "zero";
    a->Active = 0;
    TSpotMaskItem item;
    item.States = 3;
    item.Position = {{{1, 2}, {3, 4}}};
    a->SetMaskItem(item);
    source.Add(Ellipse(2, 0, 0, 8, 8));

    THotSpots copy;
    copy.Add(Rect(99, 0, 0, 1, 1));
    copy.Assign(source);
    ASSERT_EQ(copy.Count(), 2);
    TSpot* c = copy.Items(0);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->OwnerList(), &copy);
    EXPECT_EQ(c->Shape(), TSpot::kPolygon);
    EXPECT_EQ(c->Coords(), a->Coords());
    EXPECT_EQ(c->HintText, "zero");
    EXPECT_EQ(c->Active, 0);
    EXPECT_EQ(c->ID, 1);
    ASSERT_NE(c->MaskItem(), nullptr);
    EXPECT_NE(c->MaskItem(), a->MaskItem());
    EXPECT_EQ(*c->MaskItem(), item);
    EXPECT_EQ(copy.Items(1)->Shape(), TSpot::kEllipse);
    EXPECT_EQ(copy.Items(1)->MaskItem(), nullptr);
    EXPECT_EQ(copy.WriteSpots(), source.WriteSpots());

    // Changing either side leaves the other alone.
    TSpotMaskItem other;
    other.States = 1;
    other.Position[0] = {50, 60};
    a->SetMaskItem(other);
    a->SetRect(0, 0, 0, 0);
    EXPECT_EQ(*c->MaskItem(), item);
    EXPECT_EQ(c->PointCount(), 10);
    c->SetMaskItem(TSpotMaskItem{});
    EXPECT_EQ(*a->MaskItem(), other);

    copy.Assign(copy); // a list assigned to itself keeps its spots
    EXPECT_EQ(copy.Count(), 2);
}

TEST(THotSpots, RemoveHandsTheSpotBackAndClearFreesAll) {
    THotSpots list;
    TSpot* a = list.Add(Rect(1, 0, 0, 1, 1));
    TSpot* b = list.Add(Rect(2, 0, 0, 1, 1));
    list.Add(Rect(3, 0, 0, 1, 1));
    std::unique_ptr<TSpot> removed = list.Remove(b);
    ASSERT_EQ(removed.get(), b);
    EXPECT_EQ(b->OwnerList(), nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(1)->ID, 3);
    EXPECT_EQ(list.Remove(b), nullptr); // no longer in the list
    EXPECT_EQ(list.IndexOf(b), -1);

    // A spot freed while in a list takes itself out.
    delete a;
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->ID, 3);

    // Moving a spot to another list takes it out of the first.
    THotSpots other;
    other.Add(std::move(removed));
    TSpot* moved = other.Items(0);
    list.Add(other.Remove(moved));
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(moved->OwnerList(), &list);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.HasMaskItems());
}

TEST(TSpot, HugeCoordinatesStillGiveAUsableRegion) {
    // Stored coordinates far beyond any picture: the spot is tested as if cut at the edge of
    // the largest picture (4096 pixels), and its region is neither empty nor built from wrapped
    // values.
    TSpot spot(TSpot::kPolygon);
    spot.SetCoords({0, 0, 2097152186, 0, 0, 1879048215});
    EXPECT_TRUE(spot.ContainsPoint({100, 100}));
    EXPECT_FALSE(spot.ContainsPoint({-5, 100}));
    ASSERT_NE(spot.GetRegion(), nullptr);
    EXPECT_EQ(spot.GetRegion()->boundingRect().topLeft(), QPoint(0, 0));
    TSpot ell(TSpot::kEllipse);
    ell.SetRect(std::numeric_limits<std::int32_t>::min(), -10,
                std::numeric_limits<std::int32_t>::max(), 10);
    EXPECT_TRUE(ell.ContainsPoint({0, 0}));
}
