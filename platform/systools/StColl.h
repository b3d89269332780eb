// Collections of the container pack: the stream form shared by its collections
// and the sorted collection's duplicates flag. The items themselves belong to the
// derived class, which keeps them in whatever layout suits it (a series keeps its
// points in flat arrays, not one heap record per point).
#pragma once

#include "platform/systools/StContainer.h"

#include <cstdint>

namespace kx {

class TStCollection : public TStContainer {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }

    virtual int32_t Count() const = 0;
    // Only an internal chunk size, but part of the stored form.
    int32_t PageSize() const { return FPageSize; }
    void SetPageSize(int32_t size) { FPageSize = size; }

    // Class name, page size, the header of the derived class (StoreHeader), a list
    // of (running index, item) and the list end. Reading clears the collection
    // first; the class name must be registered and name this class or one of its
    // ancestors below TStCollection. The stored form fills the stream to its end (a
    // binary value of its own): a list that ends before it raises. A failure keeps the
    // items read so far.
    virtual void LoadFromStream(TStream& s);
    virtual void StoreToStream(TStream& s) const;

protected:
    TStCollection(int32_t elSize, int32_t pageSize) : TStContainer(elSize), FPageSize(pageSize) {}

    virtual void StoreHeader(TWriter& /*w*/) const {}
    virtual void LoadHeader(TReader& /*r*/) {}
    // One item without its running index.
    virtual void StoreItem(TWriter& w, int32_t index) const = 0;
    // Reads one item and adds it.
    virtual void LoadItem(TReader& r) = 0;
    // Every (running index, item) between the list's begin and end. A derived
    // class with many items may write and read them in blocks, byte for byte as
    // these loops do.
    virtual void StoreItems(TWriter& w) const;
    virtual void LoadItems(TReader& r);
    // Whether the reader stands at the list's end, which is the end of the stored form:
    // a list end with more data after it raises, naming the Read items before it (Noun:
    // "items", "points").
    static bool AtListEnd(TReader& r, int32_t Read, const char* Noun);
    // Bytes the stream form will take at most (reserved before writing).
    virtual int64_t StoreSizeHint() const { return 64; }

    int32_t FPageSize;
};

class TStSortedCollection : public TStCollection {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }

    bool Duplicates() const { return FDuplicates; }

protected:
    TStSortedCollection(int32_t elSize, int32_t pageSize, bool duplicates)
        : TStCollection(elSize, pageSize), FDuplicates(duplicates)
    {
    }
    // The duplicates flag after the page size. The stored flag is read but the
    // collection keeps its own: whether equal keys may coexist is the class's rule.
    void StoreHeader(TWriter& w) const override;
    void LoadHeader(TReader& r) override;

    bool FDuplicates;
};

}  // namespace kx
