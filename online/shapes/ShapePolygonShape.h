// The polygon records: rings with their orientation (clockwise outer rings,
// counter-clockwise holes), validity and closing, point tests under two hole rules
// and a classifier of the samples of one grid row.
#pragma once

#include "online/shapes/ShapeShape.h"

namespace kx {

// The state of one sample of a row: Yes and No are final, the two Maybes undecided.
enum EShapePolygonCheck : uint8_t { spcYes = 0, spcNo = 1, spcMaybeYes = 2, spcMaybeNo = 3 };

class TShapePolygonShape : public TShapePolyLineShape {
    KX_PERSISTENT_CLASS()
public:
    using TShapePolyLineShape::TShapePolyLineShape;
    TShapeShapeType ShapeType() const override { return stPolygon; }
    bool isValid() const override;
    bool fix() override;
    std::unique_ptr<TShapeShape> clone() const override;
    // The ordered rule: the last ring that holds the point decides.
    bool isPointCovered(double x, double y) const override;

    // Positive for a clockwise ring; 0 outside the parts.
    double area(int partIndex) const;
    bool isHole(int partIndex) const { return area(partIndex) < 0; }
    void makeHole(int partIndex, bool hole);
    bool isPointCoveredOrdered(double x, double y) const { return isPointCovered(x, y); }
    void isPointsCoveredOrdered(double y, double x0, double xdelta, std::vector<EShapePolygonCheck>& points) const;

    // Replaces the parts by copies of source's points (attributes and box stay).
    void CopyFrom(const TShapePolyLineShape& source);
    void reverse(int partIndex);
    bool isPointInPart(int partIndex, double x, double y) const;
};

class TShapePolygonXYZShape : public TShapePolyLineXYZShape {
    KX_PERSISTENT_CLASS()
public:
    using TShapePolyLineXYZShape::TShapePolyLineXYZShape;
    TShapeShapeType ShapeType() const override { return stPolygonXYZ; }
    bool isValid() const override;
    bool fix() override;
    std::unique_ptr<TShapeShape> clone() const override;
    // The any-hole rule: a point inside any hole is not covered.
    bool isPointCovered(double x, double y) const override;

    // Twice the 2D area, same sign; 0 outside the parts.
    double area(int partIndex) const;
    bool isHole(int partIndex) const { return area(partIndex) < 0; }
    void makeHole(int partIndex, bool hole);
    bool isPointCoveredOrdered(double x, double y) const;
    void isPointsCoveredOrdered(double y, double x0, double xdelta, std::vector<EShapePolygonCheck>& points) const;
};

}  // namespace kx
