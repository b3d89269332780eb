#include "engine/EngUndo.h"

#include <algorithm>

namespace kx {

void TeJournalUndoLog::Grow()
{
    FEntries.resize(std::max<size_t>(64, 2 * FEntries.size()));
}

void TeJournalUndoLog::FitSlots(size_t n)
{
    if (!FLevelStart.empty()) throw Exception(QStringLiteral("A step array changed its length while a backup was open"));
    FSlots.assign(n, TSlot{});
}

void TeJournalUndoLog::Backup(const std::vector<double>& data)
{
    BackupLevel(data.size());
}

void TeJournalUndoLog::RestoreTop(std::vector<double>& data, TeStepObserver* observer) noexcept
{
    const size_t start = size_t(FLevelStart.back());
    const TEntry* const entries = FEntries.data();
    TSlot* const indexSlots = FSlots.data();
    double* const values = data.data();
    if (!observer) {
        for (size_t e = FCount; e-- > start;) {
            const TEntry& entry = entries[e];
            values[size_t(entry.Index)] = entry.Old;
            indexSlots[size_t(entry.Index)] = TSlot{entry.PrevLevel, entry.PrevPos};
        }
        return;
    }
    for (size_t e = FCount; e-- > start;) {
        const TEntry& entry = entries[e];
        values[size_t(entry.Index)] = entry.Old;
        observer->Changed(entry.Index, entry.Old);
        indexSlots[size_t(entry.Index)] = TSlot{entry.PrevLevel, entry.PrevPos};
    }
}

bool TeJournalUndoLog::Rollback(std::vector<double>& data, TeStepObserver* observer)
{
    RollbackLevel(data, observer);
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
