/*
 * Loads, queries and saves a set of shapes together with their attribute rows, either held in
 * memory or streamed to disk one at a time. Files and zip members are both turned into streams and
 * meet in readFromStreams, which walks the index stream, seeks to each record and pairs it with a
 * table row. Saving goes through BuildMembers, which fills three memory streams before anything
 * reaches its destination; in stream mode AddChecked writes each shape at once and finishStream
 * completes the files. Both ways share writeShapeRecord, which also updates mBoundryBox, so
 * headers are written first to reserve their space and again at the end with the final box and
 * sizes. Queries use mShapeIndex when there is one and otherwise scan the whole list.
 */
#include "online/shapes/ShapeFileContainer.h"

#include "document/ObjectStreaming.h"
#include "foundation/QELZip.h"
#include "online/shapes/ShapeBufferedFileStream.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/CodePages.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kx {

namespace {

const QString kInvalidShapeFormat = QStringLiteral("Invalid shape file format");

// Tries UTF-8 first and falls back to cp1252 for the whole value. A lone byte E9 is not valid
// UTF-8 and so becomes "é". Padding blanks are kept.
QString DecodeShapeAttribute(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the value count as an error and not as
    // input to be continued.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) return CodePageToString(TCodePage::cp1252, bytes);
    return text;
}

QString ReadShapeProjection(TStream& s)
{
    s.SetPosition(0);
    QByteArray bytes(qsizetype(s.Size()), '\0');
    s.ReadBuffer(bytes.data(), bytes.size());
    return CodePageToString(TCodePage::cp1252, bytes);
}

bool ShapeBoxesOverlap(const TShapeBoundingBoxXY& b, double xMin, double xMax, double yMin, double yMax)
{
    // Boxes that merely touch count as overlapping, so a shape on the border of two grid cells is
    // listed in both.
    return xMax >= b.xMin && xMin <= b.xMax && yMax >= b.yMin && yMin <= b.yMax;
}

// Keeps the vector sorted and free of duplicates, which the binary search needs on the next call:
// into {2, 5, 9} a 7 goes before the 9, and a 5 changes nothing. A vector handed in by a caller
// must already be sorted.
void InsertShapePosition(std::vector<int32_t>& indices, int32_t value)
{
    const auto at = std::lower_bound(indices.begin(), indices.end(), value);
    if (at == indices.end() || *at != value) indices.insert(at, value);
}

bool IsShapeXYZKind(TShapeShapeType t)
{
    return t == stPointXYZ || t == stMultiPointXYZ || t == stPolyLineXYZ || t == stPolygonXYZ;
}

// A file written whole or not at all: an old file of the name stays until the new
// one is complete.
void SaveShapeMember(const QString& fileName, const QByteArray& bytes) { WriteWholeFile(fileName, bytes); }

QByteArray ShapeAsciiBytes(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) out += c.unicode() < 128 ? char(c.unicode()) : '?';
    return out;
}

}  // namespace

QString ShapeChangeFileExt(const QString& fileName, const QString& ext)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot counts only behind the last separator: "a.b/roads" becomes "a.b/roads.shp", while
    // "a.b/roads.old" becomes "a.b/roads.shp". With neither dot nor separator both positions are
    // -1 and the extension is appended.
    if (dot > slash) return fileName.left(dot) + ext;
    return fileName + ext;
}

TShapeFileContainer::TShapeFileContainer()
{
    mBoundryBox.zMin = mBoundryBox.zMax = mBoundryBox.mMin = mBoundryBox.mMax = 0;
}

std::unique_ptr<TShapeFileContainer> TShapeFileContainer::CreateForStream(const QString& fileName)
{
    auto c = std::make_unique<TShapeFileContainer>();
    // Only the name is kept here; the files are created when the first shape arrives, so fields
    // can still be added until then.
    c->mStreamFileName = fileName;
    c->mStreamMode = true;
    return c;
}

TShapeFileContainer::~TShapeFileContainer()
{
    // An exception must not leave a destructor, as that would end the program.
    try {
        finishStream();
    } catch (...) {
        // Reported to callers that call finishStream themselves.
    }
}

// ---- reading ----------------------------------------------------------------------

void TShapeFileContainer::read(const QString& fileName, bool loadShapeFileIndex, TShapeAllowedTypes allowTypes)
{
    const QString shx = ShapeChangeFileExt(fileName, QStringLiteral(".shx"));
    const QString dbf = ShapeChangeFileExt(fileName, QStringLiteral(".dbf"));
    const QString prj = ShapeChangeFileExt(fileName, QStringLiteral(".prj"));
    const QString idx = ShapeChangeFileExt(fileName, QStringLiteral(".shapeIndex"));
    // The three main members are required, and a missing one leaves the container unchanged
    // without an error. The projection and the grid index are optional.
    if (!QFileInfo::exists(fileName) || !QFileInfo::exists(shx) || !QFileInfo::exists(dbf)) return;
    TReadOnlyCachedFileStream shpStream(fileName);
    TReadOnlyCachedFileStream shxStream(shx);
    TReadOnlyCachedFileStream dbfStream(dbf);
    std::unique_ptr<TReadOnlyCachedFileStream> prjStream, idxStream;
    if (QFileInfo::exists(prj)) prjStream = std::make_unique<TReadOnlyCachedFileStream>(prj);
    if (QFileInfo::exists(idx)) idxStream = std::make_unique<TReadOnlyCachedFileStream>(idx);
    readFromStreams(prjStream.get(), shpStream, shxStream, dbfStream, idxStream.get(), loadShapeFileIndex, allowTypes);
}

bool TShapeFileContainer::readZip(TZipFile& zipFile, const QString& shpFilename, bool loadShapeFileIndex,
                                  TShapeAllowedTypes allowTypes)
{
    // Member names are derived from shpFilename by swapping the extension, so its folder part
    // inside the archive is kept.
    const auto member = [&](const char* ext) { return zipFile.IndexOf(ShapeChangeFileExt(shpFilename, QLatin1String(ext))); };
    const int shp = member(".shp"), shx = member(".shx"), dbf = member(".dbf");
    // Checked before anything is unpacked; false means an incomplete set, whereas damaged content
    // raises from readFromStreams.
    if (shp < 0 || shx < 0 || dbf < 0) return false;
    const int prj = member(".prj"), idx = member(".shapeIndex");
    const auto extract = [&](int index) {
        QByteArray bytes;
        zipFile.Read(index, bytes);
        return std::make_unique<TMemoryStream>(std::move(bytes));
    };
    auto shpStream = extract(shp), shxStream = extract(shx), dbfStream = extract(dbf);
    std::unique_ptr<TMemoryStream> prjStream, idxStream;
    if (prj >= 0) prjStream = extract(prj);
    if (idx >= 0) idxStream = extract(idx);
    readFromStreams(prjStream.get(), *shpStream, *shxStream, *dbfStream, idxStream.get(), loadShapeFileIndex,
                    allowTypes);
    return true;
}

bool TShapeFileContainer::readZip(const QString& zipFileName, const QString& shpFilename, bool loadShapeFileIndex,
                                  TShapeAllowedTypes allowTypes)
{
    if (!QFileInfo::exists(zipFileName)) return false;
    TZipFile zip;
    zip.Open(zipFileName, zmRead);
    const bool ok = readZip(zip, shpFilename, loadShapeFileIndex, allowTypes);
    zip.Close();
    return ok;
}

// Reads just the 100-byte header, without loading shapes or needing the other members. When it
// returns false, the output arguments have not been changed.
bool TShapeFileContainer::readShapeFileHeader(const QString& fileName, TShapeShapeType& shapeFileType,
                                              TShapeBoundingBoxXYZM& boundingBox, TShapeAllowedTypes allowedTypes)
{
    QFile f(fileName);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(100);
    if (head.size() < 100) return false;
    const auto* b = reinterpret_cast<const uint8_t*>(head.constData());
    if (shapeio::Int32BE(b) != 9994 && shapeio::Int32LE(b + 28) != 1000) return false;
    shapeFileType = FileCodeToShapeType(shapeio::Int32LE(b + 32), allowedTypes);
    // The eight doubles fill bytes 36 to 99 in this order, both minimums before both maximums for
    // x and y, but in pairs for z and m.
    double* box[] = {&boundingBox.xMin, &boundingBox.yMin, &boundingBox.xMax, &boundingBox.yMax,
                     &boundingBox.zMin, &boundingBox.zMax, &boundingBox.mMin, &boundingBox.mMax};
    for (int k = 0; k < 8; ++k) *box[k] = shapeio::DoubleLE(b + 36 + 8 * k);
    return true;
}

void TShapeFileContainer::readFromStreams(TStream* prjStream, TStream& shpStream, TStream& shxStream,
                                          TStream& dbfStream, TStream* indexStream, bool loadShapeFileIndex,
                                          TShapeAllowedTypes allowTypes)
{
    mShapeAllowedTypes = allowTypes;
    if (prjStream) mPRJString = ReadShapeProjection(*prjStream);

    TShapeDBFFile table;
    dbfStream.SetPosition(0);
    // The table borrows the stream, which must therefore outlive the record loop below.
    table.readFromStream(&dbfStream, false);
    mFieldList = table.Fields();

    uint8_t head[100];
    shxStream.SetPosition(0);
    // The content of this header is not used; reading it proves that it is there and moves on to
    // the first entry at byte 100.
    if (shxStream.Read(head, 100) != 100) throw EShapeError(kInvalidShapeFormat);
    shpStream.SetPosition(0);
    if (shpStream.Read(head, 100) != 100 || shapeio::Int32BE(head) != 9994 || shapeio::Int32LE(head + 28) != 1000)
        throw EShapeError(kInvalidShapeFormat);
    double* box[] = {&mBoundryBox.xMin, &mBoundryBox.yMin, &mBoundryBox.xMax, &mBoundryBox.yMax,
                     &mBoundryBox.zMin, &mBoundryBox.zMax, &mBoundryBox.mMin, &mBoundryBox.mMax};
    for (int k = 0; k < 8; ++k) *box[k] = shapeio::DoubleLE(head + 36 + 8 * k);
    mShapeType = FileCodeToShapeType(shapeio::Int32LE(head + 32), allowTypes);

    const int64_t shpSize = shpStream.Size();
    const int64_t shxSize = shxStream.Size();
    const int rowLength = table.RecLength();
    QByteArray row(rowLength, '\0');
    int32_t i = 0;
    while (shxStream.Position() < shxSize) {
        uint8_t entry[8];
        if (shxStream.Read(entry, 8) != 8) throw EShapeError(kInvalidShapeFormat);
        // Offsets count 16-bit words, so 50 means byte 100, the first place behind the header.
        // Widening before the multiplication keeps large offsets from overflowing.
        const int64_t offset = int64_t(shapeio::Int32BE(entry)) * 2;
        const int32_t entryLength = shapeio::Int32BE(entry + 4);
        if (entryLength == 0) continue;
        // A record outside the main file (or whose header is cut) is damage, not a record.
        if (offset < 100 || offset + 8 > shpSize) throw EShapeError(kInvalidShapeFormat);
        shpStream.SetPosition(offset);
        uint8_t header[8];
        shpStream.ReadBuffer(header, 8);
        // The length in the record's own header decides how much is read; the one in the index
        // entry only serves to skip empty entries.
        const int32_t contentLength = shapeio::Int32BE(header + 4);
        if (contentLength == 0) continue;
        std::unique_ptr<QStringList> attributes;
        // getRecord leaves the buffer alone for a missing row, so without this check a shape
        // beyond the table would get the previous shape's values.
        if (rowLength > 0 && i < table.NumRecs()) {
            table.getRecord(i, reinterpret_cast<uint8_t*>(row.data()));
            attributes = std::make_unique<QStringList>();
            int at = 0;
            for (const auto& f : mFieldList) {
                // Splits the row by the descriptor widths, whose sum is exactly the row length.
                attributes->append(DecodeShapeAttribute(row.mid(at, f.FieldSize)));
                at += f.FieldSize;
            }
        }
        readShapeRecord(shpStream, contentLength, std::move(attributes));
        ++i;
        if (mOnQELProgress) {
            bool cancelled = false;
            const double percent = shpSize > 0 ? double(shpStream.Position()) * 100.0 / double(shpSize) : 100.0;
            // Clamped before the conversion, because turning a double outside the range of uint8_t
            // into one is undefined.
            mOnQELProgress(*this, uint8_t(std::clamp(std::nearbyint(percent), 0.0, 255.0)), cancelled);
            // Cancelling keeps the shapes read so far and leaves the grid index unloaded.
            if (cancelled) return;
        }
    }
    if (loadShapeFileIndex) readShapeFileIndexFromStream(indexStream);
}

void TShapeFileContainer::readShapeRecord(TStream& shpStream, int32_t contentLengthWords,
                                          std::unique_ptr<QStringList> attributes)
{
    const int64_t contentBytes = int64_t(contentLengthWords) * 2;
    // The content must at least hold its 4-byte type code and must end inside the stream. This is
    // checked before a shape is created.
    if (contentBytes < 4 || contentBytes > shpStream.BytesLeft()) throw EShapeError(kInvalidShapeFormat);
    const int32_t code = shapeio::ReadInt32LE(shpStream);
    std::unique_ptr<TShapeShape> shape = CreateShapeOfType(FileCodeToShapeType(code, mShapeAllowedTypes));
    shape->SetFieldValueArray(std::move(attributes));
    // The type code is already consumed, so the shape is told the remaining bytes only.
    shape->readShape(shpStream, code, contentBytes - 4);
    // The shape joins the list after it was read completely; if readShape raises, it is freed and
    // the list keeps the earlier shapes.
    mShapeList.push_back(std::move(shape));
    if (mOnReadShape) mOnReadShape(*this, *mShapeList.back());
}

// ---- grid index ---------------------------------------------------------------------

void TShapeFileContainer::writeShapeFileIndex(const QString& filename)
{
    // Must come first: OverlappingPolygons below would otherwise answer from the old index and not
    // from the shapes.
    mShapeIndex.reset();
    // Small sets get no index and no file, and queries scan the list. It also means n is at least
    // 5, so the divisions below are never by zero.
    if (NumShapes() <= 2500) return;
    // Aims at about 100 shapes per cell: 10000 shapes give a grid of 10 by 10.
    const auto n = int(std::nearbyint(std::sqrt(double(NumShapes()) / 100.0)));
    const double width = (mBoundryBox.xMax - mBoundryBox.xMin) / n;
    const double height = (mBoundryBox.yMax - mBoundryBox.yMin) / n;
    auto index = std::make_unique<TShapeIndex>();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            TShapeIndexItemData cell;
            cell.xMin = mBoundryBox.xMin + c * width;
            cell.xMax = cell.xMin + width;
            cell.yMin = mBoundryBox.yMin + r * height;
            cell.yMax = cell.yMin + height;
            std::vector<int32_t> found;
            // Finds polygons only, by their cached boxes, so these and mBoundryBox must be current
            // before the index is built. A polygon that spans several cells is stored in each of
            // them.
            OverlappingPolygons(cell.xMin, cell.xMax, cell.yMin, cell.yMax, found);
            if (found.empty()) continue;
            TShapeIndexItem& item = index->Add();
            item.FData = cell;
            for (int32_t v : found) item.FShapeIndices.AddInteger(v);
        }
    // Installed only when complete, since the loop relies on mShapeIndex being empty. The stored
    // numbers are list positions and fit the list as it was ordered at this moment.
    mShapeIndex = std::move(index);
    WriteObjectToFile(filename, *mShapeIndex, false);
}

void TShapeFileContainer::readShapeFileIndex(const QString& filename)
{
    // The old index goes even when the file is missing or unreadable, in which case queries fall
    // back to the scan.
    mShapeIndex.reset();
    if (!QFileInfo::exists(filename)) return;
    auto index = std::make_unique<TShapeIndex>();
    ReadObjectFromFile(filename, *index, true);
    mShapeIndex = std::move(index);
}

void TShapeFileContainer::readShapeFileIndexFromStream(TStream* stream)
{
    mShapeIndex.reset();
    // A set without an index member is normal and simply leaves none loaded.
    if (!stream) return;
    auto index = std::make_unique<TShapeIndex>();
    stream->SetPosition(0);
    ReadObjectFromStream(*stream, *index, true);
    mShapeIndex = std::move(index);
}

// ---- shapes and fields --------------------------------------------------------------

void TShapeFileContainer::TakeKind(const TShapeShape& shape)
{
    // The first shape decides the type of the whole set, because the file header has room for one
    // type only.
    if (mShapeType == stInvalid)
        mShapeType = shape.ShapeType();
    else if (shape.ShapeType() != mShapeType)
        throw EShapeError(QStringLiteral("Shape files cannot hold shape objects of different types"));
}

void TShapeFileContainer::AddChecked(std::unique_ptr<TShapeShape> shape)
{
    if (!mStreamMode) {
        mShapeList.push_back(std::move(shape));
        return;
    }
    // Opening the files fixes the field list, so this waits for the first shape.
    if (!StreamFilesOpen()) openStreamFiles();
    std::unique_ptr<TShapeShape> taken = std::move(shape);
    // In stream mode a shape that fix rejects gets neither a record nor a number, whatever
    // mAllowEmptyPolygons says. An accepted one is written and then freed, not kept in mShapeList.
    if (taken->fix()) {
        ++mStreamNumShapes;
        writeShapeRecord(*mStreamFileStream, *mStreamIndexFileStream, *mStreamDBFFileStream, mStreamNumShapes, *taken);
    }
}

void TShapeFileContainer::remove(TShapeShape* shape)
{
    // Compares addresses, not contents. The match is destroyed, so the caller's pointer is dead
    // afterwards; an unknown pointer changes nothing.
    const auto at = std::find_if(mShapeList.begin(), mShapeList.end(), [&](const auto& s) { return s.get() == shape; });
    if (at != mShapeList.end()) mShapeList.erase(at);
}

void TShapeFileContainer::deleteShape(int shapeIndex)
{
    if (shapeIndex < 0 || shapeIndex >= NumShapes())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(shapeIndex));
    mShapeList.erase(mShapeList.begin() + shapeIndex);
}

void TShapeFileContainer::clear() { mShapeList.clear(); }

void TShapeFileContainer::fix()
{
    // Runs backwards so that erasing a shape does not shift the ones still to be visited. Each
    // shape is fixed in any case; mAllowEmptyPolygons only decides whether a rejected one stays.
    for (int i = NumShapes() - 1; i >= 0; --i)
        if (!mShapeList[size_t(i)]->fix() && !mAllowEmptyPolygons) mShapeList.erase(mShapeList.begin() + i);
}

bool TShapeFileContainer::isValid() const
{
    return std::all_of(mShapeList.begin(), mShapeList.end(), [](const auto& s) { return s->isValid(); });
}

void TShapeFileContainer::ConvertCoordinate(ICoordinateConverter& coordinateConverter)
{
    // Changes the shapes only; mBoundryBox keeps its old values until UpdateBoundaryBox or a write
    // that resets it.
    for (auto& s : mShapeList) s->ConvertCoordinate(coordinateConverter);
}

void TShapeFileContainer::addField(const TShapeDBFField& field)
{
    // By then the header's length and the row buffer are settled, and finishStream rewrites the
    // header over the same bytes. Another field would make it run into the first row.
    if (StreamFilesOpen())
        throw EShapeError(QStringLiteral("Cannot add fields after adding shapes, when streaming..."));
    mFieldList.append(field);
}

void TShapeFileContainer::addField(TShapeDBFType fieldType, const QString& fieldName, uint8_t fieldSize,
                                   uint8_t fieldDecimalCount)
{
    TShapeDBFField f;
    f.FieldType = fieldType;
    // Only the letters a to z: other characters keep their case.
    f.FieldName = fieldName;
    // This overload alone changes the case; a field passed as a TShapeDBFField keeps its name as
    // given.
    for (QChar& c : f.FieldName)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    f.FieldSize = fieldSize;
    f.FieldDecimalCount = fieldDecimalCount;
    addField(f);
}

TShapeDBFField TShapeFileContainer::getField(int index) const
{
    // Returns a copy and raises EShapeError, whereas Field returns a reference and raises
    // EListError for the same mistake.
    if (index < 0 || index >= NumFields()) throw EShapeError(QStringLiteral("Index out of bound"));
    return mFieldList[index];
}

const TShapeDBFField& TShapeFileContainer::Field(int index) const
{
    if (index < 0 || index >= NumFields()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    // The reference points into mFieldList and may dangle once another field is added.
    return mFieldList[index];
}

TShapeShape& TShapeFileContainer::Shape(int i) const
{
    if (i < 0 || i >= NumShapes()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    // The container keeps ownership; the reference ends when the shape is removed.
    return *mShapeList[size_t(i)];
}

const QStringList& TShapeFileContainer::FieldTitles()
{
    // Rebuilt on each call in a member, so a reference from an earlier call shows the new content.
    mFieldTitles.clear();
    for (const auto& f : mFieldList) mFieldTitles.append(f.FieldName);
    return mFieldTitles;
}

void TShapeFileContainer::ResetBoxXY()
{
    // An inside-out box, so that the first shape sets both its minimum and its maximum. With no
    // shapes it stays inside out. The z and m ranges are not touched.
    mBoundryBox.xMin = mBoundryBox.yMin = ShapeMaxDouble;
    mBoundryBox.xMax = mBoundryBox.yMax = -ShapeMaxDouble;
}

void TShapeFileContainer::UpdateBoundaryBox()
{
    ResetBoxXY();
    for (auto& s : mShapeList) s->updateBoundaryBox(mBoundryBox);
}

void TShapeFileContainer::UpdateBouningBox(TShapeBoundingBoxXYZM& bb) const
{
    // Grows the caller's box in x and y only, using the stored mBoundryBox without recomputing it.
    // The caller must supply a box with usable starting values.
    bb.xMin = std::min(bb.xMin, mBoundryBox.xMin);
    bb.yMin = std::min(bb.yMin, mBoundryBox.yMin);
    bb.xMax = std::max(bb.xMax, mBoundryBox.xMax);
    bb.yMax = std::max(bb.yMax, mBoundryBox.yMax);
}

// ---- queries ----------------------------------------------------------------------

void TShapeFileContainer::PointInPolygons(double x, double y, std::vector<TShapePolygonShape*>& shapes) const
{
    if (mShapeIndex) {
        PointInPolygons(*mShapeIndex, x, y, shapes);
        return;
    }
    // Other kinds of shape fail the cast and are passed over. Results are appended in list order;
    // the vector is not cleared and the pointers stay owned by the container.
    for (const auto& s : mShapeList)
        if (auto* p = dynamic_cast<TShapePolygonShape*>(s.get()); p && p->isPointCovered(x, y)) shapes.push_back(p);
}

void TShapeFileContainer::PointInPolygons(const TShapeIndex& shapeIndex, double x, double y,
                                          std::vector<TShapePolygonShape*>& shapes) const
{
    // A polygon can be listed in several cells that contain the point, for instance on a shared
    // border, and must be reported once. The results come in cell order, not in list order.
    std::unordered_set<int32_t> seen;
    for (int32_t k = 0; k < shapeIndex.Count(); ++k) {
        const TShapeIndexItem& item = shapeIndex[k];
        if (!item.Contains(x, y)) continue;
        for (int32_t j = 0; j < item.FShapeIndices.Count(); ++j) {
            const int32_t pos = item.FShapeIndices.GetValue(j);
            // A position from a file that no longer fits the set is passed over.
            if (pos < 0 || pos >= NumShapes() || seen.count(pos)) continue;
            auto* p = dynamic_cast<TShapePolygonShape*>(mShapeList[size_t(pos)].get());
            if (p && p->isPointCovered(x, y)) {
                seen.insert(pos);
                shapes.push_back(p);
            }
        }
    }
}

void TShapeFileContainer::OverlappingPolygons(double xMin, double xMax, double yMin, double yMax,
                                              std::vector<int32_t>& indices) const
{
    if (mShapeIndex) {
        OverlappingPolygons(*mShapeIndex, xMin, xMax, yMin, yMax, indices);
        return;
    }
    for (int i = 0; i < NumShapes(); ++i) {
        const TShapeShape* s = mShapeList[size_t(i)].get();
        // Compares boxes, not outlines, so the result can include polygons that do not really
        // reach into the rectangle.
        if (dynamic_cast<const TShapePolygonShape*>(s) && ShapeBoxesOverlap(s->CachedBox(), xMin, xMax, yMin, yMax))
            InsertShapePosition(indices, i);
    }
}

void TShapeFileContainer::OverlappingPolygons(const TShapeIndex& shapeIndex, double xMin, double xMax, double yMin,
                                              double yMax, std::vector<int32_t>& indices) const
{
    for (int32_t k = 0; k < shapeIndex.Count(); ++k) {
        const TShapeIndexItem& item = shapeIndex[k];
        // The box type takes both minimums first, unlike the parameter order of these functions.
        const TShapeBoundingBoxXY cell{item.FData.xMin, item.FData.yMin, item.FData.xMax, item.FData.yMax};
        if (!ShapeBoxesOverlap(cell, xMin, xMax, yMin, yMax)) continue;
        for (int32_t j = 0; j < item.FShapeIndices.Count(); ++j) {
            const int32_t pos = item.FShapeIndices.GetValue(j);
            if (pos < 0 || pos >= NumShapes()) continue;
            const TShapeShape* s = mShapeList[size_t(pos)].get();
            // A matching cell says only that the polygon lies near, so its own box is tested
            // again. Both overloads thus give the same positions when the index fits the list.
            if (dynamic_cast<const TShapePolygonShape*>(s) && ShapeBoxesOverlap(s->CachedBox(), xMin, xMax, yMin, yMax))
                InsertShapePosition(indices, pos);
        }
    }
}

// ---- writing ----------------------------------------------------------------------

void TShapeFileContainer::writeShapeFileHeaders(TStream& mainStream, TStream& indexStream)
{
    uint8_t head[100] = {};
    shapeio::PutInt32BE(head, 9994);
    shapeio::PutInt32LE(head + 28, 1000);
    shapeio::PutInt32LE(head + 32, ShapeTypeToFileCode(mShapeType));
    const double box[] = {mBoundryBox.xMin, mBoundryBox.yMin, mBoundryBox.xMax, mBoundryBox.yMax,
                          mBoundryBox.zMin, mBoundryBox.zMax, mBoundryBox.mMin, mBoundryBox.mMax};
    for (int k = 0; k < 8; ++k) shapeio::PutDoubleLE(head + 36 + 8 * k, box[k]);
    // Both headers are alike except for the length, which is why one buffer serves for both
    // streams.
    for (TStream* s : {&mainStream, &indexStream}) {
        // The length is counted in 16-bit words and taken from the stream as it is now. On new
        // streams it is 0, so the headers must be written again after the last record.
        const int64_t words = s->Size() / 2;
        if (words > INT32_MAX) throw ERangeError();
        shapeio::PutInt32BE(head + 24, int32_t(words));
        s->SetPosition(0);
        s->WriteBuffer(head, 100);
    }
}

void TShapeFileContainer::writeShapeRecord(TStream& mainStream, TStream& indexStream, TStream& dbfStream,
                                           int32_t recordNumber, TShapeShape& shape)
{
    // Brings the shape into the common box, which the closing header then stores.
    shape.updateBoundaryBox(mBoundryBox);
    // Taken before writing, because the index entry needs the place where the record begins. The
    // first record gets 50, right behind the 100-byte header.
    const int64_t offsetWords = mainStream.Size() / 2;
    if (offsetWords > INT32_MAX) throw ERangeError();
    mainStream.Seek(0, TSeekOrigin::soEnd);
    const int32_t n = shape.writeShape(mainStream, recordNumber);
    uint8_t entry[8];
    shapeio::PutInt32BE(entry, int32_t(offsetWords));
    // Leaves out the 8-byte record header and counts words: a record of 28 bytes in all is entered
    // as 10.
    shapeio::PutInt32BE(entry + 4, (n - 8) / 2);
    indexStream.Seek(0, TSeekOrigin::soEnd);
    indexStream.WriteBuffer(entry, 8);
    // Each field fills its full width, so nothing of the previous row remains in the shared
    // buffer.
    EncodeDBFRow(mFieldList, shape, mRecordBuffer);
    dbfStream.Seek(0, TSeekOrigin::soEnd);
    dbfStream.WriteBuffer(mRecordBuffer.constData(), mRecordBuffer.size());
}

void TShapeFileContainer::PrepareRowBuffer()
{
    // Must run after the last field is added and before the first record. The extra byte is the
    // deletion flag, and the blank in it marks the row as present.
    qsizetype size = 1;
    for (const auto& f : mFieldList) size += f.FieldSize;
    mRecordBuffer = QByteArray(size, ' ');
}

void TShapeFileContainer::BuildMembers(TMemoryStream& shp, TMemoryStream& shx, TMemoryStream& dbf, bool resetBox)
{
    if (StreamFilesOpen()) throw EShapeError(QStringLiteral("Cannot write stream file"));
    // Has to precede the table header, since it may drop shapes and the row count must match the
    // records written.
    fix();
    WriteDBFHeader(dbf, mFieldList, NumShapes());
    // Reserves the first 100 bytes of both streams; without it the first record would start at 0.
    writeShapeFileHeaders(shp, shx);
    PrepareRowBuffer();
    // With resetBox the box is computed afresh from the shapes written. Without it, the records
    // add to the values it already has.
    if (resetBox) {
        ResetBoxXY();
        if (IsShapeXYZKind(mShapeType)) {
            mBoundryBox.zMin = ShapeMaxDouble;
            mBoundryBox.zMax = -ShapeMaxDouble;
        }
    }
    for (int i = 0; i < NumShapes(); ++i) writeShapeRecord(shp, shx, dbf, i + 1, *mShapeList[size_t(i)]);
    // Now the box and the stream sizes are final.
    writeShapeFileHeaders(shp, shx);
    dbf.Seek(0, TSeekOrigin::soEnd);
    WriteDBFEndMarker(dbf);
}

// Archives get plain ASCII with "?" for other characters and no line end, whereas the separate
// projection file is cp1252 and ends in a line break.
QByteArray TShapeFileContainer::ProjectionForArchive() const { return ShapeAsciiBytes(mPRJString); }

void TShapeFileContainer::AddMembersToZip(TZipFile& zip, const QString& baseName)
{
    TMemoryStream shp, shx, dbf;
    BuildMembers(shp, shx, dbf, false);
    // Any extension on baseName is replaced, so "roads" and "roads.shp" give the same member
    // names.
    zip.Add(shp.Bytes(), ShapeChangeFileExt(baseName, QStringLiteral(".shp")), zcDeflate);
    zip.Add(shx.Bytes(), ShapeChangeFileExt(baseName, QStringLiteral(".shx")), zcDeflate);
    zip.Add(dbf.Bytes(), ShapeChangeFileExt(baseName, QStringLiteral(".dbf")), zcDeflate);
    zip.Add(CodePageText(), ShapeChangeFileExt(baseName, QStringLiteral(".cpg")), zcDeflate);
    if (!mPRJString.isEmpty())
        zip.Add(ProjectionForArchive(), ShapeChangeFileExt(baseName, QStringLiteral(".prj")), zcDeflate);
}

void TShapeFileContainer::write(const QString& fileName)
{
    // The ending alone chooses between one archive with fixed member names and separate files; the
    // comparison is case-sensitive, so ".ZIP" gives separate files.
    if (fileName.endsWith(QLatin1String(".zip"))) {
        // Built in memory first: a failure leaves an older archive of the name whole.
        QByteArray archive;
        QBuffer buffer(&archive);
        buffer.open(QIODevice::ReadWrite);
        {
            TMemoryStream shp, shx, dbf;
            BuildMembers(shp, shx, dbf, true);
            TZipFile zip;
            zip.Open(&buffer, zmWrite);
            zip.Add(shp.Bytes(), QStringLiteral("shape.shp"), zcDeflate);
            zip.Add(shx.Bytes(), QStringLiteral("shape.shx"), zcDeflate);
            zip.Add(dbf.Bytes(), QStringLiteral("shape.dbf"), zcDeflate);
            zip.Add(CodePageText(), QStringLiteral("shape.cpg"), zcDeflate);
            if (!mPRJString.isEmpty()) zip.Add(ProjectionForArchive(), QStringLiteral("shape.prj"), zcDeflate);
            // Closing writes the archive's directory, without which the bytes in the buffer are
            // not a usable zip.
            zip.Close();
        }
        SaveShapeMember(fileName, archive);
        return;
    }
    TMemoryStream shp, shx, dbf;
    // All members are complete in memory before the first file is replaced, so an error while
    // encoding leaves the files on disk as they were.
    BuildMembers(shp, shx, dbf, true);
    SaveShapeMember(fileName, shp.Bytes());
    SaveShapeMember(ShapeChangeFileExt(fileName, QStringLiteral(".shx")), shx.Bytes());
    SaveShapeMember(ShapeChangeFileExt(fileName, QStringLiteral(".dbf")), dbf.Bytes());
    SaveShapeMember(ShapeChangeFileExt(fileName, QStringLiteral(".cpg")), CodePageText());
    if (!mPRJString.isEmpty())
        SaveShapeMember(ShapeChangeFileExt(fileName, QStringLiteral(".prj")),
                  StringToCodePage(TCodePage::cp1252, mPRJString + QStringLiteral("\r\n")));
}

void TShapeFileContainer::writeToZipStream(QIODevice* stream)
{
    TMemoryStream shp, shx, dbf;
    // Adds to the present box, as AddMembersToZip does, while write computes it anew.
    BuildMembers(shp, shx, dbf, false);
    TZipFile zip;
    zip.Open(stream, zmWrite);
    zip.Add(shp.Bytes(), QStringLiteral("shape.shp"), zcDeflate);
    zip.Add(shx.Bytes(), QStringLiteral("shape.shx"), zcDeflate);
    zip.Add(dbf.Bytes(), QStringLiteral("shape.dbf"), zcDeflate);
    zip.Add(CodePageText(), QStringLiteral("shape.cpg"), zcDeflate);
    if (!mPRJString.isEmpty()) zip.Add(ProjectionForArchive(), QStringLiteral("shape.prj"), zcDeflate);
    zip.Close();
}

void TShapeFileContainer::addToZipFile(TZipFile& zipFile, const QString& baseName)
{
    AddMembersToZip(zipFile, baseName);
}

void TShapeFileContainer::openStreamFiles()
{
    const auto open = [&](const char* ext) {
        return std::make_unique<TWriteCachedFileStream>(ShapeChangeFileExt(mStreamFileName, QLatin1String(ext)),
                                                        16384, 16384, true);
    };
    auto shp = open(".shp");
    auto shx = open(".shx");
    auto dbf = open(".dbf");
    PrepareRowBuffer();
    // The count is a placeholder until finishStream knows how many shapes were written.
    WriteDBFHeader(*dbf, mFieldList, 0);
    writeShapeFileHeaders(*shp, *shx);
    // The members are set only when all three files are open and have their headers, so an error
    // above does not leave the container half open.
    mStreamFileStream = std::move(shp);
    mStreamIndexFileStream = std::move(shx);
    mStreamDBFFileStream = std::move(dbf);
}

void TShapeFileContainer::finishStream()
{
    if (mStreamFileStream && mStreamIndexFileStream) {
        // Moved out first, so a second call, such as the one from the destructor, does nothing
        // even if this one fails midway. If no shape was ever added, there are no streams and no
        // files are written.
        std::unique_ptr<TWriteCachedFileStream> shp = std::move(mStreamFileStream);
        std::unique_ptr<TWriteCachedFileStream> shx = std::move(mStreamIndexFileStream);
        std::unique_ptr<TWriteCachedFileStream> dbf = std::move(mStreamDBFFileStream);
        // Replaces the headers reserved at opening, now with the type, the box and the lengths
        // known.
        writeShapeFileHeaders(*shp, *shx);
        shp->Close();
        shx->Close();
        // The table before the side files: a failure there must not leave the rows
        // without their count.
        if (dbf) {
            dbf->Seek(0, TSeekOrigin::soEnd);
            // The marker must be written while the position is at the end, because the header that
            // follows moves it to the start.
            WriteDBFEndMarker(*dbf);
            // Same fields, hence the same length as the first header, so only the date and the
            // count can differ. The count leaves out shapes that fix rejected.
            WriteDBFHeader(*dbf, mFieldList, mStreamNumShapes);
            dbf->Close();
        }
        SaveShapeMember(ShapeChangeFileExt(mStreamFileName, QStringLiteral(".cpg")), CodePageText());
        if (!mPRJString.isEmpty())
            SaveShapeMember(ShapeChangeFileExt(mStreamFileName, QStringLiteral(".prj")),
                      StringToCodePage(TCodePage::cp1252, mPRJString + QStringLiteral("\r\n")));
    }
}

}  // namespace kx
