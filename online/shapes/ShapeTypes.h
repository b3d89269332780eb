// The value types shared by the shape-file classes: kinds of geometry and their file
// codes, points, bounding boxes, the coordinate converter, and the explicit
// little- and big-endian field codecs every shape-file reader and writer uses.
#pragma once

#include "platform/rtl/SysUtils.h"
#include "platform/stream/Streams.h"

#include <QtCore/QString>

#include <cstdint>
#include <limits>

namespace kx {

// Every failure of the shape-file classes: a fixed English text.
class EShapeError : public Exception {
public:
    using Exception::Exception;
};

enum TShapeShapeType : uint8_t {
    stInvalid,
    stNullShape,
    stPoint,
    stMultiPoint,
    stPolyLine,
    stPolygon,
    stPointXYZ,
    stMultiPointXYZ,
    stPolyLineXYZ,
    stPolygonXYZ,
};

// How the Z and measure variants of the format are mapped when a file is read.
enum TShapeAllowedTypes : uint8_t { satXY = 0, satXYZ = 1 };

struct TShapeDoublePoint {
    double X = 0;
    double Y = 0;
    TShapeDoublePoint() = default;
    TShapeDoublePoint(double x, double y) : X(x), Y(y) {}
    bool operator==(const TShapeDoublePoint&) const = default;
};

struct TShapeDoubleXYZPoint {
    double X = 0;
    double Y = 0;
    double Z = 0;
    TShapeDoubleXYZPoint() = default;
    TShapeDoubleXYZPoint(double x, double y, double z) : X(x), Y(y), Z(z) {}
    bool operator==(const TShapeDoubleXYZPoint&) const = default;
};

constexpr double ShapeMaxDouble = std::numeric_limits<double>::max();

struct TShapeBoundingBoxXY {
    double xMin = ShapeMaxDouble;
    double yMin = ShapeMaxDouble;
    double xMax = -ShapeMaxDouble;
    double yMax = -ShapeMaxDouble;
    void Reset()
    {
        xMin = yMin = ShapeMaxDouble;
        xMax = yMax = -ShapeMaxDouble;
    }
    void Update(const TShapeBoundingBoxXY& bb);
};

struct TShapeBoundingBoxXYZM {
    double xMin = ShapeMaxDouble;
    double yMin = ShapeMaxDouble;
    double xMax = -ShapeMaxDouble;
    double yMax = -ShapeMaxDouble;
    double zMin = ShapeMaxDouble;
    double zMax = -ShapeMaxDouble;
    double mMin = ShapeMaxDouble;
    double mMax = -ShapeMaxDouble;
    void Reset() { *this = TShapeBoundingBoxXYZM(); }
};

// Supplied by callers that convert coordinates (map projections); none is built in.
class ICoordinateConverter {
public:
    virtual ~ICoordinateConverter() = default;
    virtual TShapeDoublePoint Convert(const TShapeDoublePoint& point) = 0;
};

// "Null", "Points", "Multipoints", "Lines", "Polygons"; "Unknown" for the rest.
QString ShapeTypeToName(TShapeShapeType kind);
// The 32-bit code of the file format; "Not valid shape type" for a kind without one.
int32_t ShapeTypeToFileCode(TShapeShapeType kind);
// The kind kept for a code read from a file; "Not valid shape type in shape file"
// for a code that has none (MultiPatch among them).
TShapeShapeType FileCodeToShapeType(int32_t code, TShapeAllowedTypes allowTypes);

// Fields of the format, read and written byte by byte in their stated order, so the
// host's order and alignment never matter. Reads raise EReadError at the end.
namespace shapeio {
int32_t ReadInt32LE(TStream& s);
int32_t ReadInt32BE(TStream& s);
double ReadDoubleLE(TStream& s);
void WriteInt32LE(TStream& s, int32_t v);
void WriteInt32BE(TStream& s, int32_t v);
void WriteDoubleLE(TStream& s, double v);
int32_t Int32LE(const uint8_t* p);
int32_t Int32BE(const uint8_t* p);
uint16_t UInt16LE(const uint8_t* p);
double DoubleLE(const uint8_t* p);
void PutInt32LE(uint8_t* p, int32_t v);
void PutInt32BE(uint8_t* p, int32_t v);
void PutUInt16LE(uint8_t* p, uint16_t v);
void PutDoubleLE(uint8_t* p, double v);
}  // namespace shapeio

}  // namespace kx
