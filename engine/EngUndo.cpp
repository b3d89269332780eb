#include "engine/EngUndo.h"

#include <algorithm>

namespace kx {

void TeJournalUndoLog::Grow()
{
    FEntries.resize(std::max<size_t>(64, 2 * FEntries.size()));
}

void TeJournalUndoLog::Backup(const std::vector<double>& data)
{
    if (FSlots.size() != data.size()) {
        if (!FLevelStart.empty())
            throw Exception(QStringLiteral("A step array changed its length while a backup was open"));
        FSlots.assign(data.size(), TSlot{});
    }
    FLevelStart.push_back(int32_t(FCount));
    FDepth = int32_t(FLevelStart.size());
}

bool TeJournalUndoLog::Rollback(std::vector<double>& data, TeStepObserver* observer)
{
    if (FLevelStart.empty()) return true;
    const size_t start = size_t(FLevelStart.back());
    for (size_t e = FCount; e-- > start;) {
        const TEntry& entry = FEntries[e];
        data[size_t(entry.Index)] = entry.Old;
        if (observer) observer->Changed(entry.Index, entry.Old);
        TSlot& slot = FSlots[size_t(entry.Index)];
        slot.Level = entry.PrevLevel;
        slot.Pos = entry.PrevPos;
    }
    FCount = start;
    FLevelStart.pop_back();
    FDepth = int32_t(FLevelStart.size());
    return true;
}

void TeJournalUndoLog::Commit()
{
    if (FLevelStart.empty()) throw ERangeError(QStringLiteral("Range check error: commit without an open backup"));
    const int32_t depth = int32_t(FLevelStart.size());
    const size_t start = size_t(FLevelStart.back());
    FLevelStart.pop_back();
    FDepth = int32_t(FLevelStart.size());
    if (depth == 1) {
        for (size_t e = start; e < FCount; ++e) FSlots[size_t(FEntries[e].Index)] = TSlot{};
        FCount = start;
        return;
    }
    // Merge into the level below: its own (older) records win.
    const int32_t below = depth - 1;
    size_t w = start;
    for (size_t e = start; e < FCount; ++e) {
        const TEntry entry = FEntries[e];
        TSlot& slot = FSlots[size_t(entry.Index)];
        if (entry.PrevLevel == below) {
            slot.Level = below;
            slot.Pos = entry.PrevPos;
        } else {
            FEntries[w] = entry;
            slot.Level = below;
            slot.Pos = int32_t(w);
            ++w;
        }
    }
    FCount = w;
}

double TeJournalUndoLog::Orig(int32_t i, const std::vector<double>& data) const
{
    if (FSlots[size_t(i)].Level == 0) return data[size_t(i)];
    size_t e = size_t(FSlots[size_t(i)].Pos);
    while (FEntries[e].PrevLevel != 0) e = size_t(FEntries[e].PrevPos);
    return FEntries[e].Old;
}

}  // namespace kx
