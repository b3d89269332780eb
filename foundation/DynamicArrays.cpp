/*
 * Implements the numeric containers: one-dimensional arrays, matrices stored row by row, and a
 * three-dimensional matrix with its own vector. Arrays are streamed as a small header and one raw
 * block, the three-dimensional matrix value by value, and in both cases loading must read the
 * fields in the order storing wrote them. DefineProperties ties this pair of methods to the
 * component streaming. The rest are bulk operations such as sums, sub-ranges, conversion to and
 * from vectors and Matrix Market export, sharing a few templates and length checks.
 */
#include "foundation/DynamicArrays.h"

#include "foundation/MatrixMarket.h"
#include "foundation/QELFileUtils.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QMetaType>

#include <cmath>
#include <mutex>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TQELStLArray, TStLArray)
KX_DEFINE_PERSISTENT_CLASS(TDoubleAr, TQELStLArray)
KX_DEFINE_PERSISTENT_CLASS(TSingleAr, TQELStLArray)
KX_DEFINE_PERSISTENT_CLASS(TLongintAr, TQELStLArray)
KX_DEFINE_PERSISTENT_CLASS(TLongWordAr, TQELStLArray)
KX_DEFINE_PERSISTENT_CLASS(TByteAr, TQELStLArray)
KX_DEFINE_PERSISTENT_CLASS(TPointAr, TQELStLArray)
KX_DEFINE_PERSISTENT_CLASS(TByteMat, TStLMatrix)
KX_DEFINE_PERSISTENT_CLASS(TWordMat, TStLMatrix)
KX_DEFINE_PERSISTENT_CLASS(TLongWordMat, TStLMatrix)
KX_DEFINE_PERSISTENT_CLASS(TSingleMat, TStLMatrix)
KX_DEFINE_PERSISTENT_CLASS(TDoubleMat, TStLMatrix)
KX_DEFINE_PERSISTENT_CLASS(TDouble3dMat, TPersistent)

void RegisterDynamicArrays()
{
    // LoadFromStream comes through here on each load, so the registration must be cheap and
    // harmless to repeat. A new persistent class needs an entry in this list as well as its
    // definition above.
    static std::once_flag once;
    std::call_once(once, [] {
        for (const TClassInfo* c :
             {&TSingleAr::StaticClassInfo(), &TQELStLArray::StaticClassInfo(), &TDoubleAr::StaticClassInfo(),
              &TLongintAr::StaticClassInfo(), &TLongWordAr::StaticClassInfo(), &TByteMat::StaticClassInfo(),
              &TWordMat::StaticClassInfo(), &TLongWordMat::StaticClassInfo(), &TSingleMat::StaticClassInfo(),
              &TDoubleMat::StaticClassInfo(), &TPointAr::StaticClassInfo(), &TByteAr::StaticClassInfo(),
              &TDouble3dMat::StaticClassInfo()})
            RegisterClass(*c);
    });
}

namespace {

// |Decimaler| rounded half to even; outside Int32 (or NaN) is a range error.
int32_t DecimalCount(float Decimaler)
{
    const double d = std::fabs(static_cast<double>(Decimaler));
    const double n = std::nearbyint(d);  // the default rounding mode rounds half to even
    // Written as a negated comparison because NaN fails every comparison and so ends up in the
    // error as well.
    if (!(n <= 2147483647.0)) throw ERangeError();
    return static_cast<int32_t>(n);
}

template <typename T>
bool NullArrayOf(const T* data, int32_t count, double Faktor, float Decimaler)
{
    // An element counts as zero when it would be shown as zero: with Decimaler 2 the threshold is
    // 0.5 / 10 / 10 = 0.005, so 0.004 passes and 0.006 does not. The loop stops once the threshold
    // has underflowed to 0, which keeps a huge decimal count from running billions of rounds. An
    // empty array is null.
    double threshold = 0.5;
    for (int32_t i = DecimalCount(Decimaler); i > 0 && threshold != 0.0; --i) threshold /= 10.0;
    for (int32_t i = 0; i < count; ++i)
        if (std::fabs(static_cast<double>(data[i]) * Faktor) >= threshold) return false;
    return true;
}

template <typename T>
bool SameElementsOf(const T* data, int32_t count)
{
    // No element or a single one counts as the same. With two or more, a NaN makes the answer
    // false, because it does not even equal itself.
    for (int32_t i = 1; i < count; ++i)
        if (!(data[i] == data[0])) return false;
    return true;
}

int32_t CheckedLength(size_t n)
{
    // The containers count in signed 32 bits, so a longer vector is refused before the cast could
    // wrap its length.
    if (n > size_t(std::numeric_limits<int32_t>::max())) RaiseBadSize();
    return static_cast<int32_t>(n);
}

}  // namespace

// ---------------------------------------------------------------------------------
// TQELStLArray

void TQELStLArray::StoreToStream(TStream& s) const
{
    if (!FElStorable) throw EStContainerError(QStringLiteral("Container's StoreData property is unassigned"));
    const int32_t bytes = static_cast<int32_t>(FBlock.Bytes());
    // The extra 64 bytes are room for the header fields written before the block.
    stcontainer::TReserveGuard reserve(s, int64_t(bytes) + 64);
    TWriter w(s);
    w.WriteString(ClassName());
    w.WriteInteger(FCount);
    w.WriteInteger(FElSize);
    w.WriteBoolean(FElStorable);
    // From here on the data is a binary value: its tag, a four-byte length and the elements as
    // they lie in memory, so the byte order is the machine's own.
    w.WriteValue(vaBinary);
    w.Write(&bytes, 4);
    w.Write(FBlock.Data(), bytes);
}

void TQELStLArray::LoadFromStream(TStream& s)
{
    RegisterDynamicArrays();
    // The old contents go before anything is read, so a load that fails does not bring them back.
    Clear();
    TReader r(s);
    stcontainer::ReadAndCheckClass(r, ClassType(), TStLArray::StaticClassInfo());
    const int64_t count = stcontainer::ReadCount(r, 1, "element count");
    const int32_t elSize = r.ReadInteger();
    // The element width is fixed by the class; a different one would reinterpret
    // the data of another type.
    if (elSize != FElSize)
        throw EFilerError(QStringLiteral("Stored element size %1 of %2 differs from %3")
                              .arg(elSize)
                              .arg(ClassName())
                              .arg(FElSize));
    // The count arrives in 64 bits; it is checked here so that the cast for Reshape below cannot
    // cut it off.
    if (count > std::numeric_limits<int32_t>::max()) RaiseBadSize();
    const int64_t bytes = CheckedBlockBytes(count, FElSize);
    stcontainer::ReadStorableFlag(r);
    stcontainer::ReadRawBlockHeader(r, bytes);
    // Reshape must precede the read, which writes straight into the block and needs it at its
    // final size.
    if (count != FCount) Reshape(static_cast<int32_t>(count), FElSize);
    r.Read(FBlock.Data(), bytes);
}

void TQELStLArray::DefineProperties(TFiler& filer)
{
    // The property bears the class's own name, so a subclass streams under its own. The last
    // argument is false for an array without elements.
    filer.DefineBinaryProperty(
        ClassName(), [this](TStream& s) { LoadFromStream(s); }, [this](TStream& s) { StoreToStream(s); },
        FCount > 0);
}

// ---------------------------------------------------------------------------------
// TDoubleAr

std::unique_ptr<TDoubleAr> TDoubleAr::SubArray(int32_t iFrom, int32_t iTo) const
{
    // Both ends are included: 3 to 7 gives 5 elements. The subtraction runs in 64 bits because two
    // distant int32 indexes could overflow. With iTo before iFrom the result still has the length
    // of the span, 7 to 3 again giving 5, but nothing is copied into it.
    const int64_t n = std::llabs(int64_t(iTo) - iFrom) + 1;
    if (n > std::numeric_limits<int32_t>::max()) RaiseBadSize();
    auto result = std::make_unique<TDoubleAr>(static_cast<int32_t>(n));
    if (iTo >= iFrom) {
        double* out = result->DataT();
        for (int64_t k = 0; k < n; ++k) out[k] = GetItem(static_cast<int32_t>(iFrom + k));
    }
    return result;
}

bool TDoubleAr::SameElements() const
{
    return SameElementsOf(DataT(), FCount);
}

void TDoubleAr::AssignFromVariantArray(const QVariant& V)
{
    Clear();
    // Anything other than a list leaves the array cleared and raises no error.
    if (V.typeId() != QMetaType::QVariantList && V.typeId() != QMetaType::QStringList) return;
    const QVariantList list = V.toList();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariant& e = list[i];
        double d = 0.0;
        bool ok = false;
        if (!e.isValid())
            ok = true;  // an empty variant is 0
        else if (e.typeId() == QMetaType::Bool) {
            // Booleans need their own branch ahead of the general conversion, which would make
            // True 1.
            d = e.toBool() ? -1.0 : 0.0;  // True is -1 as a number
            ok = true;
        } else if (e.typeId() == QMetaType::QString)
            ok = TryStrToFloat(e.toString(), d);
        else if (e.typeId() != QMetaType::QVariantList && e.canConvert<double>())
            d = e.toDouble(&ok);
        // Elements are stored as they are converted, so when this is raised the ones before the
        // bad element are already in the array.
        if (!ok)
            throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (Double)")
                                    .arg(QLatin1String(e.typeName() ? e.typeName() : "Empty")));
        SetItem(CheckedLength(size_t(i)), d);
    }
}

bool TDoubleAr::NullArray(double Faktor, float Decimaler) const
{
    return NullArrayOf(DataT(), FCount, Faktor, Decimaler);
}

double TDoubleAr::Sum() const
{
    double s = 0.0;
    const double* d = DataT();
    for (int32_t i = 0; i < FCount; ++i) s += d[i];
    return s;
}

void TDoubleAr::Multiply(double value)
{
    double* d = DataT();
    for (int32_t i = 0; i < FCount; ++i) d[i] *= value;
}

std::vector<double> TDoubleAr::AsDynArray() const
{
    return std::vector<double>(DataT(), DataT() + FCount);
}

void TDoubleAr::SetAsDynArray(const std::vector<double>& Value)
{
    // The array keeps at least one element: an empty Value gives n = 1, the copy writes nothing,
    // and the one cleared element remains.
    const int32_t n = std::max(1, CheckedLength(Value.size()));
    // Shrinking to one element before clearing means that the growth to n has no old values to
    // carry along.
    SetCount(1);
    Clear();
    SetCount(n);
    std::copy(Value.begin(), Value.end(), DataT());
}

bool TDoubleAr::WriteArrayAsMTX(const QString& FileName, const QString& ArrayDescription,
                                const QStringList* ArrayVariables) const
{
    // The array is exported as a single column with FCount rows, which is why the accessor ignores
    // its column argument.
    return WriteMatrixMarketFile(FileName, ArrayDescription, true, ArrayVariables, uint32_t(FCount), 1,
                                 [this](uint32_t r, uint32_t) { return GetItem(int32_t(r)); });
}

// ---------------------------------------------------------------------------------
// TSingleAr, TLongintAr

bool TSingleAr::SameElements() const
{
    return SameElementsOf(DataT(), FCount);
}

bool TSingleAr::NullArray(double Faktor, float Decimaler) const
{
    return NullArrayOf(DataT(), FCount, Faktor, Decimaler);
}

std::vector<float> TSingleAr::AsDynArray() const
{
    return std::vector<float>(DataT(), DataT() + FCount);
}

void TSingleAr::SetAsDynArray(const std::vector<float>& Value)
{
    const int32_t n = std::max(1, CheckedLength(Value.size()));
    SetCount(1);
    Clear();
    SetCount(n);
    std::copy(Value.begin(), Value.end(), DataT());
}

int32_t TLongintAr::Min() const
{
    const int32_t* d = DataT();
    // The first element is read unconditionally, so the array must not be empty.
    int32_t m = d[0];
    for (int32_t i = 1; i < FCount; ++i)
        if (d[i] < m) m = d[i];
    return m;
}

bool TLongintAr::NullArray() const
{
    // Integers are compared with 0 exactly; the scaling and decimals of the floating-point
    // versions have no part here. An empty array is null.
    const int32_t* d = DataT();
    for (int32_t i = 0; i < FCount; ++i)
        if (d[i] != 0) return false;
    return true;
}

// ---------------------------------------------------------------------------------
// Matrices

std::vector<float> TSingleMat::AsDynArray(uint32_t Ndx1) const
{
    // The result is a copy of row Ndx1 with one entry per column; changing it does not touch the
    // matrix.
    std::vector<float> row(FCols);
    for (uint32_t j = 0; j < FCols; ++j) row[j] = GetItem(Ndx1, j);
    return row;
}

void TSingleMat::SetAsDynArray(uint32_t Ndx1, const std::vector<float>& Value)
{
    // The length of Value decides how many cells are written, starting at column 0; a shorter
    // vector leaves the rest of the row as it was.
    for (size_t j = 0; j < Value.size(); ++j) SetItem(Ndx1, uint32_t(CheckedLength(j)), Value[j]);
}

bool TSingleMat::WriteMatrixAsMTX(const QString& FileName, const QString& MatrixDescription,
                                  const QStringList* MatrixVariables) const
{
    return WriteMatrixMarketFile(FileName, MatrixDescription, false, MatrixVariables, FRows, FCols,
                                 [this](uint32_t r, uint32_t c) { return double(GetItem(r, c)); });
}

void TDoubleMat::StoreToStreamEx(TStream& S, int32_t NDec) const
{
    const double* d = DataT();
    const int64_t n = Count();
    // The cells go out as text, row after row, with NDec decimals each. Neither dimensions nor row
    // ends are written, so a reader must know the shape beforehand.
    for (int64_t i = 0; i < n; ++i) WriteStringToStream(S, Format(QStringLiteral("%.*f"), {NDec, d[i]}));
}

std::unique_ptr<TDoubleMat> TDoubleMat::SubMatrix(uint32_t ColFrom, uint32_t ColTo, uint32_t RowFrom,
                                                  uint32_t RowTo) const
{
    // ColFrom and ColTo select along the first index, which the other methods use as the row, and
    // RowFrom and RowTo along the second. ColFrom 2, ColTo 4, RowFrom 0, RowTo 1 give 3 rows of 2
    // cells, and out[3] (i = 1, j = 1) takes cell (3, 1).
    const int64_t rows = std::llabs(int64_t(ColTo) - ColFrom) + 1;
    const int64_t cols = std::llabs(int64_t(RowTo) - RowFrom) + 1;
    CheckedBlockBytes(rows * cols, sizeof(double));
    auto result = std::make_unique<TDoubleMat>(uint32_t(rows), uint32_t(cols));
    // If either range runs backwards the result keeps the size of the spans, but no cell is
    // copied.
    if (ColTo >= ColFrom && RowTo >= RowFrom) {
        double* out = result->DataT();
        for (uint32_t i = 0; i < rows; ++i)
            for (uint32_t j = 0; j < cols; ++j) out[size_t(i) * cols + j] = GetItem(ColFrom + i, RowFrom + j);
    }
    return result;
}

bool TDoubleMat::WriteMatrixAsMTX(const QString& FileName, const QString& MatrixDescription,
                                  const QStringList* MatrixVariables) const
{
    return WriteMatrixMarketFile(FileName, MatrixDescription, false, MatrixVariables, FRows, FCols,
                                 [this](uint32_t r, uint32_t c) { return GetItem(r, c); });
}

std::vector<double> TDoubleMat::ColumnToArray(uint32_t columnIndex, double factor) const
{
    // One entry per row, each scaled by factor; the matrix itself is not scaled.
    std::vector<double> col(FRows);
    for (uint32_t r = 0; r < FRows; ++r) col[r] = GetItem(r, columnIndex) * factor;
    return col;
}

void TDoubleMat::ArrayToRow(uint32_t rowIndex, const std::vector<double>& d)
{
    // As many cells are written as d has entries; those behind a shorter d keep their values.
    for (size_t j = 0; j < d.size(); ++j) SetItem(rowIndex, uint32_t(CheckedLength(j)), d[j]);
}

void TDoubleMat::RowToArray(uint32_t rowIndex, std::vector<double>& d) const
{
    // The caller sizes d, and it is not resized here. For a matrix of 3 columns, a d of 5 gets the
    // row followed by two zeros, and a d of 2 gets just the first two cells.
    for (size_t j = 0; j < d.size(); ++j) d[j] = j < FCols ? GetItem(rowIndex, uint32_t(j)) : 0.0;
}

void TDoubleMat::GetIndexOfMaxValue(int32_t& Ndx1, int32_t& Ndx2) const
{
    const double* d = DataT();
    // The search starts from the first cell, so the matrix needs at least one. The strict
    // comparison below makes the first of several equal maxima win, in row order. A NaN in the
    // first cell is never exceeded and gives 0, 0; elsewhere a NaN is passed over.
    double best = d[0];
    uint32_t br = 0, bc = 0;
    for (uint32_t r = 0; r < FRows; ++r)
        for (uint32_t c = 0; c < FCols; ++c)
            if (d[size_t(r) * FCols + c] > best) {
                best = d[size_t(r) * FCols + c];
                br = r;
                bc = c;
            }
    Ndx1 = int32_t(br);
    Ndx2 = int32_t(bc);
}

namespace {
// The operand is read cell by cell at the same row and column; a smaller operand
// would be read outside its block, so it is refused.
void CheckOperand(const TDoubleMat& self, const TDoubleMat& mat)
{
    if (mat.Rows() < self.Rows() || mat.Cols() < self.Cols())
        throw EStContainerError(QStringLiteral("Matrix of %1 x %2 cells cannot be combined with one of %3 x %4")
                                    .arg(self.Rows())
                                    .arg(self.Cols())
                                    .arg(mat.Rows())
                                    .arg(mat.Cols()));
}
}  // namespace

void TDoubleMat::Add(const TDoubleMat& mat)
{
    // The operand may be larger than this matrix; its surplus rows and columns are ignored.
    CheckOperand(*this, mat);
    double* d = DataT();
    const double* m = mat.DataT();
    // Each matrix is indexed with its own row length. When 2 x 2 cells take an operand of 3 x 4,
    // cell (1, 1) is d[3] here but m[5] there.
    const size_t mc = mat.Cols();
    for (uint32_t r = 0; r < FRows; ++r)
        for (uint32_t c = 0; c < FCols; ++c) d[size_t(r) * FCols + c] += m[r * mc + c];
}

void TDoubleMat::Subtract(const TDoubleMat& mat)
{
    // The same size rule and separate row lengths as in Add apply; subtracting a matrix of finite
    // values from itself leaves zeros.
    CheckOperand(*this, mat);
    double* d = DataT();
    const double* m = mat.DataT();
    const size_t mc = mat.Cols();
    for (uint32_t r = 0; r < FRows; ++r)
        for (uint32_t c = 0; c < FCols; ++c) d[size_t(r) * FCols + c] -= m[r * mc + c];
}

// ---------------------------------------------------------------------------------
// TDouble3dMat

TDouble3dMat::TDouble3dMat(int32_t dim0Size, int32_t dim1Size, int32_t dim2Size)
{
    SetDims(dim0Size, dim1Size, dim2Size);
}

void TDouble3dMat::SetDims(int32_t d0, int32_t d1, int32_t d2)
{
    if (d0 < 0 || d1 < 0 || d2 < 0) throw ERangeError();
    const int64_t n = int64_t(d0) * d1 * int64_t(d2);  // at most 2^93: no 64-bit overflow before the check
    // A dimension of 0 is allowed and gives an empty matrix whatever the others are. Otherwise the
    // element count must fit int32: 2000 x 2000 x 1000 is 4000000000 and raises the overflow
    // error.
    if (d0 != 0 && d1 != 0 && d2 != 0 &&
        (int64_t(d0) * d1 > std::numeric_limits<int32_t>::max() || n > std::numeric_limits<int32_t>::max()))
        throw EIntOverflow();
    // Existing values are not carried over; each element becomes 0. The dimensions follow the
    // allocation, so that they keep their old values if it throws.
    FData.assign(static_cast<size_t>(n), 0.0);
    FDim0 = d0;
    FDim1 = d1;
    FDim2 = d2;
}

void TDouble3dMat::Assign(const TPersistent& source)
{
    if (auto* m = dynamic_cast<const TDouble3dMat*>(&source)) {
        FDim0 = m->FDim0;
        FDim1 = m->FDim1;
        FDim2 = m->FDim2;
        FData = m->FData;
        return;
    }
    // A source of another type is left to the base class.
    TPersistent::Assign(source);
}

void TDouble3dMat::StoreToStream(TStream& S) const
{
    // Nine bytes per element are reckoned for a tag and an eight-byte double, plus room for the
    // header.
    stcontainer::TReserveGuard reserve(S, int64_t(FData.size()) * 9 + 64);
    TWriter w(S);
    w.WriteString(ClassName());
    w.WriteInteger(FDim0);
    w.WriteInteger(FDim1);
    w.WriteInteger(FDim2);
    for (const double v : FData) w.WriteDouble(v);
}

void TDouble3dMat::LoadFromStream(TStream& S)
{
    TReader r(S);
    r.ReadString();  // the class name is not checked
    // The dimensions are read into locals and checked first, so a header refused here leaves the
    // matrix as it was.
    const int32_t d0 = r.ReadInteger();
    const int32_t d1 = r.ReadInteger();
    const int32_t d2 = r.ReadInteger();
    if (d0 < 0 || d1 < 0 || d2 < 0)
        throw EFilerError(QStringLiteral("Stored dimensions %1 x %2 x %3 of %4 are negative")
                              .arg(d0)
                              .arg(d1)
                              .arg(d2)
                              .arg(ClassName()));
    const int64_t n = int64_t(d0) * d1 * int64_t(d2);
    // Every element takes at least a tag and one byte.
    r.CheckFits(n, 2, "element count");
    SetDims(d0, d1, d2);
    // The elements are already zero at this point; if reading fails midway, the matrix has its new
    // dimensions, the values read so far and zeros behind them.
    for (double& v : FData) v = r.ReadFloat();
}

void TDouble3dMat::DefineProperties(TFiler& filer)
{
    // Unlike the arrays, the matrix passes a constant true, so the flag does not depend on whether
    // it has elements.
    filer.DefineBinaryProperty(
        ClassName(), [this](TStream& s) { LoadFromStream(s); }, [this](TStream& s) { StoreToStream(s); }, true);
}

}  // namespace kx
