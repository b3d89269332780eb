// The attribute table of a shape-file set (the ".dbf" member, dBase III): the field
// model, the reader the container reads rows with, and the table writer.
#pragma once

#include "online/shapes/ShapeTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>
#include <memory>

namespace kx {

class TShapeShape;

enum TShapeDBFType : uint8_t { dbtInteger = 0, dbtDouble = 1, dbtString = 2 };

struct TShapeDBFField {
    QString FieldName;
    uint8_t FieldSize = 0;
    uint8_t FieldDecimalCount = 0;
    TShapeDBFType FieldType = dbtString;
};

class TShapeDBFFile {
public:
    TShapeDBFFile() = default;
    ~TShapeDBFFile();
    TShapeDBFFile(const TShapeDBFFile&) = delete;
    TShapeDBFFile& operator=(const TShapeDBFFile&) = delete;

    // Opens the file for reading and reads its header.
    void read(const QString& fn);
    // Reads header and field descriptors from the stream's position; the stream stays
    // with the object for the rows. A header that claims more fields or rows than
    // the stream holds is refused with "Invalid dbf file format".
    void readFromStream(TStream* stream, bool takeOwnership);
    void addField(const TShapeDBFField& v);

    int NumFields() const { return int(mFieldList.size()); }
    uint16_t RecLength() const { return mRecordLength; }
    int32_t NumRecs() const { return mRecordCount; }
    TShapeDBFField Field(int i) const;
    const QList<TShapeDBFField>& Fields() const { return mFieldList; }

    // Row i's field bytes (without the deletion flag) into buffer of RecLength bytes;
    // nothing for a row outside the table.
    void getRecord(int32_t i, uint8_t* buffer);
    QByteArray getRec(int32_t i);
    QString getRecordValueByIndex(int32_t recordIndex, int fieldIndex);
    QString getRecordValueByString(int32_t recordIndex, const QString& fieldName);

private:
    void FreeStream();
    bool mOwnsStream = false;
    QList<TShapeDBFField> mFieldList;
    TStream* mStream = nullptr;
    uint16_t mRecordLength = 0;
    int32_t mRecordCount = 0;
};

// The table as the container writes it: header and descriptors from the stream's
// start, one row per shape, the end marker.
void WriteDBFHeader(TStream& stream, const QList<TShapeDBFField>& fields, int64_t recordCount);
void WriteDBFEndMarker(TStream& stream);
// One row into buffer (size: sum of the widths + 1, first byte the deletion flag):
// each value's longest leading part whose UTF-8 bytes fit the width, blank-padded.
void EncodeDBFRow(const QList<TShapeDBFField>& fields, const TShapeShape& shape, QByteArray& buffer);

}  // namespace kx
