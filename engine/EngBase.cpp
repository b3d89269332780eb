/*
 * Holds the out-of-line half of the engine's ground: checked rounding, the index errors, and the
 * slower paths of the step arrays, base objects and energy types. A step array's inline Backup,
 * Rollback and Commit work directly on its journal and come here while it has none, either because
 * no backup was ever made or because another form of log was set. Each of these paths ends by
 * copying the log's state into the array's own depth and record flag, which the inline methods
 * read instead of asking the log.
 */
#include "engine/EngBase.h"

#include "engine/EngUndo.h"
#include "platform/rtl/NumFormat.h"
#include "platform/stream/Persistent.h"

#include <algorithm>
#include <limits>

namespace kx {

QString EngFloatToStr(double x)
{
    return FloatToStr(x);
}

int32_t EngCeil(double x)
{
    const double c = std::ceil(x);
    // The negated test also catches NaN, for which both comparisons are false. The range is
    // checked after rounding: 2147483647.5 raises here, while EngFloor takes it to 2147483647.
    if (!(c >= double(INT32_MIN) && c <= double(INT32_MAX))) throw ERangeError();
    return int32_t(c);
}

int32_t EngFloor(double x)
{
    const double f = std::floor(x);
    if (!(f >= double(INT32_MIN) && f <= double(INT32_MAX))) throw ERangeError();
    return int32_t(f);
}

void EngIndexError(int64_t index, int64_t count)
{
    throw ERangeError(QStringLiteral("Range check error: index %1 outside 0..%2").arg(index).arg(count - 1));
}

void EngListIndexError(int64_t index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// --- TeEngBase ---------------------------------------------------------------------------

TeEngBase::TeEngBase(int32_t lUID, QString lName) : FName(std::move(lName)), FUID(lUID) {}

TeEngBase::~TeEngBase()
{
    if (FOwnsOwnerObject) delete FOwnerObject;
}

// --- undo ----------------------------------------------------------------------------------

TeUndoLog::~TeUndoLog() = default;
TeStepObserver::~TeStepObserver() = default;

std::unique_ptr<TeUndoLog> NewJournalUndoLog()
{
    return std::make_unique<TeJournalUndoLog>();
}

void TeStepArray::EnsureLog()
{
    if (FLog) return;
    auto journal = std::make_unique<TeJournalUndoLog>();
    // Two pointers to one log: FLog owns it, FJournal only spares the virtual calls. Once it is
    // set, the next Backup stays inline.
    FJournal = journal.get();
    FLog = std::move(journal);
}

void TeStepArray::Fill(double v)
{
    for (size_t i = 0; i < FData.size(); ++i) Set(int32_t(i), v);
}

void TeStepArray::Resize(size_t n, double v)
{
    // Open records name entries by index, so a rollback after a change of length could write
    // outside the data. Entries that remain keep their values; v fills only the added ones.
    if (Depth() > 0) throw Exception(QStringLiteral("A step array cannot change its length while a backup is open"));
    if (FTracker && n != FData.size()) FTracker->TouchAll();
    FData.resize(n, v);
    ++FVersion;
    if (FObserver) FObserver->Reset(FData);
}

void TeStepArray::TRunWriter::RaiseDoesNotFit()
{
    throw Exception(QStringLiteral("A step array cannot take a run writer"));
}

void TeStepArray::BackupThroughLog()
{
    EnsureLog();
    FLog->Backup(FData);
    // Without this, Set would still see FRecord as false and overwrite entries the new level has
    // no record of.
    SyncRecord();
}

void TeStepArray::RollbackThroughLog()
{
    if (!FLog || FLog->Depth() == 0) return;
    ++FVersion;
    const bool perEntry = FLog->Rollback(FData, FObserver);
    SyncRecord();
    if (!perEntry && FObserver) FObserver->Reset(FData);
}

void TeStepArray::CommitThroughLog()
{
    if (!FLog || FLog->Depth() == 0)
        throw ERangeError(QStringLiteral("Range check error: commit without an open backup"));
    FLog->Commit();
    SyncRecord();
}

double TeStepArray::Orig(int32_t i) const
{
    EngCheckIndex(i, FData.size());
    // With value 5, a backup, a write of 7, a second backup and a write of 9, Orig gives 5 and
    // Prev gives 7.
    if (!FLog || FLog->Depth() == 0) return FData[size_t(i)];
    return FLog->Orig(i, FData);
}

void TeStepArray::SetUndoLog(std::unique_ptr<TeUndoLog> log)
{
    if (Depth() > 0) throw Exception(QStringLiteral("The undo of a step array cannot change while a backup is open"));
    FLog = std::move(log);
    // Null for another form of log, which sends all level operations through the virtual calls. A
    // null log is accepted too: the next Backup then makes a journal.
    FJournal = dynamic_cast<TeJournalUndoLog*>(FLog.get());
    SyncRecord();
}

// --- TeEngBaseData -----------------------------------------------------------------------

TeEngBaseData::TeEngBaseData(int32_t lUID, QString lName, bool lUseConstValue, bool lInfinite, double lConstValue,
                             int32_t NumberOfPeriods)
    : TeEngBase(lUID, std::move(lName)), FNumberOfPeriods(NumberOfPeriods),
      FValue(size_t(std::max(NumberOfPeriods, 0)) + 1, 0.0)
{
    // The initializers run before this check, so they clamp the count to 0; a negative one cast to
    // size_t would ask for a huge array.
    if (NumberOfPeriods < 0) throw ERangeError(QStringLiteral("Range check error: %1 steps").arg(NumberOfPeriods));
    // Unlimited wins over the constant.
    if (lInfinite)
        FValue = TeStepArray(size_t(NumberOfPeriods) + 1, EngInfinite);
    else if (lUseConstValue)
        FValue = TeStepArray(size_t(NumberOfPeriods) + 1, lConstValue);
}

// --- energy types ------------------------------------------------------------------------

TeEngEnergyType::TeEngEnergyType(int32_t lUID, QString lName) : TeEngBase(lUID, std::move(lName)) {}

TeEngNodeEnergyTypeSpecific* TeEngEnergyType::NodeEnergyType(int32_t nodeNdx) const
{
    EngCheckIndex(nodeNdx, fNodeEnergyTypeMap.size());
    return fNodeEnergyTypeMap[size_t(nodeNdx)];
}

void TeEngEnergyType::SetNodeEnergyType(int32_t nodeNdx, TeEngNodeEnergyTypeSpecific* b)
{
    EngCheckIndex(nodeNdx, fNodeEnergyTypeMap.size());
    fNodeEnergyTypeMap[size_t(nodeNdx)] = b;
}

// Must run before SetNodeEnergyType, which only accepts indexes inside the map. Growing keeps the
// entries set so far and adds null ones.
void TeEngEnergyType::SetNodeCount(int32_t lNodeCount)
{
    fNodeEnergyTypeMap.resize(size_t(std::max(lNodeCount, 0)), nullptr);
}

TeEngEnergyType* TeEngEnergyTypeList::Add(int32_t lUID, const QString& lName)
{
    // The list holds pointers to the types, so the returned pointer stays valid as the list grows,
    // until Clear.
    FItems.push_back(std::make_unique<TeEngEnergyType>(lUID, lName));
    return FItems.back().get();
}

TeEngEnergyType* TeEngEnergyTypeList::Items(int32_t i) const
{
    return EngListItem(FItems, i);
}

// --- dump permissions ----------------------------------------------------------------------

void TDumpAllowedEngType::SetAllowDumpBeyond(const TeEngEnergyType* engType, bool v)
{
    // Searched again because the inline SetAllowDump skips the entries in place once FMore is in
    // use. A fifth distinct type is the first to go there.
    for (int32_t i = 0; i < FCount; ++i)
        if (FFirst[size_t(i)].first == engType) {
            FFirst[size_t(i)].second = v;
            return;
        }
    for (TEntry& item : FMore)
        if (item.first == engType) {
            item.second = v;
            return;
        }
    if (FCount < InPlace)
        FFirst[size_t(FCount++)] = TEntry{engType, v};
    else
        FMore.emplace_back(engType, v);
}

}  // namespace kx
