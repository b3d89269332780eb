// One record of a shape file in memory: a class per kind of geometry that reads and
// writes its own record content, keeps a cached box and the record's attribute
// values, answers point hit tests and converts its coordinates.
#pragma once

#include "online/shapes/ShapeTypes.h"
#include "platform/stream/Persistent.h"

#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace kx {

class TFiler;

class TShapeShape : public TPersistent {
    KX_PERSISTENT_CLASS()
public:
    TShapeShape() = default;
    TShapeShape(const TShapeShape&) = delete;
    TShapeShape& operator=(const TShapeShape&) = delete;

    virtual TShapeShapeType ShapeType() const = 0;
    virtual int32_t TotalNumPoints() const = 0;
    virtual void ConvertCoordinate(ICoordinateConverter& coordinateConverter) = 0;
    virtual bool isValid() const { return true; }
    virtual bool fix() { return true; }
    virtual std::unique_ptr<TShapeShape> clone() const = 0;
    // Recomputes the shape's own box and widens b to hold it.
    virtual void updateBoundaryBox(TShapeBoundingBoxXYZM& b) = 0;
    virtual bool isPointCovered(double x, double y) const = 0;
    // Appends the record (header included); answers the bytes written.
    virtual int32_t writeShape(TStream& fileStream, int32_t recordNumber) = 0;
    // Reads the content after the record's type code; shapeSize is the content length
    // less the code's 4 bytes. Answers the bytes consumed.
    virtual int64_t readShape(TStream& fileStream, int32_t shapeType, int64_t shapeSize) = 0;

    // The cached box, computed first when it never was.
    void getBoundaryBox(TShapeBoundingBoxXY& b) const;
    const TShapeBoundingBoxXY& CachedBox() const { return mBoundingBoxXY; }

    // The attribute values in field order; reading creates the list.
    QStringList& FieldValueArray();
    void SetFieldValueArray(std::unique_ptr<QStringList> values) { mFieldValueArray = std::move(values); }
    bool HasFieldValueArray() const { return bool(mFieldValueArray); }
    // Trimmed of blanks and control characters; empty outside the list.
    QString FieldValue(int i) const;
    // Replaces a value; nothing outside the list.
    void SetFieldValue(int i, const QString& value);
    void addFieldFirst(const QString& value, int fieldSize);
    void addField(const QString& value, int fieldSize);
    // Numbers are right-aligned in fieldSize characters; a longer text is cut.
    void addField(int32_t value, int fieldSize);
    void addField(double value, int fieldSize, int numDecimals);
    void removeAllField();

    void DefineProperties(TFiler& filer) override;

protected:
    void AssignTo(TPersistent& dest) const override;
    void CopyBaseTo(TShapeShape& dest) const;

    std::unique_ptr<QStringList> mFieldValueArray;
    mutable TShapeBoundingBoxXY mBoundingBoxXY;
};

class TShapeNullShape : public TShapeShape {
    KX_PERSISTENT_CLASS()
public:
    TShapeShapeType ShapeType() const override { return stNullShape; }
    int32_t TotalNumPoints() const override { return 0; }
    void ConvertCoordinate(ICoordinateConverter&) override {}
    std::unique_ptr<TShapeShape> clone() const override;
    void updateBoundaryBox(TShapeBoundingBoxXYZM&) override {}
    bool isPointCovered(double, double) const override { return false; }
    int32_t writeShape(TStream& fileStream, int32_t recordNumber) override;
    int64_t readShape(TStream& fileStream, int32_t shapeType, int64_t shapeSize) override;
};

class TShapePointShape : public TShapeShape {
    KX_PERSISTENT_CLASS()
public:
    TShapePointShape() = default;
    TShapePointShape(double x, double y) : mPoint(x, y) {}
    TShapeShapeType ShapeType() const override { return stPoint; }
    int32_t TotalNumPoints() const override { return 1; }
    void ConvertCoordinate(ICoordinateConverter& c) override;
    std::unique_ptr<TShapeShape> clone() const override;
    void updateBoundaryBox(TShapeBoundingBoxXYZM& b) override;
    bool isPointCovered(double x, double y) const override { return x == mPoint.X && y == mPoint.Y; }
    int32_t writeShape(TStream& fileStream, int32_t recordNumber) override;
    int64_t readShape(TStream& fileStream, int32_t shapeType, int64_t shapeSize) override;

    const TShapeDoublePoint& Point() const { return mPoint; }
    void SetPoint(const TShapeDoublePoint& p) { mPoint = p; }
    double X() const { return mPoint.X; }
    double Y() const { return mPoint.Y; }

private:
    TShapeDoublePoint mPoint;
};

class TShapePointXYZShape : public TShapeShape {
    KX_PERSISTENT_CLASS()
public:
    TShapePointXYZShape() = default;
    TShapePointXYZShape(double x, double y, double z) : mPoint(x, y, z) {}
    TShapeShapeType ShapeType() const override { return stPointXYZ; }
    int32_t TotalNumPoints() const override { return 1; }
    void ConvertCoordinate(ICoordinateConverter& c) override;
    std::unique_ptr<TShapeShape> clone() const override;
    void updateBoundaryBox(TShapeBoundingBoxXYZM& b) override;
    bool isPointCovered(double x, double y) const override { return x == mPoint.X && y == mPoint.Y; }
    int32_t writeShape(TStream& fileStream, int32_t recordNumber) override;
    int64_t readShape(TStream& fileStream, int32_t shapeType, int64_t shapeSize) override;

    const TShapeDoubleXYZPoint& Point() const { return mPoint; }
    void SetPoint(const TShapeDoubleXYZPoint& p) { mPoint = p; }
    double X() const { return mPoint.X; }
    double Y() const { return mPoint.Y; }
    double Z() const { return mPoint.Z; }

private:
    TShapeDoubleXYZPoint mPoint;
};

class TShapeMultiPointShape : public TShapeShape {
    KX_PERSISTENT_CLASS()
public:
    TShapeMultiPointShape() = default;
    explicit TShapeMultiPointShape(std::vector<TShapeDoublePoint> points) : mPoints(std::move(points)) {}
    TShapeShapeType ShapeType() const override { return stMultiPoint; }
    int32_t TotalNumPoints() const override { return int32_t(mPoints.size()); }
    void ConvertCoordinate(ICoordinateConverter& c) override;
    std::unique_ptr<TShapeShape> clone() const override;
    void updateBoundaryBox(TShapeBoundingBoxXYZM& b) override;
    bool isPointCovered(double x, double y) const override;
    int32_t writeShape(TStream& fileStream, int32_t recordNumber) override;
    int64_t readShape(TStream& fileStream, int32_t shapeType, int64_t shapeSize) override;

    void addPoint(const TShapeDoublePoint& p) { mPoints.push_back(p); }
    void addPoint(double x, double y) { mPoints.emplace_back(x, y); }
    // Raises the list's index error outside the list.
    const TShapeDoublePoint& Item(int i) const;
    std::vector<TShapeDoublePoint>& Points() { return mPoints; }
    void SetPoints(std::vector<TShapeDoublePoint> points) { mPoints = std::move(points); }

private:
    std::vector<TShapeDoublePoint> mPoints;
};

class TShapeMultiPointXYZShape : public TShapeShape {
    KX_PERSISTENT_CLASS()
public:
    TShapeMultiPointXYZShape() = default;
    explicit TShapeMultiPointXYZShape(std::vector<TShapeDoubleXYZPoint> points) : mPoints(std::move(points)) {}
    TShapeShapeType ShapeType() const override { return stMultiPointXYZ; }
    int32_t TotalNumPoints() const override { return int32_t(mPoints.size()); }
    void ConvertCoordinate(ICoordinateConverter& c) override;
    std::unique_ptr<TShapeShape> clone() const override;
    void updateBoundaryBox(TShapeBoundingBoxXYZM& b) override;
    bool isPointCovered(double x, double y) const override;
    int32_t writeShape(TStream& fileStream, int32_t recordNumber) override;
    int64_t readShape(TStream& fileStream, int32_t shapeType, int64_t shapeSize) override;

    void addPoint(const TShapeDoubleXYZPoint& p) { mPoints.push_back(p); }
    void addPoint(double x, double y, double z) { mPoints.emplace_back(x, y, z); }
    const TShapeDoubleXYZPoint& Item(int i) const;
    std::vector<TShapeDoubleXYZPoint>& Points() { return mPoints; }
    void SetPoints(std::vector<TShapeDoubleXYZPoint> points) { mPoints = std::move(points); }
    double ZMin() const { return mBoundingBoxZMin; }
    double ZMax() const { return mBoundingBoxZMax; }

private:
    std::vector<TShapeDoubleXYZPoint> mPoints;
    double mBoundingBoxZMin = ShapeMaxDouble;
    double mBoundingBoxZMax = -ShapeMaxDouble;
};

// What the 2D and XYZ poly-lines share: a list of parts, each a list of points.
template <class P>
class TShapePartsShape : public TShapeShape {
public:
    using TPart = std::vector<P>;
    TShapePartsShape() = default;
    explicit TShapePartsShape(TPart part) { mPolygons.push_back(std::move(part)); }

    int32_t TotalNumPoints() const override;
    void ConvertCoordinate(ICoordinateConverter& c) override;
    bool isValid() const override;
    bool fix() override;

    int NumParts() const { return int(mPolygons.size()); }
    // Parts and points outside the lists raise the list's index error.
    const TPart& Part(int i) const;
    TPart& Part(int i);
    int NumPoints(int i) const { return int(Part(i).size()); }
    const P& Point(int partIndex, int pointIndex) const;
    // Replaces a point, or appends it when pointIndex is the part's count.
    void setPoint(int partIndex, int pointIndex, const P& point);
    // Appends to a part; missing parts are made first.
    void addPoint(int part, const P& point);
    void addPolygon(TPart polygon) { mPolygons.push_back(std::move(polygon)); }
    const std::vector<TPart>& Parts() const { return mPolygons; }

protected:
    // The even-odd crossing test of one ring.
    static bool RingContains(const TPart& ring, double x, double y);
    bool InBox(double x, double y) const;
    void EnsurePart(int part);
    void deletePartAt(int i) { mPolygons.erase(mPolygons.begin() + i); }

    std::vector<TPart> mPolygons;
};

class TShapePolyLineShape : public TShapePartsShape<TShapeDoublePoint> {
    KX_PERSISTENT_CLASS()
public:
    using TShapePartsShape::TShapePartsShape;
    TShapeShapeType ShapeType() const override { return stPolyLine; }
    std::unique_ptr<TShapeShape> clone() const override;
    void updateBoundaryBox(TShapeBoundingBoxXYZM& b) override;
    bool isPointCovered(double x, double y) const override;
    int32_t writeShape(TStream& fileStream, int32_t recordNumber) override;
    int64_t readShape(TStream& fileStream, int32_t shapeType, int64_t shapeSize) override;
    void DefineProperties(TFiler& filer) override;

    using TShapePartsShape::addPoint;
    void addPoint(int part, double x, double y) { addPoint(part, TShapeDoublePoint(x, y)); }
    void insertPoint(int part, int index, double x, double y);
    void deletePoint(int partIndex, int pointIndex);
    void deletePart(int partIndex);
    void clear() { mPolygons.clear(); }

protected:
    void AssignTo(TPersistent& dest) const override;
};

class TShapePolyLineXYZShape : public TShapePartsShape<TShapeDoubleXYZPoint> {
    KX_PERSISTENT_CLASS()
public:
    using TShapePartsShape::TShapePartsShape;
    TShapeShapeType ShapeType() const override { return stPolyLineXYZ; }
    std::unique_ptr<TShapeShape> clone() const override;
    void updateBoundaryBox(TShapeBoundingBoxXYZM& b) override;
    bool isPointCovered(double x, double y) const override;
    int32_t writeShape(TStream& fileStream, int32_t recordNumber) override;
    int64_t readShape(TStream& fileStream, int32_t shapeType, int64_t shapeSize) override;

    using TShapePartsShape::addPoint;
    void addPoint(int part, double x, double y, double z) { addPoint(part, TShapeDoubleXYZPoint(x, y, z)); }
    double ZMin() const { return mBoundingBoxZMin; }
    double ZMax() const { return mBoundingBoxZMax; }

protected:
    double mBoundingBoxZMin = ShapeMaxDouble;
    double mBoundingBoxZMax = -ShapeMaxDouble;
};

// A new, empty shape of a kind read from a file.
std::unique_ptr<TShapeShape> CreateShapeOfType(TShapeShapeType kind);

// Fits a text into size characters: cut when longer, padded with blanks on the left.
QString ShapeFitToSize(const QString& text, int size);
// Leading and trailing blanks and control characters removed.
QString ShapeTrim(const QString& text);

}  // namespace kx
