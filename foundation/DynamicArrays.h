// Typed, self-growing vectors and matrices of numbers: monthly result arrays, id lists,
// per-step values and interpolation tables. Each stores itself as a binary property of
// its owner in the project file and reads back exactly that form.
#pragma once

#include "platform/stream/Filer.h"
#include "platform/systools/StContainer.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace kx {

// Registers every class of the family, so that class names read from streams resolve.
// Idempotent; the stream readers call it too.
void RegisterDynamicArrays();

// Tells the stream reader of each value of a matrix read that is no number (NaN, INF),
// so that the load names the key; for matrices of other types nothing. Vectors are not
// told: results keep theirs (a key figure of no production is NaN) and are stored so.
template <typename T>
void NoteNonFiniteValues(const T* Values, int64_t Count)
{
    if constexpr (std::is_floating_point_v<T>) {
        for (int64_t i = 0; i < Count; ++i)
            if (!std::isfinite(Values[i])) [[unlikely]]
                TReader::NoteNonFinite(double(Values[i]));
    }
}

// The vector base of the family: the stream form and the binary property.
class TQELStLArray : public TStLArray {
    KX_PERSISTENT_CLASS()
public:
    // Class name, Count, ElSize, storable flag, then the elements as one binary block.
    void LoadFromStream(TStream& s) override;
    void StoreToStream(TStream& s) const override;
    // One binary property named after the class, behind the owner's property path.
    void DefineProperties(TFiler& filer) override;

protected:
    using TStLArray::TStLArray;
};

// Element access of a vector of T, with the past-end value of the class.
template <typename T>
class TQELTypedArray : public TQELStLArray {
public:
    using value_type = T;

    // Ndx >= Count reads the past-end value; a negative Ndx raises.
    T GetItem(int32_t Ndx) const
    {
        if (static_cast<uint32_t>(Ndx) < static_cast<uint32_t>(FCount)) [[likely]]
            return DataT()[Ndx];
        if (Ndx < 0) RaiseIndexOutOfRange();
        return FPastEnd;
    }
    // Ndx >= Count grows the vector to Ndx + 1 elements first.
    void SetItem(int32_t Ndx, T Value)
    {
        if (static_cast<uint32_t>(Ndx) >= static_cast<uint32_t>(FCount)) [[unlikely]]
            GrowTo(Ndx);
        DataT()[Ndx] = Value;
    }
    T operator[](int32_t Ndx) const { return GetItem(Ndx); }
    void Fill(T F) { std::fill(DataT(), DataT() + FCount, F); }

    // Raw element storage for loops that stay inside 0 .. Count-1.
    T* DataT() { return static_cast<T*>(FBlock.Data()); }
    const T* DataT() const { return static_cast<const T*>(FBlock.Data()); }

    void Sort(const std::function<int(T, T)>& Compare)
    {
        std::stable_sort(DataT(), DataT() + FCount, [&](T a, T b) { return Compare(a, b) < 0; });
    }

protected:
    TQELTypedArray(int32_t Elements, T pastEnd) : TQELStLArray(Elements, sizeof(T)), FPastEnd(pastEnd) {}
    void GrowTo(int32_t Ndx)
    {
        if (Ndx < 0) RaiseIndexOutOfRange();
        if (Ndx == std::numeric_limits<int32_t>::max()) RaiseIntOverflow();
        SetCount(Ndx + 1);
    }

private:
    T FPastEnd;
};

class TDoubleAr : public TQELTypedArray<double> {
    KX_PERSISTENT_CLASS()
public:
    explicit TDoubleAr(int32_t Elements) : TQELTypedArray(Elements, 0.0) {}

    // |iTo - iFrom| + 1 elements; Items[iFrom..iTo] when iTo >= iFrom, else zeros.
    std::unique_ptr<TDoubleAr> SubArray(int32_t iFrom, int32_t iTo) const;
    bool SameElements() const;
    // Clears, then stores each entry of a one-dimensional list at its index.
    void AssignFromVariantArray(const QVariant& V);
    // Whether the vector scaled by Faktor prints as all zeros with |Decimaler| decimals.
    bool NullArray(double Faktor, float Decimaler) const;
    bool WriteArrayAsMTX(const QString& FileName, const QString& ArrayDescription,
                         const QStringList* ArrayVariables = nullptr) const;
    double Sum() const;
    void Multiply(double value);
    std::vector<double> AsDynArray() const;
    void SetAsDynArray(const std::vector<double>& Value);

    bool Changed() const { return FChanged; }
    void SetChanged(bool value) { FChanged = value; }

private:
    bool FChanged = false;
};

class TSingleAr : public TQELTypedArray<float> {
    KX_PERSISTENT_CLASS()
public:
    explicit TSingleAr(int32_t Elements) : TQELTypedArray(Elements, 0.0f) {}
    bool SameElements() const;
    bool NullArray(double Faktor, float Decimaler) const;
    std::vector<float> AsDynArray() const;
    void SetAsDynArray(const std::vector<float>& Value);
    bool Changed() const { return FChanged; }
    void SetChanged(bool value) { FChanged = value; }

private:
    bool FChanged = false;
};

class TLongintAr : public TQELTypedArray<int32_t> {
    KX_PERSISTENT_CLASS()
public:
    explicit TLongintAr(int32_t Elements) : TQELTypedArray(Elements, 0) {}
    int32_t Min() const;
    bool NullArray() const;
    bool Changed() const { return FChanged; }
    void SetChanged(bool value) { FChanged = value; }

private:
    bool FChanged = false;
};

class TLongWordAr : public TQELTypedArray<uint32_t> {
    KX_PERSISTENT_CLASS()
public:
    explicit TLongWordAr(int32_t Elements) : TQELTypedArray(Elements, 0u) {}
};

// Bytes, each kept in the lowest byte of a 4-byte slot (the stored form has 4 bytes
// per element).
class TByteAr : public TQELTypedArray<uint32_t> {
    KX_PERSISTENT_CLASS()
public:
    explicit TByteAr(int32_t Elements) : TQELTypedArray(Elements, 0u) {}
    uint8_t GetItem(int32_t Ndx) const { return static_cast<uint8_t>(TQELTypedArray::GetItem(Ndx) & 0xFF); }
    void SetItem(int32_t Ndx, uint8_t Value) { TQELTypedArray::SetItem(Ndx, Value); }
    uint8_t operator[](int32_t Ndx) const { return GetItem(Ndx); }
    void Fill(uint8_t F) { TQELTypedArray::Fill(F); }
};

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};
static_assert(sizeof(TPoint) == 8);

class TPointAr : public TQELTypedArray<TPoint> {
    KX_PERSISTENT_CLASS()
public:
    // Reads past the end give (2147483647, 2147483647), the "no point" mark.
    explicit TPointAr(int32_t Elements)
        : TQELTypedArray(Elements, TPoint{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()})
    {
    }
};

// ---------------------------------------------------------------------------------

// Cell access of a matrix of T. Reads outside give 0; writes outside grow the matrix.
template <typename T>
class TTypedMatrix : public TStLMatrix {
public:
    using value_type = T;

    T GetItem(uint32_t Ndx1, uint32_t Ndx2) const
    {
        if (Ndx1 < FRows && Ndx2 < FCols) [[likely]]
            return DataT()[size_t(Ndx1) * FCols + Ndx2];
        return T{};
    }
    void SetItem(uint32_t Ndx1, uint32_t Ndx2, T Value)
    {
        if (Ndx1 >= FRows || Ndx2 >= FCols) [[unlikely]]
            GrowTo(Ndx1, Ndx2);
        DataT()[size_t(Ndx1) * FCols + Ndx2] = Value;
    }
    T operator()(uint32_t Ndx1, uint32_t Ndx2) const { return GetItem(Ndx1, Ndx2); }
    void Fill(T F) { std::fill(DataT(), DataT() + Count(), F); }

    T* DataT() { return static_cast<T*>(FBlock.Data()); }
    const T* DataT() const { return static_cast<const T*>(FBlock.Data()); }

    // Binary property named after the class, behind the owner's property path.
    void DefineProperties(TFiler& filer) override;
    void LoadFromStream(TStream& s) override
    {
        RegisterDynamicArrays();
        TStLMatrix::LoadFromStream(s);
        NoteNonFiniteValues(DataT(), Count());
    }

protected:
    TTypedMatrix(uint32_t Rows, uint32_t Cols) : TStLMatrix(Rows, Cols, sizeof(T)) {}
    void GrowTo(uint32_t Ndx1, uint32_t Ndx2)
    {
        if (Ndx1 == std::numeric_limits<uint32_t>::max() || Ndx2 == std::numeric_limits<uint32_t>::max())
            RaiseIntOverflow();
        if (Ndx1 >= FRows) SetRows(Ndx1 + 1);
        if (Ndx2 >= FCols) SetCols(Ndx2 + 1);
    }
    // The cell at Ndx1 * Cols + Ndx2, not compared with Rows and Cols; positions that
    // cannot lie in any block raise.
    size_t NoCheckPos(uint32_t Ndx1, uint32_t Ndx2) const
    {
        const uint64_t pos = uint64_t(Ndx1) * FCols + Ndx2;
        if (pos > uint64_t(std::numeric_limits<int32_t>::max())) [[unlikely]]
            RaiseIntOverflow();
        return static_cast<size_t>(pos);
    }
};

class TByteMat : public TTypedMatrix<uint8_t> {
    KX_PERSISTENT_CLASS()
public:
    TByteMat(uint32_t Elements1, uint32_t Elements2) : TTypedMatrix(Elements1, Elements2) {}
};

class TWordMat : public TTypedMatrix<uint16_t> {
    KX_PERSISTENT_CLASS()
public:
    TWordMat(uint32_t Elements1, uint32_t Elements2) : TTypedMatrix(Elements1, Elements2) {}
};

class TLongWordMat : public TTypedMatrix<uint32_t> {
    KX_PERSISTENT_CLASS()
public:
    TLongWordMat(uint32_t Elements1, uint32_t Elements2) : TTypedMatrix(Elements1, Elements2) {}
};

class TSingleMat : public TTypedMatrix<float> {
    KX_PERSISTENT_CLASS()
public:
    TSingleMat(uint32_t Elements1, uint32_t Elements2) : TTypedMatrix(Elements1, Elements2) {}

    float GetItemNoCheck(uint32_t Ndx1, uint32_t Ndx2) const { return DataT()[NoCheckPos(Ndx1, Ndx2)]; }
    void SetItemNoCheck(uint32_t Ndx1, uint32_t Ndx2, float Value) { DataT()[NoCheckPos(Ndx1, Ndx2)] = Value; }
    // Row Ndx1 as Cols values (zeros past the last row); writing stores into that row.
    std::vector<float> AsDynArray(uint32_t Ndx1) const;
    void SetAsDynArray(uint32_t Ndx1, const std::vector<float>& Value);
    bool WriteMatrixAsMTX(const QString& FileName, const QString& MatrixDescription,
                          const QStringList* MatrixVariables = nullptr) const;

    bool Changed() const { return FChanged; }
    void SetChanged(bool value) { FChanged = value; }

private:
    bool FChanged = false;
};

class TDoubleMat : public TTypedMatrix<double> {
    KX_PERSISTENT_CLASS()
public:
    TDoubleMat(uint32_t Elements1, uint32_t Elements2) : TTypedMatrix(Elements1, Elements2) {}

    double GetItemNoCheck(uint32_t Ndx1, uint32_t Ndx2) const { return DataT()[NoCheckPos(Ndx1, Ndx2)]; }
    void SetItemNoCheck(uint32_t Ndx1, uint32_t Ndx2, double Value) { DataT()[NoCheckPos(Ndx1, Ndx2)] = Value; }

    // Every cell in row-major order as fixed-point text with NDec decimals in the
    // current number format, each written as an Int32 length and UTF-16LE units.
    void StoreToStreamEx(TStream& S, int32_t NDec) const;
    // ColFrom..ColTo select rows (the first index), RowFrom..RowTo columns.
    std::unique_ptr<TDoubleMat> SubMatrix(uint32_t ColFrom, uint32_t ColTo, uint32_t RowFrom, uint32_t RowTo) const;
    bool WriteMatrixAsMTX(const QString& FileName, const QString& MatrixDescription,
                          const QStringList* MatrixVariables = nullptr) const;
    std::vector<double> ColumnToArray(uint32_t columnIndex, double factor) const;
    void ArrayToRow(uint32_t rowIndex, const std::vector<double>& d);
    void RowToArray(uint32_t rowIndex, std::vector<double>& d) const;
    void DeleteRow(uint32_t RowIndex) { DeleteRowAt(RowIndex); }
    // The first cell in row-major order holding the maximum.
    void GetIndexOfMaxValue(int32_t& Ndx1, int32_t& Ndx2) const;
    // Cell by cell; mat must have the same shape (not checked).
    void Add(const TDoubleMat& mat);
    void Subtract(const TDoubleMat& mat);

    bool Changed() const { return FChanged; }
    void SetChanged(bool value) { FChanged = value; }

private:
    bool FChanged = false;
};

// A three-dimensional block of Doubles; sizes may be 0.
class TDouble3dMat : public TPersistent {
    KX_PERSISTENT_CLASS()
public:
    TDouble3dMat(int32_t dim0Size, int32_t dim1Size, int32_t dim2Size);

    int32_t Dim0() const { return FDim0; }
    int32_t Dim1() const { return FDim1; }
    int32_t Dim2() const { return FDim2; }

    // Only the flat position is checked: outside the store raises a range error.
    double GetItem(int32_t d0Index, int32_t d1Index, int32_t d2Index) const
    {
        return FData[Pos(d0Index, d1Index, d2Index)];
    }
    void SetItem(int32_t d0Index, int32_t d1Index, int32_t d2Index, double Value)
    {
        FData[Pos(d0Index, d1Index, d2Index)] = Value;
    }
    double GetItemNoCheck(int32_t d0Index, int32_t d1Index, int32_t d2Index) const
    {
        return GetItem(d0Index, d1Index, d2Index);
    }
    void SetItemNoCheck(int32_t d0Index, int32_t d1Index, int32_t d2Index, double Value)
    {
        SetItem(d0Index, d1Index, d2Index, Value);
    }
    void Fill(double value) { std::fill(FData.begin(), FData.end(), value); }
    void Assign(const TPersistent& source) override;

    // Class name, the three sizes, then every element as a tagged Double.
    void LoadFromStream(TStream& S);
    void StoreToStream(TStream& S) const;
    void DefineProperties(TFiler& filer) override;

private:
    size_t Pos(int32_t d0, int32_t d1, int32_t d2) const
    {
        const int64_t pos = int64_t(d0) * FDim1 * FDim2 + int64_t(d1) * FDim2 + d2;
        if (pos < 0 || pos >= int64_t(FData.size())) [[unlikely]]
            throw ERangeError();
        return static_cast<size_t>(pos);
    }
    void SetDims(int32_t d0, int32_t d1, int32_t d2);

    int32_t FDim0 = 0;
    int32_t FDim1 = 0;
    int32_t FDim2 = 0;
    std::vector<double> FData;
};

}  // namespace kx

namespace kx {

template <typename T>
void TTypedMatrix<T>::DefineProperties(TFiler& filer)
{
    filer.DefineBinaryProperty(
        ClassName(), [this](TStream& s) { LoadFromStream(s); }, [this](TStream& s) { StoreToStream(s); },
        Count() > 0);
}

}  // namespace kx
