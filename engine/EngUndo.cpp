/*
 * Keeps old values in a journal so that nested backups of a step array can be taken back or
 * merged. The records of all open levels lie in one stack, FLevels marks where each level's
 * records begin, and the slot of an index points to its newest record, whose PrevLevel and PrevPos
 * lead to the older one.
 */
#include "engine/EngUndo.h"

#include <algorithm>

namespace kx {

void TeJournalUndoLog::GrowTo(size_t n)
{
    FEntries.resize(n);
    FRoom = n;
}

void TeJournalUndoLog::AddTop()
{
    FLevels.push_back(TLevel{FDepth, int32_t(FCount)});
    FTopDepth = FDepth;
}

void TeJournalUndoLog::FitSlots(size_t n)
{
    // Assigning wipes every slot, and open records would lose the chains that start there.
    if (FDepth > 0) throw Exception(QStringLiteral("A step array changed its length while a backup was open"));
    FSlots.assign(n, TSlot{});
}

void TeJournalUndoLog::RollbackRecords(std::vector<double>& data, TeStepObserver* observer) noexcept
{
    // Needs a level that holds records; FDepth is not changed here, unlike in CommitRecords.
    const size_t start = size_t(FLevels.back().Start);
    const TEntry* const entries = FEntries.data();
    TSlot* const indexSlots = FSlots.data();
    double* const values = data.data();
    if (!observer) {
        for (size_t e = FCount; e-- > start;) {
            const TEntry& entry = entries[e];
            values[size_t(entry.Index)] = entry.Old;
            indexSlots[size_t(entry.Index)] = TSlot{entry.PrevLevel, entry.PrevPos};
        }
    } else {
        for (size_t e = FCount; e-- > start;) {
            const TEntry& entry = entries[e];
            values[size_t(entry.Index)] = entry.Old;
            observer->Changed(entry.Index, entry.Old);
            indexSlots[size_t(entry.Index)] = TSlot{entry.PrevLevel, entry.PrevPos};
        }
    }
    FCount = start;
    FLevels.pop_back();
    FTopDepth = FLevels.empty() ? 0 : FLevels.back().Depth;
}

void TeJournalUndoLog::CommitRecords()
{
    if (FDepth == 0) throw ERangeError(QStringLiteral("Range check error: commit without an open backup"));
    const size_t start = size_t(FLevels.back().Start);
    const int32_t below = FDepth - 1;
    --FDepth;
    if (below == 0) {
        for (size_t e = start; e < FCount; ++e) FSlots[size_t(FEntries[e].Index)] = TSlot{};
        FCount = start;
        FLevels.pop_back();
        FTopDepth = FLevels.empty() ? 0 : FLevels.back().Depth;
        return;
    }
    if (FLevels.size() < 2 || FLevels[FLevels.size() - 2].Depth != below) {
        // The level below holds no records: these become its records.
        FLevels.back().Depth = below;
        FTopDepth = below;
        for (size_t e = start; e < FCount; ++e) FSlots[size_t(FEntries[e].Index)].Level = below;
        return;
    }
    // Merge into the level below: its own (older) records win.
    FLevels.pop_back();
    FTopDepth = below;
    size_t w = start;
    // With start 1, index 5 recorded at 0 (level 1) and at 1 (level 2), and index 7 recorded only
    // at 2: record 1 is dropped and slot 5 points to 0 again, record 2 moves to 1, and FCount ends
    // at 2.
    for (size_t e = start; e < FCount; ++e) {
        // w never passes e, so packing in place overwrites no unread record.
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
    // PrevLevel 0 marks the oldest record of an index, where the walk ends.
    size_t e = size_t(FSlots[size_t(i)].Pos);
    while (FEntries[e].PrevLevel != 0) e = size_t(FEntries[e].PrevPos);
    return FEntries[e].Old;
}

}  // namespace kx
