/*
 * Maps geometry kinds to and from the numeric codes of a shape file, merges bounding boxes, and
 * moves numbers between host values and file bytes. The pointer functions assemble or split a
 * value in the caller's buffer; the stream functions pass a small local buffer through them. Kinds
 * and codes are not one to one, so a code that is read and written back may change.
 */
#include "online/shapes/ShapeTypes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kx {

// An empty box is inverted (largest double as minimum, its negative as maximum), so the first real
// box replaces every bound and merging an empty one changes nothing. Along x, 0..5 merged with
// 3..9 gives 0..9.
void TShapeBoundingBoxXY::Update(const TShapeBoundingBoxXY& bb)
{
    xMin = std::min(xMin, bb.xMin);
    yMin = std::min(yMin, bb.yMin);
    xMax = std::max(xMax, bb.xMax);
    yMax = std::max(yMax, bb.yMax);
}

QString ShapeTypeToName(TShapeShapeType kind)
{
    switch (kind) {
    case stNullShape: return QStringLiteral("Null");
    case stPoint: return QStringLiteral("Points");
    case stMultiPoint: return QStringLiteral("Multipoints");
    case stPolyLine: return QStringLiteral("Lines");
    case stPolygon: return QStringLiteral("Polygons");
    default: return QStringLiteral("Unknown");
    }
}

int32_t ShapeTypeToFileCode(TShapeShapeType kind)
{
    switch (kind) {
    case stNullShape: return 0;
    case stPoint: return 1;
    case stMultiPoint: return 8;
    case stPolyLine: return 3;
    case stPolygon: return 5;
    case stPointXYZ: return 11;
    case stMultiPointXYZ: return 18;
    case stPolyLineXYZ: return 13;
    case stPolygonXYZ: return 15;
    default: throw EShapeError(QStringLiteral("Not valid shape type"));
    }
}

// Z codes (11, 13, 15, 18) and measure codes (21, 23, 25, 28) share a kind and cannot be told
// apart afterwards. Code 23 becomes stPolyLineXYZ under satXYZ, written back as 13, and stPolyLine
// under satXY, written back as 3.
TShapeShapeType FileCodeToShapeType(int32_t code, TShapeAllowedTypes allowTypes)
{
    const bool xyz = allowTypes == satXYZ;
    switch (code) {
    case 0: return stNullShape;
    case 1: return stPoint;
    case 11:
    case 21: return xyz ? stPointXYZ : stPoint;
    case 8: return stMultiPoint;
    case 18:
    case 28: return xyz ? stMultiPointXYZ : stMultiPoint;
    case 3: return stPolyLine;
    case 13:
    case 23: return xyz ? stPolyLineXYZ : stPolyLine;
    case 5: return stPolygon;
    case 15:
    case 25: return xyz ? stPolygonXYZ : stPolygon;
    default: throw EShapeError(QStringLiteral("Not valid shape type in shape file"));
    }
}

namespace shapeio {

int32_t Int32LE(const uint8_t* p)
{
    // Each byte is made unsigned before its shift, since a top byte of 0x80 or more shifted by 24
    // does not fit a signed int.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
int32_t Int32BE(const uint8_t* p)
{
    return int32_t(uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24);
}
uint16_t UInt16LE(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
double DoubleLE(const uint8_t* p)
{
    uint64_t bits = 0;
    // Runs from the last byte down, so p[7] ends up in the top eight bits.
    for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
    return std::bit_cast<double>(bits);
}
void PutInt32LE(uint8_t* p, int32_t v)
{
    const auto u = uint32_t(v);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}
void PutInt32BE(uint8_t* p, int32_t v)
{
    const auto u = uint32_t(v);
    for (int i = 0; i < 4; ++i) p[3 - i] = uint8_t(u >> (8 * i));
}
void PutUInt16LE(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void PutDoubleLE(uint8_t* p, double v)
{
    const auto bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (8 * i));
}

int32_t ReadInt32LE(TStream& s)
{
    uint8_t b[4];
    s.ReadBuffer(b, 4);
    return Int32LE(b);
}
int32_t ReadInt32BE(TStream& s)
{
    uint8_t b[4];
    s.ReadBuffer(b, 4);
    return Int32BE(b);
}
double ReadDoubleLE(TStream& s)
{
    uint8_t b[8];
    s.ReadBuffer(b, 8);
    return DoubleLE(b);
}
void WriteInt32LE(TStream& s, int32_t v)
{
    uint8_t b[4];
    PutInt32LE(b, v);
    s.WriteBuffer(b, 4);
}
void WriteInt32BE(TStream& s, int32_t v)
{
    uint8_t b[4];
    PutInt32BE(b, v);
    s.WriteBuffer(b, 4);
}
void WriteDoubleLE(TStream& s, double v)
{
    uint8_t b[8];
    PutDoubleLE(b, v);
    s.WriteBuffer(b, 8);
}

}  // namespace shapeio
}  // namespace kx
