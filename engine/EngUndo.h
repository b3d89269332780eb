// The journaled undo of the engine's per-step quantities.
//
// The engine opens a backup on every dynamic quantity before it tries a start and keeps
// (commit) or takes back (rollback) all of them together; backups nest. A journal level
// records, for each entry written while it is the most recent level, the value the
// entry had before its first write: a sparse index-to-old-value map. So a trial costs
// what it writes, not the length of the arrays.
//
// - Rollback restores the recorded entries of the most recent level and closes it.
// - Commit merges the most recent level into the one below; where both recorded an
//   entry, the lower level's (older) value stays. Closing the last level drops it.
// - Prev(i): the value at the most recent open backup: that level's record of i, else
//   the current value. Orig(i): the value before the oldest open backup: the record of
//   the lowest level holding i, else the current value.
// These are exactly the results of a stack of whole-array snapshots (the form the
// tests keep as reference).
#pragma once

#include "engine/EngBase.h"

#include <cstdint>
#include <vector>

namespace kx {

class TeJournalUndoLog final : public TeUndoLog {
public:
    void Backup(const std::vector<double>& data) override;
    void Record(int32_t i, double old) override;
    bool RecordsWrites() const noexcept override { return true; }
    void Rollback(std::vector<double>& data) override;
    void Commit() override;
    double Prev(int32_t i, const std::vector<double>& data) const override;
    double Orig(int32_t i, const std::vector<double>& data) const override;
    int32_t Depth() const noexcept override { return int32_t(FLevelStart.size()); }

    // Entries recorded over all open levels (for tests and statistics).
    size_t EntryCount() const noexcept { return FEntries.size(); }

private:
    struct TEntry {
        int32_t Index;
        int32_t PrevLevel;  // the level that held the index before this one (0: none)
        int32_t PrevPos;    // that level's entry
        double Old;
    };
    std::vector<TEntry> FEntries;
    std::vector<int32_t> FLevelStart;  // first entry of each open level
    // Per index: the most recent open level (1-based depth) holding it, 0 for none,
    // and the position of that level's entry.
    std::vector<int32_t> FLevelOf;
    std::vector<int32_t> FPosOf;
};

}  // namespace kx
