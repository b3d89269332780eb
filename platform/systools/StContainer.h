// Large arrays and large matrices of fixed-size plain elements in one contiguous,
// zero-initialised block; the storage under the program's dynamic vectors and matrices.
#pragma once

#include "platform/stream/Filer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kx {

// Errors of the containers: bad sizes, indexes, unusable stream forms.
class EStContainerError : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] void RaiseBadSize();           // "Bad size parameter"
[[noreturn]] void RaiseIndexOutOfRange();   // "Index is out of range"
[[noreturn]] void RaiseIntOverflow();

// Owner of one zeroed block; 16-byte aligned, so it holds any element type.
class TStBlock {
public:
    TStBlock() = default;
    explicit TStBlock(int64_t bytes);
    void* Data() const { return FData.get(); }
    int64_t Bytes() const { return FBytes; }
    // Bytes become the block's size; the first min(old, new) bytes carry over and
    // the rest is zero. Growing keeps spare room, so growing one element at a time
    // does not copy the whole block every time.
    void Resize(int64_t bytes);
    void Zero() const
    {
        if (FBytes) std::memset(FData.get(), 0, static_cast<size_t>(FBytes));
    }

private:
    struct TFree {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<void, TFree> FData;
    int64_t FBytes = 0;
    int64_t FCapacity = 0;
};

class TStContainer : public TPersistent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }

    int32_t ElSize() const { return FElSize; }
    bool ElStorable() const { return FElStorable; }
    virtual void Clear() = 0;

protected:
    explicit TStContainer(int32_t elSize) : FElSize(elSize) {}
    int32_t FElSize;
    bool FElStorable = true;
};

// A vector of at least one element. Element Ndx lies at byte Ndx * ElSize.
class TStLArray : public TStContainer {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }

    int32_t Count() const { return FCount; }
    // At least 1, and Count * ElSize must fit an Int32; growing zeroes the new tail.
    void SetCount(int32_t count);
    void Clear() override { FBlock.Zero(); }
    void Assign(const TPersistent& source) override;
    // Raw copies of one element; El outside 0 .. Count-1 raises.
    void Put(int32_t el, const void* value);
    void Get(int32_t el, void* value) const;
    // In-place sort by a three-way comparison of two elements.
    void Sort(const std::function<int(const void*, const void*)>& compare);

    // The direct stream form is not usable: the derived vectors define their own.
    virtual void LoadFromStream(TStream& s);
    virtual void StoreToStream(TStream& s) const;

    void* Data() const { return FBlock.Data(); }

protected:
    TStLArray(int32_t elements, int32_t elSize);
    // Adopts a new shape with a fresh zeroed block.
    void Reshape(int32_t count, int32_t elSize);
    void AssignTo(TPersistent& dest) const override;

    int32_t FCount = 0;
    TStBlock FBlock;
};

// A matrix of at least 1 x 1 cells in row-major order: cell (r, c) is element r * Cols + c.
class TStLMatrix : public TStContainer {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }

    uint32_t Rows() const { return FRows; }
    uint32_t Cols() const { return FCols; }
    int64_t Count() const { return int64_t(FRows) * FCols; }
    void SetRows(uint32_t rows);
    void SetCols(uint32_t cols);
    void Clear() override { FBlock.Zero(); }
    void Assign(const TPersistent& source) override;
    void Put(uint32_t row, uint32_t col, const void* value);
    void Get(uint32_t row, uint32_t col, void* value) const;

    // Class name, Rows, Cols, ElSize, storable flag, then the cells as one binary block.
    virtual void LoadFromStream(TStream& s);
    virtual void StoreToStream(TStream& s) const;

    void* Data() const { return FBlock.Data(); }

protected:
    TStLMatrix(uint32_t rows, uint32_t cols, int32_t elSize);
    void Reshape(uint32_t rows, uint32_t cols, int32_t elSize);
    void AssignTo(TPersistent& dest) const override;
    // Deletes one row; the only row cannot be deleted.
    void DeleteRowAt(uint32_t row);

    uint32_t FRows = 0;
    uint32_t FCols = 0;
    TStBlock FBlock;
};

// Checks a shape: every count at least 1 and the byte size within Int32.
int64_t CheckedBlockBytes(int64_t elements, int32_t elSize);

// Stream helpers shared by the vector and matrix stream forms.
namespace stcontainer {
// Gives the target room for Bytes more before a long run of small writes, so that
// it grows once (TStream::Reserve; the size grows only with what is written).
class TReserveGuard {
public:
    TReserveGuard(TStream& s, int64_t bytes);
};
// Reads a class name and checks it against the registry and the object's class.
void ReadAndCheckClass(TReader& r, const TClassInfo& own, const TClassInfo& family);
// Reads the storable flag; a stream of non-storable elements cannot be loaded.
void ReadStorableFlag(TReader& r);
// Reads the raw block header (vaBinary, Int32 size) and checks it holds exactly Bytes
// and that they are in the stream.
void ReadRawBlockHeader(TReader& r, int64_t bytes);
// Reads a stored count and checks it against the lower bound.
int64_t ReadCount(TReader& r, int64_t minimum, const char* what);
}  // namespace stcontainer

}  // namespace kx
