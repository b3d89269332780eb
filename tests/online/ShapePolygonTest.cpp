// Polygon rings: orientation, validity and closing, and the two hole rules of the
// point tests and the row classifier.
#include "tests/online/ShapeTestSupport.h"

#include <cmath>

namespace kx {
namespace {

using shapetest::Square;

template <class Poly>
void AddShapeRing(Poly& poly, const std::vector<TShapeDoublePoint>& ring)
{
    const int part = poly.NumParts();
    for (const auto& p : ring) {
        if constexpr (std::is_same_v<Poly, TShapePolygonXYZShape>)
            poly.addPoint(part, TShapeDoubleXYZPoint(p.X, p.Y, 0));
        else
            poly.addPoint(part, p);
    }
}

TEST(ShapePolygon, AreaSignTellsOuterRingsFromHoles)
{
    TShapePolygonShape flat;
    TShapePolygonXYZShape xyz;
    for (bool ccw : {false, true}) {
        AddShapeRing(flat, Square(0, 0, 1, ccw));
        AddShapeRing(xyz, Square(0, 0, 1, ccw));
    }
    EXPECT_DOUBLE_EQ(flat.area(0), 1);
    EXPECT_DOUBLE_EQ(flat.area(1), -1);
    EXPECT_DOUBLE_EQ(xyz.area(0), 2);
    EXPECT_DOUBLE_EQ(xyz.area(1), -2);
    EXPECT_FALSE(flat.isHole(0));
    EXPECT_TRUE(flat.isHole(1));
    EXPECT_TRUE(xyz.isHole(1));
    EXPECT_EQ(flat.area(2), 0);
    EXPECT_EQ(xyz.area(7), 0);

    flat.makeHole(0, true);  // clockwise ring reversed
    EXPECT_TRUE(flat.isHole(0));
    const auto once = flat.Part(0);
    flat.makeHole(0, true);  // already a hole: unchanged
    EXPECT_EQ(flat.Part(0), once);
    flat.makeHole(5, true);  // beyond the parts: nothing
    EXPECT_EQ(flat.NumParts(), 2);
}

TEST(ShapePolygon, ValidityAndClosingOfRings)
{
    struct Case {
        std::vector<TShapeDoublePoint> ring;
        bool valid;
        bool fixKeeps;
        int pointsAfterFix;
    } cases[] = {
        {{{0, 0}, {0, 1}, {1, 0}}, true, true, 4},            // 3 distinct points: closed and kept
        {{{0, 0}, {0, 1}, {0, 0}}, false, false, 0},          // 3 points, first equals last
        {{{0, 0}, {0, 1}, {1, 0}, {0, 0}}, true, true, 4},    // closed triangle
        {{{0, 0}, {1, 1}}, false, false, 0},                  // 2 points: 3 after closing, deleted
        {{{0, 0}}, false, false, 0},                          // 1 point: deleted
    };
    for (const Case& c : cases) {
        TShapePolygonShape poly;
        AddShapeRing(poly, c.ring);
        EXPECT_EQ(poly.isValid(), c.valid) << c.ring.size();
        EXPECT_EQ(poly.fix(), c.fixKeeps) << c.ring.size();
        if (c.fixKeeps) {
            EXPECT_EQ(poly.NumPoints(0), c.pointsAfterFix);
            EXPECT_EQ(poly.Point(0, 0), poly.Point(0, c.pointsAfterFix - 1));
        } else {
            EXPECT_EQ(poly.NumParts(), 0);
        }
    }
    // The XYZ class also compares Z when it decides whether a ring is closed.
    TShapePolygonXYZShape z;
    z.addPoint(0, 0, 0, 0);
    z.addPoint(0, 0, 1, 0);
    z.addPoint(0, 0, 0, 5);
    EXPECT_TRUE(z.isValid());
}

TEST(ShapePolygon, BorderPointsFollowTheHalfOpenCrossingRule)
{
    TShapePolygonShape sq;
    AddShapeRing(sq, Square(0, 0, 2));
    struct Case {
        double x, y;
        bool covered;
    } cases[] = {
        {1, 1, true},   {1, 0, true},    // bottom edge: inside
        {1, 2, false},                   // top edge: outside
        {0, 1, true},   {2, 1, false},   // left edge in, right edge out
        {0, 0, true},   {2, 2, false},   // corners pass the box test, then the crossing rule
        {-0.1, 1, false}, {1, 2.1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(sq.isPointCovered(c.x, c.y), c.covered) << c.x << "," << c.y;
}

TEST(ShapePolygon, IslandInALakeUnderBothHoleRules)
{
    TShapePolygonShape flat;
    TShapePolygonXYZShape xyz;
    AddShapeRing(flat, Square(0, 0, 10));
    AddShapeRing(flat, Square(2, 2, 6, true));  // the lake
    AddShapeRing(flat, Square(4, 4, 2));        // the island
    AddShapeRing(xyz, Square(0, 0, 10));
    AddShapeRing(xyz, Square(2, 2, 6, true));
    AddShapeRing(xyz, Square(4, 4, 2));
    struct Case {
        double x, y;
        bool ordered, anyHole;
    } cases[] = {{5, 5, true, false}, {3, 3, false, false}, {1, 1, true, true}, {11, 1, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(flat.isPointCovered(c.x, c.y), c.ordered) << c.x;
        EXPECT_EQ(flat.isPointCoveredOrdered(c.x, c.y), c.ordered) << c.x;
        EXPECT_EQ(xyz.isPointCoveredOrdered(c.x, c.y), c.ordered) << c.x;
        EXPECT_EQ(xyz.isPointCovered(c.x, c.y), c.anyHole) << c.x;
    }
    EXPECT_TRUE(flat.isPointInPart(1, 3, 3));
    EXPECT_FALSE(flat.isPointInPart(2, 3, 3));
}

TEST(ShapePolygon, RowClassifierMarksCoveredSamples)
{
    TShapePolygonShape poly;
    AddShapeRing(poly, Square(0, 0, 10));
    AddShapeRing(poly, Square(2, 2, 6, true));
    AddShapeRing(poly, Square(4, 4, 2));
    // Samples x = 0 .. 12 on the row y = 5. A sample on which a crossing falls turns
    // covered when the ring's walk enters there: the outer ring's 0 and 10, the
    // island's 4 and 6, the lake's 2 (its edge at 8 is walked first, so 8 stays land).
    std::vector<EShapePolygonCheck> row(13, spcMaybeNo);
    poly.isPointsCoveredOrdered(5, 0, 1, row);
    const EShapePolygonCheck Y = spcYes, N = spcNo;
    EXPECT_EQ(row, (std::vector<EShapePolygonCheck>{Y, Y, N, N, Y, Y, Y, N, Y, Y, Y, N, N}));
    // Away from the crossings the samples agree with the point test.
    std::vector<EShapePolygonCheck> fine(60, spcMaybeNo);
    poly.isPointsCoveredOrdered(5, -2.6, 0.25, fine);
    for (size_t k = 0; k < fine.size(); ++k) {
        const double x = -2.6 + 0.25 * double(k);
        if (std::abs(x - std::round(x)) < 0.2 && std::round(x) >= 0 && std::round(x) <= 10) continue;
        EXPECT_EQ(fine[k], poly.isPointCovered(x, 5) ? spcYes : spcNo) << x;
    }
    // Outside the y range: undecided samples become No, decided ones stay.
    std::vector<EShapePolygonCheck> above{spcMaybeYes, spcYes, spcMaybeNo, spcNo};
    poly.isPointsCoveredOrdered(20, 0, 1, above);
    EXPECT_EQ(above, (std::vector<EShapePolygonCheck>{spcNo, spcYes, spcNo, spcNo}));
    // A zero step does not index outside the row.
    std::vector<EShapePolygonCheck> degenerate(3, spcMaybeNo);
    poly.isPointsCoveredOrdered(5, 0, 0, degenerate);
    for (auto s : degenerate) EXPECT_TRUE(s == spcYes || s == spcNo);
}

TEST(ShapePolygon, CopyFromAndReverse)
{
    TShapePolyLineShape line;
    line.addPoint(0, 1, 1);
    line.addPoint(0, 2, 2);
    line.addPoint(1, 3, 3);
    TShapePolygonShape poly;
    poly.addField(QStringLiteral("kept"), 4);
    poly.CopyFrom(line);
    EXPECT_EQ(poly.NumParts(), 2);
    EXPECT_EQ(poly.FieldValue(0), "kept");
    poly.reverse(0);
    EXPECT_EQ(poly.Point(0, 0).X, 2);
    EXPECT_THROW(poly.reverse(4), EListError);
}

}  // namespace
}  // namespace kx
