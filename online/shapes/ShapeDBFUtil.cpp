/*
 * Reads and writes dBase attribute tables through a TStream. Reading parses the header and field
 * descriptors once, keeps the stream, and then fetches each row on demand by computing its
 * position from the field widths. Writing is split into free functions, so that a caller can put
 * down a header, append encoded rows and the end marker, and later rewrite the header in place
 * with the final row count. A row is one flag byte followed by the fields at fixed widths without
 * separators, so field order and widths must stay the same between header and rows.
 */
#include "online/shapes/ShapeDBFUtil.h"

#include "online/shapes/ShapeShape.h"
#include "online/shapes/ShapeBufferedFileStream.h"
#include "platform/rtl/CodePages.h"

#include <QtCore/QDate>

#include <cstring>

namespace kx {

namespace {
const QString kInvalidDbf = QStringLiteral("Invalid dbf file format");
}

TShapeDBFFile::~TShapeDBFFile() { FreeStream(); }

void TShapeDBFFile::FreeStream()
{
    if (mOwnsStream) delete mStream;
    mStream = nullptr;
    mOwnsStream = false;
}

void TShapeDBFFile::read(const QString& fn)
{
    auto s = std::make_unique<TReadOnlyCachedFileStream>(fn);
    // readFromStream stores the stream before its first check, so a refused header still leaves it
    // owned here and it is deleted with the object or at the next read.
    readFromStream(s.release(), true);
}

void TShapeDBFFile::addField(const TShapeDBFField& v) { mFieldList.append(v); }

TShapeDBFField TShapeDBFFile::Field(int i) const
{
    if (i < 0 || i >= mFieldList.size()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return mFieldList[i];
}

void TShapeDBFFile::readFromStream(TStream* stream, bool takeOwnership)
{
    FreeStream();
    mStream = stream;
    mOwnsStream = takeOwnership;
    // Cleared before parsing, so the previous table's fields and counts do not survive a refused
    // header.
    mRecordCount = 0;
    mRecordLength = 0;
    mFieldList.clear();
    const int64_t start = stream->Position();
    uint8_t header[32];
    if (stream->Read(header, 32) != 32) throw EShapeError(kInvalidDbf);
    const int64_t h = shapeio::UInt16LE(header + 8);
    // The 33 bytes are the 32-byte header plus the terminator. A header length of 97 leaves 64
    // bytes, which is two descriptors; 33 leaves none.
    const int64_t area = h > 32 ? h - 33 : h - 2;
    uint32_t width = 0;
    if (area > 31) {
        const int64_t count = area / 32;
        // Checked before the loop, so a damaged header length fails here and not halfway through
        // the descriptors.
        if (count * 32 > stream->BytesLeft()) throw EShapeError(kInvalidDbf);
        for (int64_t k = 0; k < count; ++k) {
            uint8_t d[32];
            stream->ReadBuffer(d, 32);
            // A name may fill all 11 bytes without a closing zero, so the search for its end is
            // bounded.
            const auto nameLen = int(strnlen(reinterpret_cast<const char*>(d), 11));
            TShapeDBFField f;
            f.FieldName = CodePageToString(TCodePage::cp1252, QByteArrayView(d, nameLen));
            f.FieldSize = d[16];
            f.FieldDecimalCount = d[17];
            // Only 'N' counts as numeric, and the decimal count then separates integer from
            // double. Every other type code is treated as text.
            if (d[11] == 'N')
                f.FieldType = f.FieldDecimalCount != 0 ? dbtDouble : dbtInteger;
            else
                f.FieldType = dbtString;
            width += f.FieldSize;
            // The sum has to fit the 16-bit mRecordLength. The row length comes from the
            // descriptors alone; the one stored in the header is not consulted.
            if (width > 65535) throw ERangeError();
            mFieldList.append(f);
        }
    }
    mRecordLength = uint16_t(width);
    const int32_t recs = shapeio::Int32LE(header + 4);
    // A count above INT32_MAX shows up as negative in the signed read.
    if (recs < 0) throw ERangeError();
    mRecordCount = recs;
    uint8_t terminator = 0;
    if (stream->Read(&terminator, 1) != 1 || terminator != 0x0D) throw EShapeError(kInvalidDbf);
    // The rows the header announces must be there: a row past the end would be read
    // from bytes that do not exist.
    const int64_t rowsEnd = start + 32 * int64_t(mFieldList.size()) + 33 + (int64_t(mRecordLength) + 1) * recs;
    // With the table at position 0, one field of width 10 and 3 rows need 32 + 33 + 11 * 3 = 98
    // bytes. The end marker is not required.
    if (mRecordLength > 0 && rowsEnd > stream->Size()) throw EShapeError(kInvalidDbf);
}

void TShapeDBFFile::getRecord(int32_t i, uint8_t* buffer)
{
    // The buffer is left untouched in these cases, so a caller that reuses it must check the row
    // number first.
    if (mRecordLength == 0 || i < 0 || i >= mRecordCount || !mStream) return;
    // The last + 1 steps over the deletion flag. The flag is not examined, so rows marked as
    // deleted are returned like others.
    mStream->SetPosition(32 * int64_t(mFieldList.size()) + 33 + (int64_t(mRecordLength) + 1) * i + 1);
    mStream->ReadBuffer(buffer, mRecordLength);
}

QByteArray TShapeDBFFile::getRec(int32_t i)
{
    // Zero-filled, so a row outside the table comes back as RecLength zero bytes.
    QByteArray b(mRecordLength, '\0');
    getRecord(i, reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

QString TShapeDBFFile::getRecordValueByIndex(int32_t recordIndex, int fieldIndex)
{
    if (recordIndex < 0 || recordIndex >= mRecordCount || fieldIndex < 0 || fieldIndex >= mFieldList.size())
        return {};
    const QByteArray row = getRec(recordIndex);
    int offset = 0;
    for (int k = 0; k < fieldIndex; ++k) offset += mFieldList[k].FieldSize;
    const QByteArray bytes = row.mid(offset, mFieldList[fieldIndex].FieldSize);
    // US-ASCII: bytes above 127 have no character and become "?".
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) text += uint8_t(c) < 128 ? QChar(c) : QChar('?');
    // Text keeps its blank padding; numbers are trimmed, since they may be padded on either side.
    return mFieldList[fieldIndex].FieldType == dbtString ? text : ShapeTrim(text);
}

QString TShapeDBFFile::getRecordValueByString(int32_t recordIndex, const QString& fieldName)
{
    // The comparison is case-sensitive and the first of several equal names wins. An unknown name
    // gives the same empty result as a row out of range.
    for (int k = 0; k < mFieldList.size(); ++k)
        if (mFieldList[k].FieldName == fieldName) return getRecordValueByIndex(recordIndex, k);
    return {};
}

// ---- writing ----------------------------------------------------------------------

void WriteDBFHeader(TStream& stream, const QList<TShapeDBFField>& fields, int64_t recordCount)
{
    const QDate today = QDate::currentDate();
    // Two fields give 32 + 64 + 1 = 97 bytes, the last one being the terminator.
    const int64_t headerLength = 32 * int64_t(fields.size()) + 33;
    int64_t rowLength = 1;
    for (const auto& f : fields) rowLength += f.FieldSize;
    const int year = today.year() - 1900;
    // Each limit is that of the header slot the value goes into: one byte for the year, 16 bits
    // for the lengths, a signed 32-bit count.
    if (year < 0 || year > 255 || headerLength > 65534 || rowLength > 65535 || recordCount < 0 ||
        recordCount > INT32_MAX)
        throw ERangeError();
    QByteArray out(int(headerLength), '\0');
    auto* b = reinterpret_cast<uint8_t*>(out.data());
    b[0] = 3;
    b[1] = uint8_t(year);
    b[2] = uint8_t(today.month());
    b[3] = uint8_t(today.day());
    shapeio::PutInt32LE(b + 4, int32_t(recordCount));
    shapeio::PutUInt16LE(b + 8, uint16_t(headerLength));
    shapeio::PutUInt16LE(b + 10, uint16_t(rowLength));
    for (qsizetype k = 0; k < fields.size(); ++k) {
        uint8_t* d = b + 32 + 32 * k;
        const QString& name = fields[k].FieldName;
        // Longer names are cut to 11 characters and shorter ones end in the zeros the buffer was
        // filled with.
        for (int c = 0; c < 11 && c < name.size(); ++c) d[c] = uint8_t(name[c].unicode() & 0xFF);
        d[11] = fields[k].FieldType == dbtString ? 'C' : 'N';
        shapeio::PutInt32LE(d + 12, 32);
        d[16] = fields[k].FieldSize;
        // The reader tells integer from double by this byte, so it must be 0 for integers.
        d[17] = fields[k].FieldType == dbtDouble ? fields[k].FieldDecimalCount : 0;
        d[20] = 1;
    }
    b[headerLength - 1] = 0x0D;
    // Always the stream's start, so a second call with the same fields overwrites the header
    // exactly. The position is then just behind the header, not at the end of the rows.
    stream.SetPosition(0);
    stream.WriteBuffer(out.constData(), out.size());
}

void WriteDBFEndMarker(TStream& stream)
{
    // Goes to the current position, so the caller must first move to the end of the rows.
    const uint8_t eof = 0x1A;
    stream.WriteBuffer(&eof, 1);
}

void EncodeDBFRow(const QList<TShapeDBFField>& fields, const TShapeShape& shape, QByteArray& buffer)
{
    // The flag byte is left as the caller set it. The buffer must already have its full size,
    // because nothing here grows it.
    char* out = buffer.data() + 1;
    const QStringList* values = shape.HasFieldValueArray() ? &const_cast<TShapeShape&>(shape).FieldValueArray() : nullptr;
    for (qsizetype k = 0; k < fields.size(); ++k) {
        const int width = fields[k].FieldSize;
        // A shape without values, or with fewer values than fields, gets blank columns.
        const QString value = values && k < values->size() ? values->at(k) : QString();
        QByteArray bytes = value.toUtf8();
        if (bytes.size() > width) {
            // Cut at a character boundary: a continuation byte (10xxxxxx) never
            // starts a character.
            qsizetype cut = width;
            while (cut > 0 && (uint8_t(bytes[cut]) & 0xC0) == 0x80) --cut;
            // For "né" (6E C3 A9) and width 2, byte 2 is a continuation, so the cut moves back to
            // 1 and the row gets "n" and one blank.
            bytes.truncate(cut);
        }
        std::memcpy(out, bytes.constData(), size_t(bytes.size()));
        std::memset(out + bytes.size(), 0x20, size_t(width - bytes.size()));
        out += width;
    }
}

}  // namespace kx
