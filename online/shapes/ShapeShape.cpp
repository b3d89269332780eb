/*
 * Reads, writes, measures and hit-tests shape records: null, points, multi-points and lines in
 * parts, each in a plain form and, except null, an XYZ form. CreateShapeOfType makes an object,
 * readShape fills it from the content after the type code, and writeShape puts header, code and
 * content out through one memory buffer. The XY box is cached in each object: updateBoundaryBox
 * recomputes it and widens the caller's outer box, while writeShape and the point tests use the
 * cached values. After points change, updateBoundaryBox must therefore run before writing or
 * testing. Attribute texts travel beside the geometry in a list created on first use.
 */
#include "online/shapes/ShapeShape.h"

#include "online/shapes/ShapePolygonShape.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "platform/stream/Filer.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QByteArray>

#include <algorithm>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TShapeShape, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TShapeNullShape, TShapeShape)
KX_DEFINE_PERSISTENT_CLASS(TShapePointShape, TShapeShape)
KX_DEFINE_PERSISTENT_CLASS(TShapePointXYZShape, TShapeShape)
KX_DEFINE_PERSISTENT_CLASS(TShapeMultiPointShape, TShapeShape)
KX_DEFINE_PERSISTENT_CLASS(TShapeMultiPointXYZShape, TShapeShape)
KX_DEFINE_PERSISTENT_CLASS(TShapePolyLineShape, TShapeShape)
KX_DEFINE_PERSISTENT_CLASS(TShapePolyLineXYZShape, TShapeShape)

namespace {

// Being noreturn, it lets a bounds check stand as a single statement with the indexing right after
// it. The wide parameter takes any int index without a cast, negative ones included.
[[noreturn]] void ShapeIndexError(int64_t i)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
}

const QString kPointSize = QStringLiteral("Point shape have unexpected size");
const QString kMultiPointSize = QStringLiteral("MultiPoint shape have unexpected size");
const QString kPolyLineSize = QStringLiteral("PolyLine shape have unexpected size");

// A record whose content runs past the end of the file is refused before anything
// is allocated for the counts it declares.
void RequireShapeBytes(TStream& s, int64_t size, const QString& message)
{
    // The readers call this with the declared record size and later hold the size computed from
    // the counts against that same number. Together the two checks bound the counts by the bytes
    // really left in the stream.
    if (size < 0 || size > s.BytesLeft()) throw EShapeError(message);
}

void SkipShapeBytes(TStream& s, int64_t bytes)
{
    // Passes over Z or M blocks that the shape does not keep, so the stream ends up where the
    // returned byte count says.
    if (bytes > 0) s.Seek(bytes, TSeekOrigin::soCurrent);
}

// One record assembled in memory and written in one piece: the cached streams of the
// writing mode see one call per record instead of one per field.
class TShapeRecordBuffer {
public:
    // contentBytes counts the type code but not the 8 header bytes; readShape gets a size without
    // the code. A plain point thus writes 20 here and is read back with 16.
    TShapeRecordBuffer(int32_t recordNumber, int64_t contentBytes, int32_t code)
    {
        // Reserving header and content up front keeps the many small appends from reallocating.
        FBytes.reserve(qsizetype(8 + contentBytes));
        BE32(recordNumber);
        // The header holds the length in 16-bit words: 20 content bytes are stored as 10. The two
        // header numbers are big-endian, while everything from the type code on is little-endian.
        BE32(int32_t(contentBytes / 2));
        LE32(code);
    }
    void BE32(int32_t v)
    {
        uint8_t b[4];
        shapeio::PutInt32BE(b, v);
        FBytes.append(reinterpret_cast<const char*>(b), 4);
    }
    void LE32(int32_t v)
    {
        uint8_t b[4];
        shapeio::PutInt32LE(b, v);
        FBytes.append(reinterpret_cast<const char*>(b), 4);
    }
    void Double(double v)
    {
        uint8_t b[8];
        shapeio::PutDoubleLE(b, v);
        FBytes.append(reinterpret_cast<const char*>(b), 8);
    }
    void Box(const TShapeBoundingBoxXY& b)
    {
        Double(b.xMin);
        Double(b.yMin);
        Double(b.xMax);
        Double(b.yMax);
    }
    int32_t WriteTo(TStream& s)
    {
        // The returned count includes the 8 header bytes, so a point record of 20 content bytes
        // gives 28.
        s.WriteBuffer(FBytes.constData(), FBytes.size());
        return int32_t(FBytes.size());
    }

private:
    QByteArray FBytes;
};

// The order xMin, yMin, xMax, yMax is that of TShapeRecordBuffer::Box; the streamed property in
// DefineProperties uses another one.
void ReadShapeBox(TStream& s, TShapeBoundingBoxXY& b)
{
    b.xMin = shapeio::ReadDoubleLE(s);
    b.yMin = shapeio::ReadDoubleLE(s);
    b.xMax = shapeio::ReadDoubleLE(s);
    b.yMax = shapeio::ReadDoubleLE(s);
}

// Works for both point types because it touches only X and Y. The box has to be reset before the
// first point, or old limits survive.
template <class P>
void WidenShapeXY(TShapeBoundingBoxXY& own, const P& p)
{
    own.xMin = std::min(own.xMin, p.X);
    own.yMin = std::min(own.yMin, p.Y);
    own.xMax = std::max(own.xMax, p.X);
    own.yMax = std::max(own.yMax, p.Y);
}

// The outer box only ever grows, so one box passed through several shapes ends up enclosing them
// together.
void WidenShapeOuter(TShapeBoundingBoxXYZM& b, const TShapeBoundingBoxXY& own)
{
    b.xMin = std::min(b.xMin, own.xMin);
    b.yMin = std::min(b.yMin, own.yMin);
    b.xMax = std::max(b.xMax, own.xMax);
    b.yMax = std::max(b.yMax, own.yMax);
}

void WidenShapeOuterZ(TShapeBoundingBoxXYZM& b, double zMin, double zMax)
{
    b.zMin = std::min(b.zMin, zMin);
    b.zMax = std::max(b.zMax, zMax);
}

// Reads the part start indices of a poly-line record; an index outside the points
// would make the parts read outside them.
std::vector<int32_t> ReadPartStarts(TStream& s, int32_t p, int32_t n)
{
    // The callers have already checked that the declared counts fit the record, so p is not
    // negative and its size is bounded here.
    std::vector<int32_t> starts(static_cast<size_t>(p));
    for (auto& st : starts) {
        st = shapeio::ReadInt32LE(s);
        // A start equal to n is accepted: it describes an empty part at the end, which
        // SplitShapeParts then drops. Order is not checked here.
        if (st < 0 || st > n) throw EShapeError(kPolyLineSize);
    }
    return starts;
}

// A part runs from its start to the next part's start, the last one to the end of the points.
// Starts 0, 4, 4 with 7 points give points 0 to 3 and 4 to 6; the middle part is empty and
// disappears, so part numbers may differ from those in the file.
template <class P>
std::vector<std::vector<P>> SplitShapeParts(const std::vector<int32_t>& starts, const std::vector<P>& points)
{
    std::vector<std::vector<P>> parts;
    const auto n = int32_t(points.size());
    for (size_t k = 0; k < starts.size(); ++k) {
        const int32_t from = starts[k];
        const int32_t to = k + 1 < starts.size() ? starts[k + 1] : n;
        // This also catches descending starts, for which the range below would run backwards.
        if (to <= from) continue;  // an empty part is dropped
        parts.emplace_back(points.begin() + from, points.begin() + to);
    }
    return parts;
}

}  // namespace

// ---- TShapeShape -------------------------------------------------------------------

void TShapeShape::getBoundaryBox(TShapeBoundingBoxXY& b) const
{
    // xMin equal to ShapeMaxDouble marks a box that has not been computed yet. Once it holds
    // another value the cached box is returned as it is, even if points have changed since.
    if (mBoundingBoxXY.xMin == ShapeMaxDouble) {
        TShapeBoundingBoxXYZM bb;
        // The update is not const, so a first call on a const shape writes to the object. The
        // fresh local box receives the limits of this shape alone.
        const_cast<TShapeShape*>(this)->updateBoundaryBox(bb);
        mBoundingBoxXY.xMin = bb.xMin;
        mBoundingBoxXY.yMin = bb.yMin;
        mBoundingBoxXY.xMax = bb.xMax;
        mBoundingBoxXY.yMax = bb.yMax;
    }
    b = mBoundingBoxXY;
}

// Creates the list on first use, so shapes without attributes carry only an empty pointer. Code
// that merely looks, such as FieldValue, tests the pointer instead of calling this.
QStringList& TShapeShape::FieldValueArray()
{
    if (!mFieldValueArray) mFieldValueArray = std::make_unique<QStringList>();
    return *mFieldValueArray;
}

// Cuts blanks and control characters up to 0x20 from both ends and leaves inner ones alone. A text
// of blanks only makes both indices meet and gives an empty string.
QString ShapeTrim(const QString& text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() <= 0x20) ++from;
    while (to > from && text[to - 1].unicode() <= 0x20) --to;
    return text.mid(from, to - from);
}

// Gives exactly size characters: short text is padded on the left, long text keeps its beginning.
// "12" at size 5 becomes three blanks and "12", while "123456" at size 4 becomes "1234". A
// negative size counts as 0 and gives an empty string.
QString ShapeFitToSize(const QString& text, int size)
{
    if (size < 0) size = 0;
    if (text.size() >= size) return text.left(size);
    return QString(size - text.size(), QLatin1Char(' ')) + text;
}

// An absent list or an index outside it gives an empty string, which a caller cannot tell from a
// blank field. Trimming removes the padding that the numeric addField put in.
QString TShapeShape::FieldValue(int i) const
{
    if (!mFieldValueArray || i < 0 || i >= mFieldValueArray->size()) return {};
    return ShapeTrim(mFieldValueArray->at(i));
}

void TShapeShape::SetFieldValue(int i, const QString& value)
{
    // A value can only replace an existing field; an index outside the list is ignored and the
    // list is neither created nor extended.
    if (!mFieldValueArray || i < 0 || i >= mFieldValueArray->size()) return;
    (*mFieldValueArray)[i] = value;
}

// Inserting at the front moves the index of each existing field up by one. Strings are stored as
// given, without the padding that numbers get.
void TShapeShape::addFieldFirst(const QString& value, int) { FieldValueArray().prepend(value); }
void TShapeShape::addField(const QString& value, int) { FieldValueArray().append(value); }
void TShapeShape::addField(int32_t value, int fieldSize)
{
    FieldValueArray().append(ShapeFitToSize(QString::number(value), fieldSize));
}
void TShapeShape::addField(double value, int fieldSize, int numDecimals)
{
    // The decimals become zeros in the pattern: 2 gives "0.00", so 3.14159 at field size 8 is
    // stored as four blanks and "3.14". A negative count is treated as 0.
    const QString pattern = QStringLiteral("0.") + QString(std::max(numDecimals, 0), QLatin1Char('0'));
    // The invariant settings keep the decimal separator independent of the user's locale.
    FieldValueArray().append(ShapeFitToSize(FormatFloat(pattern, value, TFormatSettings::Invariant()), fieldSize));
}
void TShapeShape::removeAllField() { FieldValueArray().clear(); }

// Assigning to another shape takes over the box but not the attribute texts; a destination that is
// no shape goes to the base class.
void TShapeShape::AssignTo(TPersistent& dest) const
{
    if (auto* d = dynamic_cast<TShapeShape*>(&dest)) {
        d->mBoundingBoxXY = mBoundingBoxXY;
        return;
    }
    TPersistent::AssignTo(dest);
}

// The shared tail of the clone methods. The attribute list is copied deeply, so changing the
// clone's fields leaves the source alone. Without a list in the source, the destination's own
// stays, which for a newly built clone means none.
void TShapeShape::CopyBaseTo(TShapeShape& dest) const
{
    dest.mBoundingBoxXY = mBoundingBoxXY;
    if (mFieldValueArray) dest.mFieldValueArray = std::make_unique<QStringList>(*mFieldValueArray);
}

void TShapeShape::DefineProperties(TFiler& filer)
{
    filer.DefineBinaryProperty(
        QStringLiteral("BoundingBoxXY"),
        [this](TStream& s) {
            TReader r(s);
            // The leading integer is the format number; the writer below puts out 1 and any other
            // value is refused before the box is touched.
            if (r.ReadInteger() != 1)
                throw EShapeError(QStringLiteral("Dataformat not supported for this Aerolux version"));
            // Here both x limits come before both y limits. Reader and writer must keep this same
            // order, as the values carry no names.
            mBoundingBoxXY.xMin = r.ReadFloat();
            mBoundingBoxXY.xMax = r.ReadFloat();
            mBoundingBoxXY.yMin = r.ReadFloat();
            mBoundingBoxXY.yMax = r.ReadFloat();
        },
        [this](TStream& s) {
            TWriter w(s);
            w.WriteInteger(1);
            w.WriteFloat(mBoundingBoxXY.xMin);
            w.WriteFloat(mBoundingBoxXY.xMax);
            w.WriteFloat(mBoundingBoxXY.yMin);
            w.WriteFloat(mBoundingBoxXY.yMax);
        },
        true);
}

// ---- null -----------------------------------------------------------------------

std::unique_ptr<TShapeShape> TShapeNullShape::clone() const
{
    auto c = std::make_unique<TShapeNullShape>();
    CopyBaseTo(*c);
    return c;
}

int32_t TShapeNullShape::writeShape(TStream& s, int32_t recordNumber)
{
    // The content is the type code alone: 4 bytes, stored as 2 words, 12 bytes with the header.
    TShapeRecordBuffer r(recordNumber, 4, ShapeTypeToFileCode(ShapeType()));
    return r.WriteTo(s);
}

int64_t TShapeNullShape::readShape(TStream&, int32_t, int64_t shapeSize)
{
    // The size given here leaves out the type code, so a null record must arrive with 0.
    if (shapeSize != 0) throw EShapeError(QStringLiteral("Null shape with content"));
    return 0;
}

// ---- points -----------------------------------------------------------------------

void TShapePointShape::ConvertCoordinate(ICoordinateConverter& c) { mPoint = c.Convert(mPoint); }

std::unique_ptr<TShapeShape> TShapePointShape::clone() const
{
    auto c = std::make_unique<TShapePointShape>(mPoint.X, mPoint.Y);
    CopyBaseTo(*c);
    return c;
}

// The cached box of a point is the point itself, with equal lower and upper limits; it is set
// before the outer box is widened from it.
void TShapePointShape::updateBoundaryBox(TShapeBoundingBoxXYZM& b)
{
    mBoundingBoxXY = {mPoint.X, mPoint.Y, mPoint.X, mPoint.Y};
    WidenShapeOuter(b, mBoundingBoxXY);
}

int32_t TShapePointShape::writeShape(TStream& s, int32_t recordNumber)
{
    TShapeRecordBuffer r(recordNumber, 20, ShapeTypeToFileCode(ShapeType()));
    r.Double(mPoint.X);
    r.Double(mPoint.Y);
    return r.WriteTo(s);
}

int64_t TShapePointShape::readShape(TStream& s, int32_t shapeType, int64_t shapeSize)
{
    // Works out how many bytes follow X and Y. Code 21 adds one measure; code 11 adds Z and,
    // unless the size is 24, a measure as well, so 24 and 32 are its two valid sizes.
    int64_t extra = 0;
    if (shapeType == 21)
        extra = 8;
    else if (shapeType == 11)
        extra = shapeSize == 24 ? 8 : 16;
    if (shapeSize != 16 + extra) throw EShapeError(kPointSize);
    RequireShapeBytes(s, shapeSize, kPointSize);
    mPoint.X = shapeio::ReadDoubleLE(s);
    mPoint.Y = shapeio::ReadDoubleLE(s);
    SkipShapeBytes(s, extra);
    // The record holds no box of its own, so it is set from the point; otherwise an object used
    // for a second record would keep the previous box.
    mBoundingBoxXY = {mPoint.X, mPoint.Y, mPoint.X, mPoint.Y};
    return 16 + extra;
}

void TShapePointXYZShape::ConvertCoordinate(ICoordinateConverter& c)
{
    // Only X and Y pass through the converter; Z keeps its value.
    const TShapeDoublePoint p = c.Convert(TShapeDoublePoint(mPoint.X, mPoint.Y));
    mPoint.X = p.X;
    mPoint.Y = p.Y;
}

std::unique_ptr<TShapeShape> TShapePointXYZShape::clone() const
{
    auto c = std::make_unique<TShapePointXYZShape>(mPoint.X, mPoint.Y, mPoint.Z);
    CopyBaseTo(*c);
    return c;
}

void TShapePointXYZShape::updateBoundaryBox(TShapeBoundingBoxXYZM& b)
{
    mBoundingBoxXY = {mPoint.X, mPoint.Y, mPoint.X, mPoint.Y};
    WidenShapeOuter(b, mBoundingBoxXY);
    WidenShapeOuterZ(b, mPoint.Z, mPoint.Z);
}

int32_t TShapePointXYZShape::writeShape(TStream& s, int32_t recordNumber)
{
    TShapeRecordBuffer r(recordNumber, 28, ShapeTypeToFileCode(ShapeType()));
    r.Double(mPoint.X);
    r.Double(mPoint.Y);
    r.Double(mPoint.Z);
    return r.WriteTo(s);
}

int64_t TShapePointXYZShape::readShape(TStream& s, int32_t shapeType, int64_t shapeSize)
{
    // Code 11 may carry a measure after Z, giving 32 bytes instead of 24. Z is kept and the
    // measure skipped.
    const int64_t extra = shapeType == 11 && shapeSize != 24 ? 8 : 0;
    if (shapeSize != 24 + extra) throw EShapeError(kPointSize);
    RequireShapeBytes(s, shapeSize, kPointSize);
    mPoint.X = shapeio::ReadDoubleLE(s);
    mPoint.Y = shapeio::ReadDoubleLE(s);
    mPoint.Z = shapeio::ReadDoubleLE(s);  // the measure of a PointM record
    SkipShapeBytes(s, extra);
    mBoundingBoxXY = {mPoint.X, mPoint.Y, mPoint.X, mPoint.Y};
    return 24 + extra;
}

// ---- multi-points -------------------------------------------------------------------

const TShapeDoublePoint& TShapeMultiPointShape::Item(int i) const
{
    if (i < 0 || size_t(i) >= mPoints.size()) ShapeIndexError(i);
    return mPoints[size_t(i)];
}

void TShapeMultiPointShape::ConvertCoordinate(ICoordinateConverter& c)
{
    for (auto& p : mPoints) p = c.Convert(p);
}

std::unique_ptr<TShapeShape> TShapeMultiPointShape::clone() const
{
    auto c = std::make_unique<TShapeMultiPointShape>(mPoints);
    CopyBaseTo(*c);
    return c;
}

// The box is rebuilt from nothing, so it can also shrink after points were removed. With no points
// the outer box is left as it was.
void TShapeMultiPointShape::updateBoundaryBox(TShapeBoundingBoxXYZM& b)
{
    mBoundingBoxXY.Reset();
    for (const auto& p : mPoints) WidenShapeXY(mBoundingBoxXY, p);
    if (!mPoints.empty()) WidenShapeOuter(b, mBoundingBoxXY);
}

bool TShapeMultiPointShape::isPointCovered(double x, double y) const
{
    // Covered means exactly equal to one of the points, with no tolerance.
    return std::any_of(mPoints.begin(), mPoints.end(), [&](const auto& p) { return p.X == x && p.Y == y; });
}

int32_t TShapeMultiPointShape::writeShape(TStream& s, int32_t recordNumber)
{
    const int64_t n = int64_t(mPoints.size());
    // The fixed 40 bytes are code 4, box 32 and count 4; each point adds 16. Two points give 72
    // content bytes, which readShape sees as 68.
    TShapeRecordBuffer r(recordNumber, 40 + 16 * n, ShapeTypeToFileCode(ShapeType()));
    // The cached box is written as it stands and not computed here, so updateBoundaryBox has to
    // come first after a change.
    r.Box(mBoundingBoxXY);
    r.LE32(int32_t(n));
    for (const auto& p : mPoints) {
        r.Double(p.X);
        r.Double(p.Y);
    }
    return r.WriteTo(s);
}

int64_t TShapeMultiPointShape::readShape(TStream& s, int32_t shapeType, int64_t shapeSize)
{
    // 36 bytes are the box and the count, the least that must be there before the count can be
    // read.
    if (shapeSize < 36) throw EShapeError(kMultiPointSize);
    RequireShapeBytes(s, shapeSize, kMultiPointSize);
    ReadShapeBox(s, mBoundingBoxXY);
    // The count is held in 64 bits so that the size sums below cannot overflow, however large the
    // declared number is.
    const int64_t n = shapeio::ReadInt32LE(s);
    if (n < 0) throw EShapeError(kMultiPointSize);
    const int64_t expected = 36 + 16 * n;
    int64_t extra = 0;
    if (shapeType == 18) {
        // One block is a range of 16 bytes and a double per point. Code 18 has a Z block and
        // perhaps an M block, so a size that does not match one block is tried with two. With 2
        // points the valid sizes are 68 + 32 = 100 and 68 + 64 = 132.
        extra = 16 + 8 * n;
        if (shapeSize != expected + extra) extra *= 2;
    } else if (shapeType == 28) {
        extra = 16 + 8 * n;
    }
    // This must precede the reserve: it ties the count to the record size, which is already known
    // to fit the stream.
    if (shapeSize != expected + extra) throw EShapeError(kMultiPointSize);
    mPoints.clear();
    mPoints.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i) {
        const double x = shapeio::ReadDoubleLE(s);
        const double y = shapeio::ReadDoubleLE(s);
        mPoints.emplace_back(x, y);
    }
    SkipShapeBytes(s, extra);
    return expected + extra;
}

const TShapeDoubleXYZPoint& TShapeMultiPointXYZShape::Item(int i) const
{
    if (i < 0 || size_t(i) >= mPoints.size()) ShapeIndexError(i);
    return mPoints[size_t(i)];
}

void TShapeMultiPointXYZShape::ConvertCoordinate(ICoordinateConverter& c)
{
    for (auto& p : mPoints) {
        const TShapeDoublePoint q = c.Convert(TShapeDoublePoint(p.X, p.Y));
        p.X = q.X;
        p.Y = q.Y;
    }
}

std::unique_ptr<TShapeShape> TShapeMultiPointXYZShape::clone() const
{
    auto c = std::make_unique<TShapeMultiPointXYZShape>(mPoints);
    CopyBaseTo(*c);
    return c;
}

void TShapeMultiPointXYZShape::updateBoundaryBox(TShapeBoundingBoxXYZM& b)
{
    mBoundingBoxXY.Reset();
    // Starting from the reversed extremes lets the first point set both limits. They stay reversed
    // when there are no points.
    mBoundingBoxZMin = ShapeMaxDouble;
    mBoundingBoxZMax = -ShapeMaxDouble;
    for (const auto& p : mPoints) {
        WidenShapeXY(mBoundingBoxXY, p);
        mBoundingBoxZMin = std::min(mBoundingBoxZMin, p.Z);
        mBoundingBoxZMax = std::max(mBoundingBoxZMax, p.Z);
    }
    if (mPoints.empty()) return;
    WidenShapeOuter(b, mBoundingBoxXY);
    WidenShapeOuterZ(b, mBoundingBoxZMin, mBoundingBoxZMax);
}

bool TShapeMultiPointXYZShape::isPointCovered(double x, double y) const
{
    return std::any_of(mPoints.begin(), mPoints.end(), [&](const auto& p) { return p.X == x && p.Y == y; });
}

int32_t TShapeMultiPointXYZShape::writeShape(TStream& s, int32_t recordNumber)
{
    const int64_t n = int64_t(mPoints.size());
    // The 56 fixed bytes are those of the plain record, 40, and the 16 of the Z range. Z values
    // follow as their own block after the XY pairs, so the points are walked twice.
    TShapeRecordBuffer r(recordNumber, 56 + 24 * n, ShapeTypeToFileCode(ShapeType()));
    r.Box(mBoundingBoxXY);
    r.LE32(int32_t(n));
    for (const auto& p : mPoints) {
        r.Double(p.X);
        r.Double(p.Y);
    }
    r.Double(mBoundingBoxZMin);
    r.Double(mBoundingBoxZMax);
    for (const auto& p : mPoints) r.Double(p.Z);
    return r.WriteTo(s);
}

int64_t TShapeMultiPointXYZShape::readShape(TStream& s, int32_t shapeType, int64_t shapeSize)
{
    if (shapeSize < 36) throw EShapeError(kMultiPointSize);
    RequireShapeBytes(s, shapeSize, kMultiPointSize);
    ReadShapeBox(s, mBoundingBoxXY);
    const int64_t n = shapeio::ReadInt32LE(s);
    if (n < 0) throw EShapeError(kMultiPointSize);
    // Box and count 36, Z range 16, and 24 per point: 2 points make 100. Only code 18 may bring a
    // further measure block, here 32 bytes, which is skipped.
    const int64_t expected = 52 + 24 * n;
    const int64_t extra = shapeType == 18 && shapeSize != expected ? 16 + 8 * n : 0;
    if (shapeSize != expected + extra) throw EShapeError(kMultiPointSize);
    mPoints.clear();
    mPoints.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i) {
        const double x = shapeio::ReadDoubleLE(s);
        const double y = shapeio::ReadDoubleLE(s);
        // Z is a placeholder until the separate Z block has been read below.
        mPoints.emplace_back(x, y, 0.0);
    }
    mBoundingBoxZMin = shapeio::ReadDoubleLE(s);
    mBoundingBoxZMax = shapeio::ReadDoubleLE(s);
    for (auto& p : mPoints) p.Z = shapeio::ReadDoubleLE(s);
    SkipShapeBytes(s, extra);
    return expected + extra;
}

// ---- parts ------------------------------------------------------------------------

template <class P>
int32_t TShapePartsShape<P>::TotalNumPoints() const
{
    int64_t n = 0;
    // Summed in 64 bits and narrowed once at the end; empty parts add nothing.
    for (const auto& part : mPolygons) n += int64_t(part.size());
    return int32_t(n);
}

template <class P>
void TShapePartsShape<P>::ConvertCoordinate(ICoordinateConverter& c)
{
    for (auto& part : mPolygons)
        for (auto& p : part) {
            const TShapeDoublePoint q = c.Convert(TShapeDoublePoint(p.X, p.Y));
            p.X = q.X;
            p.Y = q.Y;
        }
}

template <class P>
bool TShapePartsShape<P>::isValid() const
{
    // A single part with two points is enough, even if others are too short. fix is stricter and
    // removes the short ones.
    return std::any_of(mPolygons.begin(), mPolygons.end(), [](const auto& part) { return part.size() >= 2; });
}

template <class P>
bool TShapePartsShape<P>::fix()
{
    // Running from the last part down keeps the indices still to be visited unchanged by a
    // deletion. Parts of 1, 3 and 0 points leave just the one of 3, and the result is true because
    // something remains.
    for (int i = NumParts() - 1; i >= 0; --i)
        if (mPolygons[size_t(i)].size() < 2) deletePartAt(i);
    return !mPolygons.empty();
}

template <class P>
const typename TShapePartsShape<P>::TPart& TShapePartsShape<P>::Part(int i) const
{
    if (i < 0 || i >= NumParts()) ShapeIndexError(i);
    return mPolygons[size_t(i)];
}

template <class P>
typename TShapePartsShape<P>::TPart& TShapePartsShape<P>::Part(int i)
{
    if (i < 0 || i >= NumParts()) ShapeIndexError(i);
    return mPolygons[size_t(i)];
}

template <class P>
const P& TShapePartsShape<P>::Point(int partIndex, int pointIndex) const
{
    const TPart& part = Part(partIndex);
    if (pointIndex < 0 || size_t(pointIndex) >= part.size()) ShapeIndexError(pointIndex);
    return part[size_t(pointIndex)];
}

template <class P>
void TShapePartsShape<P>::setPoint(int partIndex, int pointIndex, const P& point)
{
    TPart& part = Part(partIndex);
    // An index equal to the size appends, so a part can be filled by setting its points in order.
    // The part itself must exist, unlike in addPoint. The sign test matters because the cast turns
    // a negative index into a huge number.
    if (size_t(pointIndex) == part.size() && pointIndex >= 0) {
        part.push_back(point);
        return;
    }
    if (pointIndex < 0 || size_t(pointIndex) > part.size()) ShapeIndexError(pointIndex);
    part[size_t(pointIndex)] = point;
}

template <class P>
void TShapePartsShape<P>::EnsurePart(int part)
{
    // Creates the missing parts up to and including this index: asking for part 2 of an empty
    // shape makes parts 0, 1 and 2, the first two without points.
    if (part < 0) ShapeIndexError(part);
    while (NumParts() <= part) mPolygons.emplace_back();
}

template <class P>
void TShapePartsShape<P>::addPoint(int part, const P& point)
{
    EnsurePart(part);
    mPolygons[size_t(part)].push_back(point);
}

// Even-odd test: counts the edges crossed by a ray from the point towards larger x; an odd number
// means inside. In the square from 0 to 4, the point (1, 1) crosses only the edge at x = 4 and is
// inside.
template <class P>
bool TShapePartsShape<P>::RingContains(const TPart& ring, double x, double y)
{
    bool inside = false;
    const size_t n = ring.size();
    // j trails i by one and starts at the last point, so the ring is closed even if its first
    // point is not repeated. For an empty ring n - 1 wraps around, but the loop does not run.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const P& pi = ring[i];
        const P& pj = ring[j];
        // Each edge includes its lower end and excludes its upper one, so a vertex shared by two
        // rising edges counts once. Horizontal edges fail the test, which also keeps the division
        // from meeting a zero height. In an upright square the left and bottom sides count as
        // inside, the right and top ones do not.
        if (((pi.Y <= y && y < pj.Y) || (pj.Y <= y && y < pi.Y)) &&
            x < (pj.X - pi.X) * (y - pi.Y) / (pj.Y - pi.Y) + pi.X)
            inside = !inside;
    }
    return inside;
}

// The limits are inclusive, so this only rules points out; the ring test decides. getBoundaryBox
// computes the box first if none is cached.
template <class P>
bool TShapePartsShape<P>::InBox(double x, double y) const
{
    TShapeBoundingBoxXY b;
    getBoundaryBox(b);
    return x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax;
}

// The member bodies live in this source file, so other files can link only against the point types
// instantiated here. A further point type needs its own line, placed after the definitions.
template class TShapePartsShape<TShapeDoublePoint>;
template class TShapePartsShape<TShapeDoubleXYZPoint>;

namespace {

// The even-odd test over all parts together.
template <class Parts>
bool AllPartsContain(const Parts& parts, double x, double y)
{
    // The flag is not reset between rings: a point in an outer ring and in a hole toggles twice
    // and ends up outside. Ring orientation plays no part here.
    bool inside = false;
    for (const auto& ring : parts) {
        const size_t n = ring.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const auto& pi = ring[i];
            const auto& pj = ring[j];
            if (((pi.Y <= y && y < pj.Y) || (pj.Y <= y && y < pi.Y)) &&
                x < (pj.X - pi.X) * (y - pi.Y) / (pj.Y - pi.Y) + pi.X)
                inside = !inside;
        }
    }
    return inside;
}

// Returns the number of parts and hands the number of points back through n; the byte sums are
// formed by the callers.
template <class P>
int64_t PolyContentBytes(const std::vector<std::vector<P>>& parts, int64_t& n)
{
    n = 0;
    for (const auto& part : parts) n += int64_t(part.size());
    return int64_t(parts.size());
}

}  // namespace

// ---- poly-line ---------------------------------------------------------------------

std::unique_ptr<TShapeShape> TShapePolyLineShape::clone() const
{
    // The result is a plain poly-line whatever the dynamic type is, so derived classes need their
    // own override to keep their type. addPoint creates each part when its first point arrives.
    auto c = std::make_unique<TShapePolyLineShape>();
    for (int i = 0; i < NumParts(); ++i)
        for (const auto& p : mPolygons[size_t(i)]) c->addPoint(i, p);
    CopyBaseTo(*c);
    return c;
}

void TShapePolyLineShape::updateBoundaryBox(TShapeBoundingBoxXYZM& b)
{
    mBoundingBoxXY.Reset();
    bool any = false;
    for (const auto& part : mPolygons)
        for (const auto& p : part) {
            WidenShapeXY(mBoundingBoxXY, p);
            any = true;
        }
    if (any) WidenShapeOuter(b, mBoundingBoxXY);
}

bool TShapePolyLineShape::isPointCovered(double x, double y) const
{
    // The box test comes first because it is cheap and spares the walk over the points for distant
    // positions.
    return InBox(x, y) && AllPartsContain(mPolygons, x, y);
}

int32_t TShapePolyLineShape::writeShape(TStream& s, int32_t recordNumber)
{
    int64_t n = 0;
    const int64_t p = PolyContentBytes(mPolygons, n);
    // The fixed 44 bytes are code 4, box 32 and two counts of 4; a part adds its 4-byte start and
    // a point 16. One part with 2 points gives 80.
    TShapeRecordBuffer r(recordNumber, 44 + 4 * p + 16 * n, ShapeTypeToFileCode(ShapeType()));
    r.Box(mBoundingBoxXY);
    r.LE32(int32_t(p));
    r.LE32(int32_t(n));
    int32_t start = 0;
    for (const auto& part : mPolygons) {
        // Each start is the sum of the sizes before it: parts of 4 and 3 points write 0 and 4. An
        // empty part repeats the start of the next one and is dropped again on reading.
        r.LE32(start);
        start += int32_t(part.size());
    }
    for (const auto& part : mPolygons)
        for (const auto& pt : part) {
            r.Double(pt.X);
            r.Double(pt.Y);
        }
    return r.WriteTo(s);
}

int64_t TShapePolyLineShape::readShape(TStream& s, int32_t shapeType, int64_t shapeSize)
{
    if (shapeSize < 40) throw EShapeError(kPolyLineSize);
    RequireShapeBytes(s, shapeSize, kPolyLineSize);
    ReadShapeBox(s, mBoundingBoxXY);
    const int32_t p = shapeio::ReadInt32LE(s);
    const int32_t n = shapeio::ReadInt32LE(s);
    if (p < 0 || n < 0) throw EShapeError(kPolyLineSize);
    // Widening before the multiplication keeps large declared counts from overflowing 32 bits. One
    // part with 2 points gives 40 + 4 + 32 = 76.
    const int64_t expected = 40 + 4 * int64_t(p) + 16 * int64_t(n);
    int64_t extra = 0;
    if (shapeType == 13 || shapeType == 15) {
        const int64_t e = 16 + 8 * int64_t(n);
        // Codes 13 and 15 carry a Z block and may carry an M block. If the size does not match one
        // block, two are assumed: for the 76 bytes above, 32 or 64 more.
        extra = shapeSize == expected + e ? e : 2 * e;
    } else if (shapeType == 23 || shapeType == 25) {
        extra = 16 + 8 * int64_t(n);
    }
    // Unlike for multi-points, a longer record is accepted. Its surplus stays unread, and the
    // returned count covers only the bytes that were consumed. The check has to stand before the
    // allocations for p and n.
    if (shapeSize < expected + extra) throw EShapeError(kPolyLineSize);
    const std::vector<int32_t> starts = ReadPartStarts(s, p, n);
    std::vector<TShapeDoublePoint> points;
    points.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const double x = shapeio::ReadDoubleLE(s);
        const double y = shapeio::ReadDoubleLE(s);
        points.emplace_back(x, y);
    }
    mPolygons = SplitShapeParts(starts, points);
    SkipShapeBytes(s, extra);
    return expected + extra;
}

void TShapePolyLineShape::insertPoint(int part, int index, double x, double y)
{
    EnsurePart(part);
    TPart& pts = mPolygons[size_t(part)];
    // An index equal to the size is allowed and appends the point.
    if (index < 0 || size_t(index) > pts.size()) ShapeIndexError(index);
    pts.insert(pts.begin() + index, TShapeDoublePoint(x, y));
}

void TShapePolyLineShape::deletePoint(int partIndex, int pointIndex)
{
    // A wrong part or point index is ignored here, whereas deletePart throws.
    if (partIndex < 0 || partIndex >= NumParts()) return;
    TPart& pts = mPolygons[size_t(partIndex)];
    if (pointIndex < 0 || size_t(pointIndex) >= pts.size()) return;
    pts.erase(pts.begin() + pointIndex);
}

void TShapePolyLineShape::deletePart(int partIndex)
{
    if (partIndex < 0 || partIndex >= NumParts()) ShapeIndexError(partIndex);
    deletePartAt(partIndex);
}

void TShapePolyLineShape::AssignTo(TPersistent& dest) const
{
    // The parts go over to any destination derived from the poly-line, polygons included; another
    // kind of shape gets only what the base class copies.
    if (auto* d = dynamic_cast<TShapePolyLineShape*>(&dest)) {
        d->mPolygons = mPolygons;
    }
    TShapeShape::AssignTo(dest);
}

void TShapePolyLineShape::DefineProperties(TFiler& filer)
{
    TShapeShape::DefineProperties(filer);
    filer.DefineBinaryProperty(
        QStringLiteral("Polygons"),
        [this](TStream& s) {
            TReader r(s);
            if (r.ReadInteger() != 1)
                throw EShapeError(QStringLiteral("Dataformat not supported for this Aerolux version"));
            mPolygons.clear();
            for (int part = 0;; ++part) {
                // Each part is its point count followed by x and y pairs, and a negative count
                // ends the list. One part with 2 points is streamed as 1, 2, four floats, -1.
                const int32_t count = r.ReadInteger();
                if (count < 0) break;
                // Needed for a count of 0, where the loop adds no points: empty parts survive this
                // format, unlike the record format of readShape.
                EnsurePart(part);
                for (int32_t i = 0; i < count; ++i) {
                    const double x = r.ReadFloat();
                    const double y = r.ReadFloat();
                    mPolygons[size_t(part)].emplace_back(x, y);
                }
            }
        },
        [this](TStream& s) {
            TWriter w(s);
            w.WriteInteger(1);
            for (const auto& part : mPolygons) {
                w.WriteInteger(int64_t(part.size()));
                for (const auto& p : part) {
                    w.WriteFloat(p.X);
                    w.WriteFloat(p.Y);
                }
            }
            w.WriteInteger(-1);
        },
        true);
}

// ---- poly-line XYZ ------------------------------------------------------------------

std::unique_ptr<TShapeShape> TShapePolyLineXYZShape::clone() const
{
    auto c = std::make_unique<TShapePolyLineXYZShape>();
    for (int i = 0; i < NumParts(); ++i)
        for (const auto& p : mPolygons[size_t(i)]) c->addPoint(i, p);
    CopyBaseTo(*c);
    return c;
}

void TShapePolyLineXYZShape::updateBoundaryBox(TShapeBoundingBoxXYZM& b)
{
    mBoundingBoxXY.Reset();
    mBoundingBoxZMin = ShapeMaxDouble;
    mBoundingBoxZMax = -ShapeMaxDouble;
    bool any = false;
    for (const auto& part : mPolygons)
        for (const auto& p : part) {
            WidenShapeXY(mBoundingBoxXY, p);
            mBoundingBoxZMin = std::min(mBoundingBoxZMin, p.Z);
            mBoundingBoxZMax = std::max(mBoundingBoxZMax, p.Z);
            any = true;
        }
    if (!any) return;
    WidenShapeOuter(b, mBoundingBoxXY);
    WidenShapeOuterZ(b, mBoundingBoxZMin, mBoundingBoxZMax);
}

bool TShapePolyLineXYZShape::isPointCovered(double x, double y) const
{
    return InBox(x, y) && AllPartsContain(mPolygons, x, y);
}

int32_t TShapePolyLineXYZShape::writeShape(TStream& s, int32_t recordNumber)
{
    int64_t n = 0;
    const int64_t p = PolyContentBytes(mPolygons, n);
    // The plain layout plus 16 bytes for the Z range and 8 per point for Z: one part with 2 points
    // gives 60 + 4 + 48 = 112 content bytes.
    TShapeRecordBuffer r(recordNumber, 60 + 4 * p + 24 * n, ShapeTypeToFileCode(ShapeType()));
    r.Box(mBoundingBoxXY);
    r.LE32(int32_t(p));
    r.LE32(int32_t(n));
    int32_t start = 0;
    for (const auto& part : mPolygons) {
        r.LE32(start);
        start += int32_t(part.size());
    }
    for (const auto& part : mPolygons)
        for (const auto& pt : part) {
            r.Double(pt.X);
            r.Double(pt.Y);
        }
    r.Double(mBoundingBoxZMin);
    r.Double(mBoundingBoxZMax);
    // The Z values must follow the same part and point order as the XY pairs above, since only
    // their position links them.
    for (const auto& part : mPolygons)
        for (const auto& pt : part) r.Double(pt.Z);
    return r.WriteTo(s);
}

int64_t TShapePolyLineXYZShape::readShape(TStream& s, int32_t shapeType, int64_t shapeSize)
{
    if (shapeSize < 40) throw EShapeError(kPolyLineSize);
    RequireShapeBytes(s, shapeSize, kPolyLineSize);
    ReadShapeBox(s, mBoundingBoxXY);
    const int32_t p = shapeio::ReadInt32LE(s);
    const int32_t n = shapeio::ReadInt32LE(s);
    if (p < 0 || n < 0) throw EShapeError(kPolyLineSize);
    const int64_t expected = 56 + 4 * int64_t(p) + 24 * int64_t(n);
    // Only codes 13 and 15 can have a measure block behind Z. One part with 2 points needs 108
    // bytes, or 140 with measures; a size between the two is refused by the next check.
    const int64_t extra = (shapeType == 13 || shapeType == 15) && shapeSize != expected ? 16 + 8 * int64_t(n) : 0;
    if (shapeSize < expected + extra) throw EShapeError(kPolyLineSize);
    const std::vector<int32_t> starts = ReadPartStarts(s, p, n);
    std::vector<TShapeDoubleXYZPoint> points;
    points.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const double x = shapeio::ReadDoubleLE(s);
        const double y = shapeio::ReadDoubleLE(s);
        points.emplace_back(x, y, 0.0);
    }
    mBoundingBoxZMin = shapeio::ReadDoubleLE(s);
    mBoundingBoxZMax = shapeio::ReadDoubleLE(s);
    // The values go to the kept points in order (the measures of M records).
    std::vector<double> z(static_cast<size_t>(n));
    for (auto& v : z) v = shapeio::ReadDoubleLE(s);
    mPolygons = SplitShapeParts(starts, points);
    size_t k = 0;
    // Starts that overlap can keep more points than were read: 0, 5, 3 with 8 points keep 5 + 5.
    // The bound on k stops the reading at the last value, and the remaining points get 0.
    for (auto& part : mPolygons)
        for (auto& pt : part) pt.Z = k < z.size() ? z[k++] : 0.0;
    SkipShapeBytes(s, extra);
    return expected + extra;
}

// ---- factory ----------------------------------------------------------------------

std::unique_ptr<TShapeShape> CreateShapeOfType(TShapeShapeType kind)
{
    // Chooses only the class. readShape is still given the type code separately, because the plain
    // classes can also read the longer Z and M layouts. A kind without a class of its own throws,
    // so the result is never null.
    switch (kind) {
    case stNullShape: return std::make_unique<TShapeNullShape>();
    case stPoint: return std::make_unique<TShapePointShape>();
    case stMultiPoint: return std::make_unique<TShapeMultiPointShape>();
    case stPolyLine: return std::make_unique<TShapePolyLineShape>();
    case stPolygon: return std::make_unique<TShapePolygonShape>();
    case stPointXYZ: return std::make_unique<TShapePointXYZShape>();
    case stMultiPointXYZ: return std::make_unique<TShapeMultiPointXYZShape>();
    case stPolyLineXYZ: return std::make_unique<TShapePolyLineXYZShape>();
    case stPolygonXYZ: return std::make_unique<TShapePolygonXYZShape>();
    default: throw EShapeError(QStringLiteral("Not valid shape type in shape file"));
    }
}

}  // namespace kx
