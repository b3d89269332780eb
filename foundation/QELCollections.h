// A streamable collection of integers (item property "Value", always stored).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kx {

class TIntegerCollectionItem {
public:
    TIntegerCollectionItem() = default;
    explicit TIntegerCollectionItem(int32_t value) : FValue(value) {}

    int32_t Value() const { return FValue; }
    void SetValue(int32_t value) { FValue = value; }
    void AssignTo(TIntegerCollectionItem& dest) const { dest.FValue = FValue; }

private:
    int32_t FValue = 0;
};

class TIntegerCollection {
public:
    TIntegerCollection() = default;
    TIntegerCollection(const TIntegerCollection& other) { Assign(other); }
    TIntegerCollection& operator=(const TIntegerCollection& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }

    TIntegerCollectionItem* AddInteger(int32_t value);
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raise EListError "List index out of bounds (<inx>)" outside 0..Count-1.
    TIntegerCollectionItem* Items(int inx) const;
    int32_t Value(int inx) const { return Items(inx)->Value(); }
    // The index of the first item holding value; -1 when none does.
    int IndexOf(int32_t value) const;
    // Replaces the items with copies of the other collection's values.
    void Assign(const TIntegerCollection& other);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TIntegerCollectionItem>> FItems;
};

}  // namespace kx
