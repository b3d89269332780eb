/*
 * Keeps fixed-size elements in one zeroed heap block and builds a vector and a row-major matrix on
 * it. CheckedBlockBytes tests a shape before the block is resized or replaced, and the counts are
 * set last, so a refused size leaves the old block and counts in place. Elements move as raw
 * bytes, which is why contents pass between containers only at equal element width. The matrix
 * writes its shape ahead of its cells, and the stcontainer helpers check those parts when it is
 * read back.
 */
#include "platform/systools/StContainer.h"

#include <algorithm>
#include <limits>
#include <new>
#include <numeric>
#include <vector>

namespace kx {

void RaiseBadSize()
{
    throw EStContainerError(QStringLiteral("Bad size parameter"));
}

void RaiseIndexOutOfRange()
{
    throw EStContainerError(QStringLiteral("Index is out of range"));
}

void RaiseIntOverflow()
{
    throw EIntOverflow();
}

// The limit is tested by division, before the product is formed. With 8-byte elements it is
// 2147483647 / 8 = 268435455: that many pass and one more raises. The first test also keeps a zero
// elSize out of the division.
int64_t CheckedBlockBytes(int64_t elements, int32_t elSize)
{
    if (elements < 1 || elSize < 1) RaiseBadSize();
    if (elements > std::numeric_limits<int32_t>::max() / elSize) RaiseBadSize();
    return elements * elSize;
}

// ---------------------------------------------------------------------------------

TStBlock::TStBlock(int64_t bytes)
{
    Resize(bytes);
}

// Keeps the block while the new size lies between a quarter of the capacity and the capacity,
// otherwise reallocates. With capacity 100, size 25 stays in place and 24 reallocates to exactly
// 24; growing from 100 to 104 reserves 150. A pointer taken from Data() earlier may be stale after
// a reallocation.
void TStBlock::Resize(int64_t bytes)
{
    if (bytes < 0) RaiseBadSize();
    if (bytes <= FCapacity && bytes >= FCapacity / 4) {
        // These bytes may still hold what an earlier shrink left behind, so they are cleared
        // before they count again.
        if (bytes > FBytes) std::memset(static_cast<char*>(FData.get()) + FBytes, 0, static_cast<size_t>(bytes - FBytes));
        FBytes = bytes;
        return;
    }
    int64_t capacity = bytes;
    if (bytes > FBytes && FBytes > 0) capacity = std::max(bytes, std::min<int64_t>(FCapacity + FCapacity / 2, std::numeric_limits<int32_t>::max()));
    // At least one byte is asked for, since realloc of size 0 may return null, which would look
    // like a lack of memory. When realloc fails, the old block stays valid and FData still owns
    // it.
    void* p = std::realloc(FData.get(), static_cast<size_t>(std::max<int64_t>(capacity, 1)));
    if (!p) throw std::bad_alloc();
    // realloc has already dealt with the old address, so the owner must let go of it without
    // freeing it.
    FData.release();
    FData.reset(p);
    if (bytes > FBytes) std::memset(static_cast<char*>(p) + FBytes, 0, static_cast<size_t>(bytes - FBytes));
    FBytes = bytes;
    FCapacity = capacity;
}

// ---------------------------------------------------------------------------------

const TClassInfo& TStContainer::StaticClassInfo()
{
    // A function-local static is built on first use, so the parent's info exists whenever its
    // address is taken, whatever the order of static initialisation.
    static const TClassInfo info{"TStContainer", &TPersistent::StaticClassInfo()};
    return info;
}

const TClassInfo& TStLArray::StaticClassInfo()
{
    static const TClassInfo info{"TStLArray", &TStContainer::StaticClassInfo()};
    return info;
}

const TClassInfo& TStLMatrix::StaticClassInfo()
{
    static const TClassInfo info{"TStLMatrix", &TStContainer::StaticClassInfo()};
    return info;
}

// ---------------------------------------------------------------------------------
// TStLArray

TStLArray::TStLArray(int32_t elements, int32_t elSize) : TStContainer(elSize)
{
    FBlock.Resize(CheckedBlockBytes(elements, elSize));
    FCount = elements;
}

void TStLArray::SetCount(int32_t count)
{
    if (count == FCount) return;
    FBlock.Resize(CheckedBlockBytes(count, FElSize));
    FCount = count;
}

// The check and the new allocation come before the first field changes, so a failure leaves the
// old vector whole. Unlike SetCount, nothing of the old contents carries over.
void TStLArray::Reshape(int32_t count, int32_t elSize)
{
    const int64_t bytes = CheckedBlockBytes(count, elSize);
    FBlock = TStBlock(bytes);
    FCount = count;
    FElSize = elSize;
}

void TStLArray::Assign(const TPersistent& source)
{
    if (auto* a = dynamic_cast<const TStLArray*>(&source)) {
        // Reshape would drop the very block that is to be copied, so self-assignment ends here.
        if (a == this) return;
        // Elements are reinterpreted byte for byte, so only equal widths can be taken over.
        if (a->FElSize != FElSize) AssignError(&source);
        Reshape(a->FCount, a->FElSize);
        std::memcpy(FBlock.Data(), a->FBlock.Data(), static_cast<size_t>(a->FBlock.Bytes()));
    } else if (auto* m = dynamic_cast<const TStLMatrix*>(&source)) {
        // One column in row-major order lies in memory exactly like a vector, so a single copy is
        // enough.
        if (m->Cols() != 1)
            throw EStContainerError(QStringLiteral("Cannot assign a matrix with more than 1 column to an array"));
        if (m->ElSize() != FElSize) AssignError(&source);
        if (m->Rows() > uint32_t(std::numeric_limits<int32_t>::max())) RaiseBadSize();
        Reshape(static_cast<int32_t>(m->Rows()), m->ElSize());
        std::memcpy(FBlock.Data(), m->Data(), static_cast<size_t>(FBlock.Bytes()));
    } else {
        TStContainer::Assign(source);
    }
}

void TStLArray::AssignTo(TPersistent& dest) const
{
    TStContainer::AssignTo(dest);
}

// The element's type is unknown here: value must point at ElSize readable bytes.
void TStLArray::Put(int32_t el, const void* value)
{
    if (el < 0 || el >= FCount) RaiseIndexOutOfRange();
    std::memcpy(static_cast<char*>(FBlock.Data()) + int64_t(el) * FElSize, value, static_cast<size_t>(FElSize));
}

void TStLArray::Get(int32_t el, void* value) const
{
    if (el < 0 || el >= FCount) RaiseIndexOutOfRange();
    std::memcpy(value, static_cast<const char*>(FBlock.Data()) + int64_t(el) * FElSize, static_cast<size_t>(FElSize));
}

// Elements 30, 10, 20 give the order 1, 2, 0 and are laid out as 10, 20, 30; equal ones keep their
// order. The block is replaced last, so a comparison that throws leaves the vector as it was.
void TStLArray::Sort(const std::function<int(const void*, const void*)>& compare)
{
    // Sort an index permutation (a merge sort: safe even when the comparison is not
    // a strict order, e.g. with NaN), then lay the elements out once.
    std::vector<int32_t> order(static_cast<size_t>(FCount));
    std::iota(order.begin(), order.end(), 0);
    const char* base = static_cast<const char*>(FBlock.Data());
    const int64_t es = FElSize;
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return compare(base + a * es, base + b * es) < 0;
    });
    TStBlock sorted(FBlock.Bytes());
    char* out = static_cast<char*>(sorted.Data());
    for (size_t i = 0; i < order.size(); ++i)
        std::memcpy(out + int64_t(i) * es, base + order[i] * es, static_cast<size_t>(es));
    FBlock = std::move(sorted);
}

void TStLArray::LoadFromStream(TStream& /*s*/)
{
    throw EStContainerError(
        QStringLiteral("Do not use TStLArray.LoadFromStream directly as there are 32/64 bit issues"));
}

void TStLArray::StoreToStream(TStream& /*s*/) const
{
    throw EStContainerError(
        QStringLiteral("Do not use TStLArray.StoreToStream directly as there are 32/64 bit issues"));
}

// ---------------------------------------------------------------------------------
// TStLMatrix

TStLMatrix::TStLMatrix(uint32_t rows, uint32_t cols, int32_t elSize) : TStContainer(elSize)
{
    // The product is formed in 64 bits: 70000 x 70000 in 32 bits would wrap to 605032704 and, with
    // one-byte elements, pass the size check.
    FBlock.Resize(CheckedBlockBytes(int64_t(rows) * cols, elSize));
    FRows = rows;
    FCols = cols;
}

void TStLMatrix::Reshape(uint32_t rows, uint32_t cols, int32_t elSize)
{
    const int64_t bytes = CheckedBlockBytes(int64_t(rows) * cols, elSize);
    FBlock = TStBlock(bytes);
    FRows = rows;
    FCols = cols;
    FElSize = elSize;
}

void TStLMatrix::SetRows(uint32_t rows)
{
    if (rows == FRows) return;
    if (rows == 0) RaiseBadSize();
    // Row-major: the block simply grows or shrinks at its end.
    FBlock.Resize(CheckedBlockBytes(int64_t(rows) * FCols, FElSize));
    FRows = rows;
}

// A new width moves the start of each row after the first, so rows are copied one by one into a
// new block. Going from 3 to 5 columns of 4 bytes, row 1 moves from byte 12 to byte 20, 12 bytes
// of each row are kept and the two new cells are zero.
void TStLMatrix::SetCols(uint32_t cols)
{
    if (cols == FCols) return;
    if (cols == 0) RaiseBadSize();
    TStBlock block(CheckedBlockBytes(int64_t(FRows) * cols, FElSize));
    const int64_t rowOld = int64_t(FCols) * FElSize;
    const int64_t rowNew = int64_t(cols) * FElSize;
    const int64_t keep = std::min(rowOld, rowNew);
    const char* src = static_cast<const char*>(FBlock.Data());
    char* dst = static_cast<char*>(block.Data());
    for (uint32_t r = 0; r < FRows; ++r) std::memcpy(dst + r * rowNew, src + r * rowOld, static_cast<size_t>(keep));
    FBlock = std::move(block);
    FCols = cols;
}

// A row beyond the end is ignored, not raised. Deleting row 1 of 4 moves two rows up; source and
// target overlap, hence memmove. SetRows then cuts the last row, which is by now a duplicate.
void TStLMatrix::DeleteRowAt(uint32_t row)
{
    if (row >= FRows) return;
    if (FRows == 1) RaiseBadSize();
    const int64_t rowBytes = int64_t(FCols) * FElSize;
    char* base = static_cast<char*>(FBlock.Data());
    std::memmove(base + row * rowBytes, base + (row + 1) * rowBytes,
                 static_cast<size_t>((FRows - row - 1) * rowBytes));
    SetRows(FRows - 1);
}

void TStLMatrix::Assign(const TPersistent& source)
{
    if (auto* m = dynamic_cast<const TStLMatrix*>(&source)) {
        if (m == this) return;
        if (m->FElSize != FElSize) AssignError(&source);
        Reshape(m->FRows, m->FCols, m->FElSize);
        std::memcpy(FBlock.Data(), m->FBlock.Data(), static_cast<size_t>(FBlock.Bytes()));
    } else if (auto* a = dynamic_cast<const TStLArray*>(&source)) {
        if (a->ElSize() != FElSize) AssignError(&source);
        Reshape(static_cast<uint32_t>(a->Count()), 1, a->ElSize());
        std::memcpy(FBlock.Data(), a->Data(), static_cast<size_t>(FBlock.Bytes()));
    } else {
        TStContainer::Assign(source);
    }
}

void TStLMatrix::AssignTo(TPersistent& dest) const
{
    TStContainer::AssignTo(dest);
}

// With 4 columns of 8-byte elements, cell (2, 1) is element 9 and starts at byte 72.
void TStLMatrix::Put(uint32_t row, uint32_t col, const void* value)
{
    if (row >= FRows || col >= FCols) RaiseIndexOutOfRange();
    std::memcpy(static_cast<char*>(FBlock.Data()) + (int64_t(row) * FCols + col) * FElSize, value,
                static_cast<size_t>(FElSize));
}

void TStLMatrix::Get(uint32_t row, uint32_t col, void* value) const
{
    if (row >= FRows || col >= FCols) RaiseIndexOutOfRange();
    std::memcpy(value, static_cast<const char*>(FBlock.Data()) + (int64_t(row) * FCols + col) * FElSize,
                static_cast<size_t>(FElSize));
}

// The order of these writes is the stored form: LoadFromStream must read the same fields in the
// same order.
void TStLMatrix::StoreToStream(TStream& s) const
{
    stcontainer::TReserveGuard reserve(s, FBlock.Bytes() + 64);
    TWriter w(s);
    w.WriteString(ClassName());
    w.WriteInteger(FRows);
    w.WriteInteger(FCols);
    w.WriteInteger(FElSize);
    w.WriteBoolean(FElStorable);
    w.WriteValue(vaBinary);
    const int32_t bytes = static_cast<int32_t>(FBlock.Bytes());
    w.Write(&bytes, 4);
    w.Write(FBlock.Data(), bytes);
}

void TStLMatrix::LoadFromStream(TStream& s)
{
    // The cells are zeroed before anything is read, so a load that fails later does not bring the
    // old values back.
    Clear();
    TReader r(s);
    stcontainer::ReadAndCheckClass(r, ClassType(), TStLMatrix::StaticClassInfo());
    const int64_t rows = stcontainer::ReadCount(r, 1, "row count");
    const int64_t cols = stcontainer::ReadCount(r, 1, "column count");
    const int32_t elSize = r.ReadInteger();
    if (elSize != FElSize)
        throw EFilerError(QStringLiteral("Stored element size %1 of %2 differs from %3")
                              .arg(elSize)
                              .arg(ClassName())
                              .arg(FElSize));
    if (rows > std::numeric_limits<uint32_t>::max() || cols > std::numeric_limits<uint32_t>::max() ||
        rows * cols > std::numeric_limits<int32_t>::max() / FElSize)
        RaiseBadSize();
    const int64_t bytes = rows * cols * FElSize;
    stcontainer::ReadStorableFlag(r);
    stcontainer::ReadRawBlockHeader(r, bytes);
    // Reached only once the header agrees with the shape. An equal shape reuses the block that
    // Clear has zeroed.
    if (uint32_t(rows) != FRows || uint32_t(cols) != FCols) Reshape(uint32_t(rows), uint32_t(cols), FElSize);
    r.Read(FBlock.Data(), bytes);
}

// ---------------------------------------------------------------------------------

namespace stcontainer {

// Reserve takes a total size, not an increment, hence the current position is added. There is no
// destructor: nothing is undone when the guard goes out of scope.
TReserveGuard::TReserveGuard(TStream& s, int64_t bytes)
{
    s.Reserve(s.Position() + bytes);
}

// The stored class must lie on the line from the object's own class up to family, so a name from a
// sibling branch or a descendant of the object's class raises.
void ReadAndCheckClass(TReader& r, const TClassInfo& own, const TClassInfo& family)
{
    const QString name = r.ReadString();
    const TClassInfo* found = GetClass(name);
    if (!found)
        throw EStContainerError(
            QStringLiteral("Container class name %1 read from stream is unregistered").arg(name));
    if (!own.InheritsFrom(*found) || !found->InheritsFrom(family))
        throw EStContainerError(QStringLiteral("Class name on stream differs from object's class"));
}

// Only the lower bound is tested; a caller must limit the upper end itself before it narrows the
// value.
int64_t ReadCount(TReader& r, int64_t minimum, const char* what)
{
    const int64_t n = r.ReadInt64();
    if (n < minimum)
        throw EFilerError(QStringLiteral("Stored %1 %2 is below %3").arg(QLatin1String(what)).arg(n).arg(minimum));
    return n;
}

void ReadStorableFlag(TReader& r)
{
    if (!r.ReadBoolean()) throw EStContainerError(QStringLiteral("Container's LoadData property is unassigned"));
}

// Runs before the caller makes a block for the new shape, so a size that disagrees raises without
// that allocation.
void ReadRawBlockHeader(TReader& r, int64_t bytes)
{
    if (r.ReadValue() != vaBinary) throw EFilerError(QStringLiteral("Invalid property value"));
    int32_t stored = 0;
    r.Read(&stored, 4);
    if (stored != bytes)
        throw EFilerError(
            QStringLiteral("Stored data size %1 does not match the stored shape (%2 bytes)").arg(stored).arg(bytes));
    r.CheckFits(bytes, 1, "data size");
}

}  // namespace stcontainer

}  // namespace kx
