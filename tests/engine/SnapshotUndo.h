// The reference form of the engine's undo: a stack of whole-array snapshots per
// quantity. Every backup pushes a deep copy, a rollback takes the top snapshot over as
// the current array, a commit discards it; Prev reads the top snapshot, Orig the
// bottom one. The engine's journal must give exactly the same arrays; the benchmark
// runs the engine once with each form.
#pragma once

#include "engine/EngBase.h"

#include <memory>
#include <vector>

namespace kx::test {

// One snapshot of an array of 64-bit floats.
class TeArrayStorageItem {
public:
    explicit TeArrayStorageItem(const std::vector<double>& source) : FDoubleArray(source) {}
    // Hands the snapshot out; from then on the receiver keeps it.
    std::vector<double> GetArray()
    {
        FOwnsData = false;
        return std::move(FDoubleArray);
    }
    const std::vector<double>& Array() const noexcept { return FDoubleArray; }
    bool OwnsData() const noexcept { return FOwnsData; }

private:
    std::vector<double> FDoubleArray;
    bool FOwnsData = true;
};

class TeArrayStorageItemStack {
public:
    void Push(const std::vector<double>& source) { FItems.push_back(std::make_unique<TeArrayStorageItem>(source)); }
    TeArrayStorageItem& Peek()
    {
        EngCheckIndex(int64_t(FItems.size()) - 1, FItems.size());
        return *FItems.back();
    }
    const TeArrayStorageItem& Peek() const
    {
        EngCheckIndex(int64_t(FItems.size()) - 1, FItems.size());
        return *FItems.back();
    }
    void Pop()
    {
        EngCheckIndex(int64_t(FItems.size()) - 1, FItems.size());
        FItems.pop_back();
    }
    void Clear() { FItems.clear(); }
    int32_t Count() const noexcept { return int32_t(FItems.size()); }
    const TeArrayStorageItem& Bottom() const
    {
        EngCheckIndex(0, FItems.size());
        return *FItems.front();
    }

private:
    std::vector<std::unique_ptr<TeArrayStorageItem>> FItems;
};

class TeSnapshotUndoLog final : public TeUndoLog {
public:
    void Backup(const std::vector<double>& data) override { FStack.Push(data); }
    void Record(int32_t, double) override {}
    bool RecordsWrites() const noexcept override { return false; }
    bool Rollback(std::vector<double>& data, TeStepObserver*) override
    {
        if (FStack.Count() == 0) return true;
        data = FStack.Peek().GetArray();
        FStack.Pop();
        return false;  // the whole array was taken over
    }
    void Commit() override { FStack.Pop(); }
    double Prev(int32_t i, const std::vector<double>&) const override
    {
        const auto& a = FStack.Peek().Array();
        EngCheckIndex(i, a.size());
        return a[size_t(i)];
    }
    double Orig(int32_t i, const std::vector<double>&) const override
    {
        const auto& a = FStack.Bottom().Array();
        EngCheckIndex(i, a.size());
        return a[size_t(i)];
    }
    int32_t Depth() const noexcept override { return FStack.Count(); }

private:
    TeArrayStorageItemStack FStack;
};

inline std::unique_ptr<TeUndoLog> NewSnapshotUndoLog()
{
    return std::make_unique<TeSnapshotUndoLog>();
}

}  // namespace kx::test
