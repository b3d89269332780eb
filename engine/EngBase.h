// Ground of the dispatch engine's model: the step-array convention, the unlimited
// value, the operating-point codes, the tolerant comparisons, the two base classes of
// every engine object, and the energy types.
//
// Every per-step array has N + 1 entries for N calculation steps: index 0 is the state
// just before the period, indexes 1 .. N are the steps. Amounts are rates (energy per
// hour); a storage content is an energy. Every indexed accessor checks its index; an
// index outside the array raises ERangeError, which ends the engine run.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kx {

class TPersistent;

// The unlimited value: 1e37 as the engine stores it, a 32-bit float widened to a double
// (9.999999933815813e36 exactly). Fills the steps of an unlimited object and marks
// capacity costs, maximum capacities and peak costs as "not set" (compared exactly);
// the solver path uses the same value.
inline constexpr double EngInfinite = 9.999999933815813e36;

// Operating-point codes: 10000 + k is start-up step k, 20000 + k shut-down step k.
inline constexpr int32_t EngStartupDeltaBase = 10000;
inline constexpr int32_t EngShutdownDeltaBase = 20000;
// Every step of a new unit: not yet decided.
inline constexpr double EngUndecidedDelta = -2.0;

// A step with this priority is not available to the unit; lower priorities go first.
inline constexpr double EngPriorityBlocked = 2147483647.0;

// Absolute tolerance of the engine's exact-looking comparisons.
inline constexpr double EngCompareEpsilon = 1e-13;

// Tolerance used when a comparison is given 0: max(min(|a|, |b|) * 1e-12, 1e-12).
inline double EngDefaultTolerance(double a, double b) noexcept
{
    const double m = std::min(std::fabs(a), std::fabs(b)) * 1e-12;
    return m > 1e-12 ? m : 1e-12;
}

// a and b are equal within e (the default tolerance when e is 0).
inline bool EngSameValue(double a, double b, double e = 0.0) noexcept
{
    if (e == 0.0) e = EngDefaultTolerance(a, b);
    // |a - b| <= e: b - a is exactly -(a - b), also for infinities and NaN.
    return std::fabs(a - b) <= e;
}

// -1, 0 or 1: a less than, equal to (within e) or greater than b.
inline int EngCompareValue(double a, double b, double e = 0.0) noexcept
{
    if (EngSameValue(a, b, e)) return 0;
    return a < b ? -1 : 1;
}

inline bool IsStartupDelta(double x) noexcept
{
    return x >= double(EngStartupDeltaBase) && x < double(EngShutdownDeltaBase);
}
inline bool IsShutdownDelta(double x) noexcept { return x >= double(EngShutdownDeltaBase); }
// True from one below the start-up base on.
inline bool IsStartupOrShutdownDelta(double x) noexcept { return x >= double(EngStartupDeltaBase - 1); }

// x in the general number format (15 significant digits) with the user's decimal
// separator; used by the engine's debug lists.
QString EngFloatToStr(double x);

// The smallest integer not below x, and the largest not above, as 32-bit integers.
int32_t EngCeil(double x);
int32_t EngFloor(double x);

// Raises the engine's index error for index outside 0 .. count - 1.
[[noreturn]] void EngIndexError(int64_t index, int64_t count);

inline void EngCheckIndex(int64_t index, size_t count)
{
    if (static_cast<uint64_t>(index) >= count) [[unlikely]]
        EngIndexError(index, static_cast<int64_t>(count));
}

// Booleans per step: one byte each, so that rows can be handed out and indexed cheaply.
using TBooleanDynArray = std::vector<uint8_t>;
using TBooleanDynMatrix = std::vector<TBooleanDynArray>;
using TDoubleDynArray = std::vector<double>;
using TDoubleDynMatrix = std::vector<TDoubleDynArray>;
using TPriorityDynArray = std::vector<double>;
using TPriorityDynMatrix = std::vector<TPriorityDynArray>;

class TeStepArray;

// Base of every named engine object.
class TeEngBase {
public:
    TeEngBase(int32_t lUID, QString lName);
    virtual ~TeEngBase();
    TeEngBase(const TeEngBase&) = delete;
    TeEngBase& operator=(const TeEngBase&) = delete;

    const QString& Name() const noexcept { return FName; }
    void SetName(const QString& v) { FName = v; }
    int32_t UID() const noexcept { return FUID; }
    // The project-side object the engine object stands for (set by the bridge).
    TPersistent* OwnerObject() const noexcept { return FOwnerObject; }
    void SetOwnerObject(TPersistent* v) noexcept { FOwnerObject = v; }
    // When true the engine object destroys its owner object with itself.
    bool OwnsOwnerObject() const noexcept { return FOwnsOwnerObject; }
    void SetOwnsOwnerObject(bool v) noexcept { FOwnsOwnerObject = v; }

protected:
    QString FName;
    int32_t FUID;
    TPersistent* FOwnerObject = nullptr;
    bool FOwnsOwnerObject = false;
};

class TeChangeTracker;

// Told of every change of a step array's values (also by a rollback).
class TeStepObserver {
public:
    virtual ~TeStepObserver();
    virtual void Changed(int32_t i, double value) = 0;
    // Any entry may have changed.
    virtual void Reset(const std::vector<double>& data) = 0;
};

// Steps of 64-bit floats with backup, commit and rollback (see EngUndo.h).
class TeUndoLog {
public:
    virtual ~TeUndoLog();
    // Opens a level; data is the array as it stands.
    virtual void Backup(const std::vector<double>& data) = 0;
    // Called before entry i is overwritten while a level is open (only when
    // RecordsWrites()).
    virtual void Record(int32_t i, double old) = 0;
    virtual bool RecordsWrites() const noexcept = 0;
    // Restores data as it was at the most recent open level and closes it, telling the
    // observer of each restored entry; gives false when the log cannot tell which entries
    // it restored (then every entry may have changed).
    virtual bool Rollback(std::vector<double>& data, TeStepObserver* observer = nullptr) = 0;
    // Closes the most recent level and keeps the data.
    virtual void Commit() = 0;
    // Entry i at the most recent open level / before the oldest one.
    virtual double Prev(int32_t i, const std::vector<double>& data) const = 0;
    virtual double Orig(int32_t i, const std::vector<double>& data) const = 0;
    virtual int32_t Depth() const noexcept = 0;
};

// The journal (see EngUndo.h): per open level, the old value of each entry at its first
// write. A backup only counts the level; the level takes its place among the records at
// its first record, so that backing up, committing and rolling back an array the level
// never wrote costs a counter (a trial backs up every quantity and writes few).
class TeJournalUndoLog final : public TeUndoLog {
public:
    void Backup(const std::vector<double>& data) override { BackupLevel(data.size()); }
    void Record(int32_t i, double old) override { RecordInline(i, old); }
    bool RecordsWrites() const noexcept override { return true; }
    bool Rollback(std::vector<double>& data, TeStepObserver* observer = nullptr) override
    {
        RollbackLevel(data, observer);
        return true;
    }
    void Commit() override { CommitLevel(); }
    double Prev(int32_t i, const std::vector<double>& data) const override { return PrevInline(i, data); }
    double Orig(int32_t i, const std::vector<double>& data) const override;
    int32_t Depth() const noexcept override { return FDepth; }

    void RecordInline(int32_t i, double old)
    {
        TSlot& slot = FSlots[size_t(i)];
        if (slot.Level != FDepth) Push(i, slot, old);
    }
    // Room for n more records without growing.
    void Reserve(size_t n)
    {
        if (FRoom - FCount < n) GrowTo(std::max(FCount + n, 2 * FRoom));
    }
    double PrevInline(int32_t i, const std::vector<double>& data) const
    {
        const TSlot& slot = FSlots[size_t(i)];
        if (slot.Level == FDepth) return FEntries[size_t(slot.Pos)].Old;
        return data[size_t(i)];
    }

    // Entries recorded over all open levels (for tests and statistics).
    size_t EntryCount() const noexcept { return FCount; }

    // The level operations without virtual calls, for a step array that knows its log
    // is this journal.
    void BackupLevel(size_t n)
    {
        if (FSlots.size() != n) [[unlikely]]
            FitSlots(n);
        ++FDepth;
    }
    // No effect without an open level.
    void RollbackLevel(std::vector<double>& data, TeStepObserver* observer)
    {
        if (FDepth == 0) return;
        if (TopHoldsRecords()) RollbackRecords(data, observer);
        --FDepth;
    }
    // Raises without an open level.
    void CommitLevel()
    {
        if (FDepth == 0 || TopHoldsRecords()) {
            CommitRecords();
            return;
        }
        --FDepth;
    }

private:
    struct TEntry {
        int32_t Index;
        int32_t PrevLevel;  // the level that held the index before this one (0: none)
        int32_t PrevPos;    // that level's entry
        double Old;
    };
    // Per index: the most recent open level (1-based depth) holding it, 0 for none,
    // and the position of that level's entry.
    struct TSlot {
        int32_t Level = 0;
        int32_t Pos = 0;
    };
    // A level with records: its depth and its first entry.
    struct TLevel {
        int32_t Depth;
        int32_t Start;
    };
    bool TopHoldsRecords() const noexcept { return FTopDepth == FDepth; }
    // The most recent level takes its place among the records.
    void OpenTop()
    {
        if (FTopDepth != FDepth) AddTop();
    }
    void AddTop();
    void Push(int32_t i, TSlot& slot, double old)
    {
        if (FCount == FRoom) GrowTo(std::max<size_t>(64, 2 * FRoom));
        OpenTop();
        FEntries[FCount] = TEntry{i, slot.Level, slot.Pos, old};
        slot.Level = FDepth;
        slot.Pos = int32_t(FCount);
        ++FCount;
    }
    void GrowTo(size_t n);
    void FitSlots(size_t n);
    // Writes back the records of the most recent level (newest first) and drops them.
    void RollbackRecords(std::vector<double>& data, TeStepObserver* observer) noexcept;
    // Commit of the most recent level when it holds records (or none is open).
    void CommitRecords();

public:
    // The journal's state for one run of records after Reserve made room for them (see
    // TeStepArray::TRunWriter): the run keeps it in registers and EndRun takes it back.
    // Nothing else may record while a run is open.
    class TRunCursor {
    public:
        // The value at the most recent open level, recording a write of i (whose value
        // is current).
        double PrevAndRecord(int32_t i, double current) noexcept
        {
            TSlot& slot = FSlots[size_t(i)];
            if (slot.Level == FDepth) return FEntries[size_t(slot.Pos)].Old;
            FEntries[FCount] = TEntry{i, slot.Level, slot.Pos, current};
            slot.Level = FDepth;
            slot.Pos = int32_t(FCount);
            ++FCount;
            return current;
        }
        // The value at the most recent open level, without a record.
        double Prev(int32_t i, double current) const noexcept
        {
            const TSlot& slot = FSlots[size_t(i)];
            return slot.Level == FDepth ? FEntries[size_t(slot.Pos)].Old : current;
        }

    private:
        friend class TeJournalUndoLog;
        TSlot* FSlots = nullptr;
        TEntry* FEntries = nullptr;
        size_t FCount = 0;
        int32_t FDepth = 0;
    };
    // Only with an open level.
    TRunCursor BeginRun(size_t n)
    {
        Reserve(n);
        OpenTop();
        TRunCursor c;
        c.FSlots = FSlots.data();
        c.FEntries = FEntries.data();
        c.FCount = FCount;
        c.FDepth = FDepth;
        return c;
    }
    void EndRun(const TRunCursor& c) noexcept { FCount = c.FCount; }

private:
    // The entries of every level with records, oldest level first; only the first
    // FCount are in use (the vector keeps its size, so that a record is a store).
    std::vector<TEntry> FEntries;
    size_t FRoom = 0;  // FEntries.size(), kept so that a record's test needs no division
    size_t FCount = 0;
    std::vector<TLevel> FLevels;  // the open levels with records, oldest first
    int32_t FTopDepth = 0;        // the depth of the last of them (0: none)
    int32_t FDepth = 0;           // open levels
    std::vector<TSlot> FSlots;
};

// Makes the undo log of every dynamic quantity of a model.
using TeUndoLogFactory = std::unique_ptr<TeUndoLog> (*)();
std::unique_ptr<TeUndoLog> NewJournalUndoLog();

// Collects the steps whose value changed (any quantity of the model), so that the
// dispatch loop knows which of its waiting candidates to look at again.
class TeChangeTracker {
public:
    void Touch(int32_t step) noexcept
    {
        if (step < FLo) FLo = step;
        if (step > FHi) FHi = step;
    }
    void TouchAll() noexcept { FAll = true; }
    bool Any() const noexcept { return FAll || FLo <= FHi; }
    bool All() const noexcept { return FAll; }
    int32_t Lo() const noexcept { return FLo; }
    int32_t Hi() const noexcept { return FHi; }
    void Reset() noexcept
    {
        FLo = INT32_MAX;
        FHi = INT32_MIN;
        FAll = false;
    }

private:
    int32_t FLo = INT32_MAX;
    int32_t FHi = INT32_MIN;
    bool FAll = false;
};

// A per-step array of 64-bit floats whose writes can be backed up, committed and
// rolled back through its undo log (journaled by default).
class TeStepArray {
public:
    TeStepArray() = default;
    explicit TeStepArray(size_t n, double v = 0.0) : FData(n, v) {}
    TeStepArray(TeStepArray&&) noexcept = default;
    TeStepArray& operator=(TeStepArray&&) noexcept = default;

    size_t Size() const noexcept { return FData.size(); }
    double Get(int32_t i) const
    {
        EngCheckIndex(i, FData.size());
        return FData[size_t(i)];
    }
    void Set(int32_t i, double v)
    {
        EngCheckIndex(i, FData.size());
        double& d = FData[size_t(i)];
        if (FRecord) {
            if (FJournal)
                FJournal->RecordInline(i, d);
            else
                FLog->Record(i, d);
        }
        if (d != v) {
            if (FTracker) FTracker->Touch(i);
            ++FVersion;
            d = v;
            if (FObserver) FObserver->Changed(i, v);
        }
    }
    // Changes with every write that changed a value (a run writer's writes together) and
    // with every rollback.
    uint64_t Version() const noexcept { return FVersion; }
    // Every entry becomes v (written one by one, so the undo sees it).
    void Fill(double v);
    // Resizes; only while no backup is open.
    void Resize(size_t n, double v = 0.0);

    const std::vector<double>& Values() const noexcept { return FData; }
    // Unchecked read for loops that checked their range.
    double At(size_t i) const noexcept { return FData[i]; }

    void Backup()
    {
        if (!FJournal) [[unlikely]] {
            BackupThroughLog();
            return;
        }
        FJournal->BackupLevel(FData.size());
        FDepth = FJournal->Depth();
        FRecord = true;
    }
    // No effect without an open backup.
    void Rollback()
    {
        if (FDepth == 0) return;
        if (!FJournal) [[unlikely]] {
            RollbackThroughLog();
            return;
        }
        ++FVersion;
        FJournal->RollbackLevel(FData, FObserver);
        FDepth = FJournal->Depth();
        FRecord = FDepth > 0;
    }
    // An error without an open backup.
    void Commit()
    {
        if (!FJournal) [[unlikely]] {
            CommitThroughLog();
            return;
        }
        FJournal->CommitLevel();
        FDepth = FJournal->Depth();
        FRecord = FDepth > 0;
    }
    double Prev(int32_t i) const
    {
        EngCheckIndex(i, FData.size());
        if (FDepth == 0) return FData[size_t(i)];
        if (FJournal) return FJournal->PrevInline(i, FData);
        return FLog->Prev(i, FData);
    }
    double Orig(int32_t i) const;
    int32_t Depth() const noexcept { return FDepth; }

    // Writes of a loop that reads and writes one entry after another, with the look-ups
    // of the array and its journal taken once and room for a record of each of the
    // loop's entries made beforehand; the tracker hears of the changed entries when the
    // writer ends. Only for an array that Fits (no observer; journaled or without an
    // open backup), and nothing else may write it while the writer lives.
    class TRunWriter {
    public:
        static bool Fits(const TeStepArray& a) noexcept { return !a.FObserver && (a.FDepth == 0 || a.FJournal); }
        TRunWriter(TeStepArray& a, size_t entries)
            : FArray(a), FData(a.FData.data()), FJournal(a.FDepth > 0 ? a.FJournal : nullptr)
        {
            if (!Fits(a)) [[unlikely]]
                RaiseDoesNotFit();
            if (FJournal) FCursor = FJournal->BeginRun(entries);
        }
        ~TRunWriter()
        {
            if (FJournal) FJournal->EndRun(FCursor);
            if (FLo > FHi) return;  // nothing changed
            ++FArray.FVersion;
            if (FArray.FTracker) {
                FArray.FTracker->Touch(int32_t(FLo));
                FArray.FTracker->Touch(int32_t(FHi));
            }
        }
        TRunWriter(const TRunWriter&) = delete;
        TRunWriter& operator=(const TRunWriter&) = delete;

        // Set(i, v), giving what Prev(i) gave before it; i is in range (the caller checked).
        double SetGivingPrev(size_t i, double v) noexcept
        {
            return FJournal ? SetGivingPrevAs<true>(i, v) : SetGivingPrevAs<false>(i, v);
        }
        // The same for a loop that knows whether a backup is open (Journaled).
        template <bool Journaled>
        double SetGivingPrevAs(size_t i, double v) noexcept
        {
            double& d = FData[i];
            const double pre = Journaled ? FCursor.PrevAndRecord(int32_t(i), d) : d;
            if (d != v) {
                FLo = std::min(FLo, i);
                FHi = std::max(FHi, i);
                d = v;
            }
            return pre;
        }
        double At(size_t i) const noexcept { return FData[i]; }
        // Prev(i) without a write; i is in range.
        double Prev(size_t i) const noexcept { return FJournal ? FCursor.Prev(int32_t(i), FData[i]) : FData[i]; }

    private:
        [[noreturn]] static void RaiseDoesNotFit();
        TeStepArray& FArray;
        double* FData;
        TeJournalUndoLog* FJournal;
        TeJournalUndoLog::TRunCursor FCursor;
        size_t FLo = SIZE_MAX;
        size_t FHi = 0;
    };

    // Replaces the undo log (only while no backup is open).
    void SetUndoLog(std::unique_ptr<TeUndoLog> log);
    const TeUndoLog* UndoLog() const noexcept { return FLog.get(); }
    void SetTracker(TeChangeTracker* t) noexcept { FTracker = t; }
    void SetObserver(TeStepObserver* o) noexcept { FObserver = o; }

private:
    void EnsureLog();
    // The level operations through the virtual log (another form, or no log yet).
    void BackupThroughLog();
    void RollbackThroughLog();
    void CommitThroughLog();
    void SyncRecord() noexcept
    {
        FDepth = FLog ? FLog->Depth() : 0;
        FRecord = FDepth > 0 && FLog->RecordsWrites();
    }

    std::vector<double> FData;
    std::unique_ptr<TeUndoLog> FLog;
    TeJournalUndoLog* FJournal = nullptr;
    TeChangeTracker* FTracker = nullptr;
    TeStepObserver* FObserver = nullptr;
    uint64_t FVersion = 0;
    int32_t FDepth = 0;
    bool FRecord = false;
};

// Base of every engine object with one value per step.
class TeEngBaseData : public TeEngBase {
public:
    TeEngBaseData(int32_t lUID, QString lName, bool lUseConstValue, bool lInfinite, double lConstValue,
                  int32_t NumberOfPeriods);

    int32_t NumberOfPeriods() const noexcept { return FNumberOfPeriods; }
    // The main per-step value (shared, not copied).
    const std::vector<double>& ValueArr() const noexcept { return FValue.Values(); }
    const std::vector<double>& GetValues() const noexcept { return FValue.Values(); }
    double Value(int32_t Ndx) const { return FValue.Get(Ndx); }
    double ValueAt(size_t k) const noexcept { return FValue.At(k); }
    void SetValue(int32_t Ndx, double v) { FValue.Set(Ndx, v); }
    TeStepArray& ValueSteps() noexcept { return FValue; }

protected:
    int32_t FNumberOfPeriods;
    TeStepArray FValue;
};

class TeEngNodeEnergyTypeSpecific;

// One energy type of the model; its identity is its position in the engine's list.
class TeEngEnergyType : public TeEngBase {
public:
    TeEngEnergyType(int32_t lUID, QString lName);

    bool IsInputOnAnyECUS() const noexcept { return fIsInputOnAnyECUS; }
    void SetIsInputOnAnyECUS(bool v) noexcept { fIsInputOnAnyECUS = v; }
    bool IsOutputOnAnyECUS() const noexcept { return fIsOutputOnAnyECUS; }
    void SetIsOutputOnAnyECUS(bool v) noexcept { fIsOutputOnAnyECUS = v; }
    bool IgnoreWhenDistributingEnergy() const noexcept { return FIgnoreWhenDistributingEnergy; }
    void SetIgnoreWhenDistributingEnergy(bool v) noexcept { FIgnoreWhenDistributingEnergy = v; }
    bool IsSelfUseType() const noexcept { return FIsSelfUseType; }
    void SetIsSelfUseType(bool v) noexcept { FIsSelfUseType = v; }
    int32_t TransmissionsCount() const noexcept { return fTransmissionsCount; }
    void IncTransmissionsCount() noexcept { ++fTransmissionsCount; }
    // Each node's balance of this type by node index, or null.
    const std::vector<TeEngNodeEnergyTypeSpecific*>& NodeEnergyTypeMap() const noexcept { return fNodeEnergyTypeMap; }
    TeEngNodeEnergyTypeSpecific* NodeEnergyType(int32_t nodeNdx) const;
    void SetNodeEnergyType(int32_t nodeNdx, TeEngNodeEnergyTypeSpecific* b);
    void SetNodeCount(int32_t lNodeCount);

private:
    bool fIsInputOnAnyECUS = false;
    bool fIsOutputOnAnyECUS = false;
    int32_t fTransmissionsCount = 0;
    std::vector<TeEngNodeEnergyTypeSpecific*> fNodeEnergyTypeMap;
    bool FIgnoreWhenDistributingEnergy = false;
    bool FIsSelfUseType = false;
};

// Owned list of energy types.
class TeEngEnergyTypeList {
public:
    TeEngEnergyType* Add(int32_t lUID, const QString& lName);
    int32_t Count() const noexcept { return int32_t(FItems.size()); }
    TeEngEnergyType* Items(int32_t i) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TeEngEnergyType>> FItems;
};

// Whether energy of a type may be dumped (for a block of steps); a type without an
// entry may not.
class TDumpAllowedEngType {
public:
    // Inline: asked at every distribution of a trial.
    bool GetAllowDump(const TeEngEnergyType* engType) const noexcept
    {
        const TEntry* e = Find(engType);
        return e && e->second;
    }
    // Inline while the entries are held in place (a trial sets one per output of its unit).
    void SetAllowDump(const TeEngEnergyType* engType, bool v)
    {
        if (FMore.empty()) {
            for (int32_t i = 0; i < FCount; ++i)
                if (FFirst[size_t(i)].first == engType) {
                    FFirst[size_t(i)].second = v;
                    return;
                }
            if (FCount < InPlace) {
                FFirst[size_t(FCount++)] = TEntry{engType, v};
                return;
            }
        }
        SetAllowDumpBeyond(engType, v);
    }
    bool AllowDumpAny() const noexcept
    {
        for (int32_t i = 0; i < FCount; ++i)
            if (FFirst[size_t(i)].second) return true;
        for (const TEntry& item : FMore)
            if (item.second) return true;
        return false;
    }
    bool HasEntry(const TeEngEnergyType* engType) const noexcept { return Find(engType) != nullptr; }
    int32_t Count() const noexcept { return FCount + int32_t(FMore.size()); }

private:
    using TEntry = std::pair<const TeEngEnergyType*, bool>;
    const TEntry* Find(const TeEngEnergyType* engType) const noexcept
    {
        for (int32_t i = 0; i < FCount; ++i)
            if (FFirst[size_t(i)].first == engType) return &FFirst[size_t(i)];
        for (const TEntry& item : FMore)
            if (item.first == engType) return &item;
        return nullptr;
    }
    // A unit has few energy types: the first ones are held in place, so that the set of
    // a trial costs no allocation; entries keep the order they were added in.
    static constexpr int32_t InPlace = 4;
    // SetAllowDump where the entries go on beyond those held in place.
    void SetAllowDumpBeyond(const TeEngEnergyType* engType, bool v);
    std::array<TEntry, InPlace> FFirst{};
    int32_t FCount = 0;  // used entries of FFirst
    std::vector<TEntry> FMore;
};

// An index into an engine list lies outside it: "List index out of bounds (%d)".
[[noreturn]] void EngListIndexError(int64_t index);

template <class T>
T* EngListItem(const std::vector<std::unique_ptr<T>>& items, int32_t i)
{
    if (static_cast<uint64_t>(i) >= items.size()) [[unlikely]]
        EngListIndexError(i);
    return items[size_t(i)].get();
}

}  // namespace kx
