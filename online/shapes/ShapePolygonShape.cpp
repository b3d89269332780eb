/*
 * Tests points against polygons made of rings, and checks, repairs, copies and turns those rings,
 * for 2D and XYZ points. Templates in the unnamed namespace do the work both classes share.
 * Coverage rests on an even-odd crossing test of single rings, after which isHole and the ring
 * order settle the answer, for one point or for a whole row of samples. The classes differ in
 * isPointCovered: in 2D the last ring holding the point decides, in XYZ one hole holding it is
 * enough to exclude it.
 */
#include "online/shapes/ShapePolygonShape.h"

#include <algorithm>
#include <cmath>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TShapePolygonShape, TShapePolyLineShape)
KX_DEFINE_PERSISTENT_CLASS(TShapePolygonXYZShape, TShapePolyLineXYZShape)

namespace {

// Flips inside for each edge crossed to the right of the point. The half-open Y test counts a
// shared corner once and skips level edges, so the division never meets zero. For the square (0,0)
// (0,2) (2,2) (2,0) and the point (1,1) only the edge at X 2 flips, giving true. With no points, n
// - 1 wraps but the loop does not run.
template <class Ring>
bool RingHolds(const Ring& ring, double x, double y)
{
    bool inside = false;
    const size_t n = ring.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const auto& pi = ring[i];
        const auto& pj = ring[j];
        if (((pi.Y <= y && y < pj.Y) || (pj.Y <= y && y < pi.Y)) &&
            x < (pj.X - pi.X) * (y - pi.Y) / (pj.Y - pi.Y) + pi.X)
            inside = !inside;
    }
    return inside;
}

bool ShapeBoxHolds(const TShapeShape& shape, double x, double y)
{
    TShapeBoundingBoxXY b;
    shape.getBoundaryBox(b);
    return x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax;
}

// The last ring that holds the point decides (holes follow the ring they lie in).
template <class Shape>
bool OrderedHoleRule(const Shape& shape, double x, double y)
{
    if (!ShapeBoxHolds(shape, x, y)) return false;
    // With an outer ring 0, a hole 1 and an island 2 inside the hole, a point on the island meets
    // ring 2 first and is covered.
    for (int i = shape.NumParts() - 1; i >= 0; --i)
        if (RingHolds(shape.Part(i), x, y)) return !shape.isHole(i);
    return false;
}

bool SameShapePoint(const TShapeDoublePoint& a, const TShapeDoublePoint& b) { return a.X == b.X && a.Y == b.Y; }
bool SameShapePoint(const TShapeDoubleXYZPoint& a, const TShapeDoubleXYZPoint& b)
{
    // Z counts too, so an XYZ ring that ends above its start is still open.
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

template <class Parts>
bool PolygonValid(const Parts& parts)
{
    // One good ring is enough. A closed triangle has four points, an open one three; A, B, A
    // encloses nothing.
    for (const auto& part : parts) {
        if (part.size() > 3) return true;
        if (part.size() == 3 && !SameShapePoint(part.front(), part.back())) return true;
    }
    return false;
}

// Closes open rings and drops those too small to enclose anything.
template <class Parts>
bool PolygonFix(Parts& parts)
{
    // Runs backwards so that an erase does not shift rings still to be visited.
    for (int i = int(parts.size()) - 1; i >= 0; --i) {
        auto& part = parts[size_t(i)];
        if (part.size() <= 1) {
            parts.erase(parts.begin() + i);
            continue;
        }
        // Closing comes before the size test: A, B, C grows to four points and stays, while A, B
        // becomes A, B, A and is dropped.
        if (!SameShapePoint(part.front(), part.back())) part.push_back(part.front());
        if (part.size() < 4) parts.erase(parts.begin() + i);
    }
    return !parts.empty();
}

// A sample index from a position in sample units, clamped into 0 .. count-1 before
// any conversion (a zero step or a far position must not overflow).
int64_t ClampSampleIndex(double v, int64_t count)
{
    if (std::isnan(v)) return 0;
    return int64_t(std::clamp(v, 0.0, double(count - 1)));
}

// Sample k lies at x0 + k * xdelta. Samples should enter as spcMaybeNo, since spcMaybeYes starts
// with its parity reversed; those already spcYes or spcNo are left alone, and none is undecided on
// return.
template <class Shape>
void ClassifyRow(const Shape& shape, double y, double x0, double xdelta, std::vector<EShapePolygonCheck>& points)
{
    const auto undecided = [](EShapePolygonCheck c) { return c == spcMaybeYes || c == spcMaybeNo; };
    const auto count = int64_t(points.size());
    TShapeBoundingBoxXY b;
    shape.getBoundaryBox(b);
    // An empty row must stay out: the upper bound of -1 would break the precondition of
    // std::clamp.
    if (count > 0 && y >= b.yMin && y <= b.yMax) {
        const int64_t first = ClampSampleIndex(std::floor((b.xMin - x0) / xdelta), count);
        const int64_t last = ClampSampleIndex(std::ceil((b.xMax - x0) / xdelta), count);
        for (int64_t k = 0; k < count; ++k)
            if ((k < first || k > last) && undecided(points[size_t(k)])) points[size_t(k)] = spcNo;
        // Later rings settle their samples first and earlier rings cannot change them, so a hole
        // keeps its spcNo inside the ring around it.
        for (int part = shape.NumParts() - 1; part >= 0; --part) {
            const auto& ring = shape.Part(part);
            const size_t n = ring.size();
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                const auto& pi = ring[i];
                const auto& pj = ring[j];
                if (!((pi.Y <= y && y < pj.Y) || (pj.Y <= y && y < pi.Y))) continue;
                // The crossing in sample units: an upright edge at X 4 with x0 1 and xdelta 0.5
                // gives 6.
                const double at = ((pj.X - pi.X) * (y - pi.Y) / (pj.Y - pi.Y) + pi.X - x0) / xdelta;
                // Halves to even: the rounding mode of the process is the default one.
                const double r = std::nearbyint(at);
                int64_t c;
                // NaN and infinities, which a zero step can give, are sorted out before the
                // conversion to an integer, where they would be undefined.
                if (std::isnan(r) || r <= double(first))
                    c = first;
                else if (r > double(last))
                    continue;  // beyond the polygon's samples: nothing to flip
                else
                    c = int64_t(r);
                if (points[size_t(c)] == spcMaybeNo) points[size_t(c)] = spcMaybeYes;
                for (int64_t k = c + 1; k <= last; ++k) {
                    auto& s = points[size_t(k)];
                    if (s == spcMaybeYes)
                        s = spcMaybeNo;
                    else if (s == spcMaybeNo)
                        s = spcMaybeYes;
                }
            }
            const EShapePolygonCheck decided = shape.isHole(part) ? spcNo : spcYes;
            for (int64_t k = first; k <= last; ++k)
                if (points[size_t(k)] == spcMaybeYes) points[size_t(k)] = decided;
        }
    }
    for (auto& s : points)
        if (undecided(s)) s = spcNo;
}

}  // namespace

// ---- 2D -------------------------------------------------------------------------

bool TShapePolygonShape::isValid() const { return PolygonValid(mPolygons); }
bool TShapePolygonShape::fix() { return PolygonFix(mPolygons); }

std::unique_ptr<TShapeShape> TShapePolygonShape::clone() const
{
    auto c = std::make_unique<TShapePolygonShape>();
    for (int i = 0; i < NumParts(); ++i)
        for (const auto& p : mPolygons[size_t(i)]) c->addPoint(i, p);
    CopyBaseTo(*c);
    return c;
}

bool TShapePolygonShape::isPointCovered(double x, double y) const { return OrderedHoleRule(*this, x, y); }

double TShapePolygonShape::area(int partIndex) const
{
    if (partIndex < 0 || partIndex >= NumParts()) return 0;
    const auto& ring = mPolygons[size_t(partIndex)];
    const size_t n = ring.size();
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % n];
        // The modulo closes an open ring; in a closed one the extra step adds zero. Clockwise
        // rings come out positive: (0,0) (0,1) (1,1) (1,0) sums to -2 and gives 1.
        sum += a.X * b.Y - b.X * a.Y;
    }
    return -0.5 * sum;
}

void TShapePolygonShape::makeHole(int partIndex, bool hole)
{
    if (partIndex < 0 || partIndex >= NumParts()) return;
    // Turning the ring round changes the sign of its area; a ring already in the wanted state is
    // left as it is.
    if (isHole(partIndex) != hole) reverse(partIndex);
}

void TShapePolygonShape::isPointsCoveredOrdered(double y, double x0, double xdelta,
                                                std::vector<EShapePolygonCheck>& points) const
{
    ClassifyRow(*this, y, x0, xdelta, points);
}

void TShapePolygonShape::CopyFrom(const TShapePolyLineShape& source)
{
    // The shape's own rings go first, so source must be a different object.
    mPolygons.clear();
    for (int i = 0; i < source.NumParts(); ++i) {
        EnsurePart(i);
        for (const auto& p : source.Part(i)) addPoint(i, p);
    }
}

void TShapePolygonShape::reverse(int partIndex)
{
    auto& part = Part(partIndex);
    std::reverse(part.begin(), part.end());
}

bool TShapePolygonShape::isPointInPart(int partIndex, double x, double y) const
{
    // Looks at this ring alone, so a point inside a hole's ring also gives true.
    return ShapeBoxHolds(*this, x, y) && RingHolds(Part(partIndex), x, y);
}

// ---- XYZ ------------------------------------------------------------------------

bool TShapePolygonXYZShape::isValid() const { return PolygonValid(mPolygons); }
bool TShapePolygonXYZShape::fix() { return PolygonFix(mPolygons); }

std::unique_ptr<TShapeShape> TShapePolygonXYZShape::clone() const
{
    auto c = std::make_unique<TShapePolygonXYZShape>();
    for (int i = 0; i < NumParts(); ++i)
        for (const auto& p : mPolygons[size_t(i)]) c->addPoint(i, p);
    CopyBaseTo(*c);
    return c;
}

bool TShapePolygonXYZShape::isPointCovered(double x, double y) const
{
    if (!ShapeBoxHolds(*this, x, y)) return false;
    bool covered = false;
    for (int i = 0; i < NumParts(); ++i) {
        if (!RingHolds(mPolygons[size_t(i)], x, y)) continue;
        // Ring order plays no part here: a point on an island within a hole is not covered, though
        // isPointCoveredOrdered accepts it when the island comes after the hole.
        if (isHole(i)) return false;
        covered = true;
    }
    return covered;
}

double TShapePolygonXYZShape::area(int partIndex) const
{
    if (partIndex < 0 || partIndex >= NumParts()) return 0;
    const auto& ring = mPolygons[size_t(partIndex)];
    const size_t n = ring.size();
    double sum = 0;
    for (size_t i = 0, j = n - 1; i < n; j = i++) sum += (ring[j].X + ring[i].X) * (ring[j].Y - ring[i].Y);
    return sum;
}

void TShapePolygonXYZShape::makeHole(int partIndex, bool hole)
{
    if (partIndex < 0 || partIndex >= NumParts()) return;
    if (isHole(partIndex) != hole) {
        auto& part = mPolygons[size_t(partIndex)];
        std::reverse(part.begin(), part.end());
    }
}

bool TShapePolygonXYZShape::isPointCoveredOrdered(double x, double y) const { return OrderedHoleRule(*this, x, y); }

void TShapePolygonXYZShape::isPointsCoveredOrdered(double y, double x0, double xdelta,
                                                   std::vector<EShapePolygonCheck>& points) const
{
    ClassifyRow(*this, y, x0, xdelta, points);
}

}  // namespace kx
