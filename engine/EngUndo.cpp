#include "engine/EngUndo.h"

namespace kx {

void TeJournalUndoLog::Backup(const std::vector<double>& data)
{
    if (FLevelOf.size() != data.size()) {
        if (!FLevelStart.empty())
            throw Exception(QStringLiteral("A step array changed its length while a backup was open"));
        FLevelOf.assign(data.size(), 0);
        FPosOf.assign(data.size(), 0);
    }
    FLevelStart.push_back(int32_t(FEntries.size()));
}

bool TeJournalUndoLog::Rollback(std::vector<double>& data, TeStepObserver* observer)
{
    if (FLevelStart.empty()) return true;
    const size_t start = size_t(FLevelStart.back());
    for (size_t e = FEntries.size(); e-- > start;) {
        const TEntry& entry = FEntries[e];
        data[size_t(entry.Index)] = entry.Old;
        if (observer) observer->Changed(entry.Index, entry.Old);
        FLevelOf[size_t(entry.Index)] = entry.PrevLevel;
        FPosOf[size_t(entry.Index)] = entry.PrevPos;
    }
    FEntries.resize(start);
    FLevelStart.pop_back();
    return true;
}

void TeJournalUndoLog::Commit()
{
    if (FLevelStart.empty()) throw ERangeError(QStringLiteral("Range check error: commit without an open backup"));
    const int32_t depth = int32_t(FLevelStart.size());
    const size_t start = size_t(FLevelStart.back());
    FLevelStart.pop_back();
    if (depth == 1) {
        for (size_t e = start; e < FEntries.size(); ++e) {
            FLevelOf[size_t(FEntries[e].Index)] = 0;
            FPosOf[size_t(FEntries[e].Index)] = 0;
        }
        FEntries.resize(start);
        return;
    }
    // Merge into the level below: its own (older) records win.
    const int32_t below = depth - 1;
    size_t w = start;
    for (size_t e = start; e < FEntries.size(); ++e) {
        const TEntry entry = FEntries[e];
        const size_t idx = size_t(entry.Index);
        if (entry.PrevLevel == below) {
            FLevelOf[idx] = below;
            FPosOf[idx] = entry.PrevPos;
        } else {
            FEntries[w] = entry;
            FLevelOf[idx] = below;
            FPosOf[idx] = int32_t(w);
            ++w;
        }
    }
    FEntries.resize(w);
}

double TeJournalUndoLog::Orig(int32_t i, const std::vector<double>& data) const
{
    if (FLevelOf[size_t(i)] == 0) return data[size_t(i)];
    size_t e = size_t(FPosOf[size_t(i)]);
    while (FEntries[e].PrevLevel != 0) e = size_t(FEntries[e].PrevPos);
    return FEntries[e].Old;
}

}  // namespace kx
