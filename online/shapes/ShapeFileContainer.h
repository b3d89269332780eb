// One ESRI shape-file set in memory: its kind, box, attribute fields, shapes with
// their attribute values, projection text and an optional grid index of its polygons.
// Reads sets from files or zip archives, answers point and box queries, and writes
// sets as files, archives, into an open archive, or record by record while shapes
// are added (the writing mode of CreateForStream).
#pragma once

#include "online/shapes/ShapeDBFUtil.h"
#include "online/shapes/ShapeIndex.h"
#include "online/shapes/ShapePolygonShape.h"
#include "online/shapes/ShapeShape.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace kx {

class TZipFile;
class TWriteCachedFileStream;

class TShapeFileContainer;
using TShapeRead = std::function<void(TShapeFileContainer& container, TShapeShape& shape)>;
// Progress in percent of the main file; setting cancelled stops reading.
using TQELOnProgress = std::function<void(TShapeFileContainer& container, uint8_t progress, bool& cancelled)>;

class TShapeFileContainer {
public:
    TShapeFileContainer();
    // The writing mode: shapes added are written to fileName's ".shp", ".shx" and
    // ".dbf" (opened by the first add) and not kept.
    static std::unique_ptr<TShapeFileContainer> CreateForStream(const QString& fileName);
    // Finishes the writing mode; a failure there is lost, so callers that must know
    // call finishStream first.
    virtual ~TShapeFileContainer();
    TShapeFileContainer(const TShapeFileContainer&) = delete;
    TShapeFileContainer& operator=(const TShapeFileContainer&) = delete;

    // ---- reading
    // Nothing happens when the ".shp", ".shx" or ".dbf" file is missing.
    void read(const QString& fileName, bool loadShapeFileIndex, TShapeAllowedTypes allowTypes);
    // False when a needed member (or the archive file) is missing. Member names are
    // found in any letter case.
    bool readZip(TZipFile& zipFile, const QString& shpFilename, bool loadShapeFileIndex,
                 TShapeAllowedTypes allowTypes);
    bool readZip(const QString& zipFileName, const QString& shpFilename, bool loadShapeFileIndex,
                 TShapeAllowedTypes allowTypes);
    static bool readShapeFileHeader(const QString& fileName, TShapeShapeType& shapeFileType,
                                    TShapeBoundingBoxXYZM& boundingBox, TShapeAllowedTypes allowedTypes);
    // prj and index streams may be null.
    void readFromStreams(TStream* prjStream, TStream& shpStream, TStream& shxStream, TStream& dbfStream,
                         TStream* indexStream, bool loadShapeFileIndex, TShapeAllowedTypes allowTypes);
    void readShapeRecord(TStream& shpStream, int32_t contentLengthWords, std::unique_ptr<QStringList> attributes);

    // ---- grid index
    // Builds and stores the index for sets of more than 2500 shapes.
    void writeShapeFileIndex(const QString& filename);
    void readShapeFileIndex(const QString& filename);
    void readShapeFileIndexFromStream(TStream* stream);
    const TShapeIndex* ShapeIndex() const { return mShapeIndex.get(); }

    // ---- shapes and fields
    // Takes the shape; one of another kind raises and stays with the caller.
    template <class S>
    void add(std::unique_ptr<S>&& shape)
    {
        if (!shape) return;
        TakeKind(*shape);
        AddChecked(std::unique_ptr<TShapeShape>(std::move(shape)));
    }
    void remove(TShapeShape* shape);
    void deleteShape(int shapeIndex);
    void clear();
    void fix();
    bool isValid() const;
    void ConvertCoordinate(ICoordinateConverter& coordinateConverter);
    void addField(const TShapeDBFField& field);
    virtual void addField(TShapeDBFType fieldType, const QString& fieldName, uint8_t fieldSize,
                          uint8_t fieldDecimalCount);
    TShapeDBFField getField(int index) const;
    const QStringList& FieldTitles();
    void UpdateBoundaryBox();
    void UpdateBouningBox(TShapeBoundingBoxXYZM& bb) const;

    // ---- queries
    void PointInPolygons(double x, double y, std::vector<TShapePolygonShape*>& shapes) const;
    void PointInPolygons(const TShapeIndex& shapeIndex, double x, double y,
                         std::vector<TShapePolygonShape*>& shapes) const;
    // Inserts into the ascending list indices.
    void OverlappingPolygons(double xMin, double xMax, double yMin, double yMax, std::vector<int32_t>& indices) const;
    void OverlappingPolygons(const TShapeIndex& shapeIndex, double xMin, double xMax, double yMin, double yMax,
                             std::vector<int32_t>& indices) const;

    // ---- writing
    // Files, or a new archive when fileName ends in ".zip" (exactly).
    void write(const QString& fileName);
    void writeToZipStream(QIODevice* stream);
    void addToZipFile(TZipFile& zipFile, const QString& baseName);
    // Completes the files of the writing mode (headers, projection); raises when
    // they could not be written. Called by the destructor when still open.
    void finishStream();
    void writeShapeFileHeaders(TStream& mainStream, TStream& indexStream);
    void writeShapeRecord(TStream& mainStream, TStream& indexStream, TStream& dbfStream, int32_t recordNumber,
                          TShapeShape& shape);

    // ---- properties
    int NumShapes() const { return int(mShapeList.size()); }
    TShapeShape& Shape(int i) const;
    int NumFields() const { return int(mFieldList.size()); }
    const TShapeDBFField& Field(int index) const;
    const QList<TShapeDBFField>& Fields() const { return mFieldList; }
    TShapeShapeType ShapeType() const { return mShapeType; }
    void SetShapeType(TShapeShapeType t) { mShapeType = t; }
    QString ShapeTypeName() const { return ShapeTypeToName(mShapeType); }
    const TShapeBoundingBoxXYZM& BoundaryBox() const { return mBoundryBox; }
    void SetBoundaryBox(const TShapeBoundingBoxXYZM& b) { mBoundryBox = b; }
    bool AllowEmptyPolygons() const { return mAllowEmptyPolygons; }
    void SetAllowEmptyPolygons(bool v) { mAllowEmptyPolygons = v; }
    const QString& PRJString() const { return mPRJString; }
    void SetPRJString(const QString& s) { mPRJString = s; }
    TShapeAllowedTypes ShapeAllowedTypes() const { return mShapeAllowedTypes; }
    void SetOnReadShape(TShapeRead e) { mOnReadShape = std::move(e); }
    void SetOnQELProgress(TQELOnProgress e) { mOnQELProgress = std::move(e); }

    // The code page of the attribute rows written, for the ".cpg" member: without
    // it GIS programs read the UTF-8 bytes as a single-byte code page.
    static QByteArray CodePageText() { return QByteArrayLiteral("UTF-8"); }

private:
    void TakeKind(const TShapeShape& shape);
    void AddChecked(std::unique_ptr<TShapeShape> shape);
    void ResetBoxXY();
    bool StreamFilesOpen() const { return bool(mStreamFileStream); }
    void openStreamFiles();
    void PrepareRowBuffer();
    // The main, index and attribute members of the set.
    void BuildMembers(TMemoryStream& shp, TMemoryStream& shx, TMemoryStream& dbf, bool resetBox);
    void AddMembersToZip(TZipFile& zip, const QString& baseName);
    QByteArray ProjectionForArchive() const;

    TShapeAllowedTypes mShapeAllowedTypes = satXY;
    TShapeShapeType mShapeType = stInvalid;
    TShapeBoundingBoxXYZM mBoundryBox;
    QList<TShapeDBFField> mFieldList;
    TShapeRead mOnReadShape;
    TQELOnProgress mOnQELProgress;
    QStringList mFieldTitles;
    QString mPRJString;
    bool mAllowEmptyPolygons = false;
    QString mStreamFileName;
    bool mStreamMode = false;
    std::unique_ptr<TWriteCachedFileStream> mStreamFileStream;
    std::unique_ptr<TWriteCachedFileStream> mStreamIndexFileStream;
    std::unique_ptr<TWriteCachedFileStream> mStreamDBFFileStream;
    int32_t mStreamNumShapes = 0;
    QByteArray mRecordBuffer;
    std::unique_ptr<TShapeIndex> mShapeIndex;
    std::vector<std::unique_ptr<TShapeShape>> mShapeList;
};

// fileName with its extension (after the last dot of the last path element)
// replaced by ext, or with ext appended when it has none.
QString ShapeChangeFileExt(const QString& fileName, const QString& ext);

}  // namespace kx
