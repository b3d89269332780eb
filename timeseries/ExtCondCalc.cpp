/*
 * Holds the time series and indexes of one project's external conditions, answers lookups on them
 * and keeps them in step with the data tree. UpdateInternalData collects both lists from the tree,
 * calculates the indexes and repairs prognosis links; the lookups by position, id, name or symbol
 * then read those lists, so a position holds until the next refresh. The lists contain plain
 * pointers to items of the tree and do not own them. Further methods merge provider data, rename
 * series in formulas and fill selection lists. Start-up registration wires service tables, through
 * which other modules reach the current instance without knowing its class.
 */
#include "timeseries/ExtCondCalc.h"
#include "timeseries/PrognosesData.h"
#include "timeseries/ExtCondFunctionList.h"

#include "document/RootDataCast.h"
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/FormulaCalc.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/TimeSeriesSetupPersistent.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

// The first match counts and case is ignored, so the list builders that test with it keep one
// entry for names such as Load and LOAD.
int32_t TObjectStringList::IndexOf(const QString& S) const
{
    for (int32_t i = 0; i < Strings.size(); ++i)
        if (Strings[i].compare(S, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

namespace {
// Leading and trailing space characters (nothing else) removed.
QString TrimBlanks(const QString& S)
{
    // For a text of spaces only, b runs up to e and the result is empty.
    qsizetype b = 0, e = S.size();
    while (b < e && S[b] == QLatin1Char(' ')) ++b;
    while (e > b && S[e - 1] == QLatin1Char(' ')) --e;
    return S.mid(b, e - b);
}

bool IsOfClass(const TKVBaseData* Item, const char* ClassName)
{
    if (!Item) return false;
    // Climbs the parent chain by name, so items of derived classes match too.
    for (const TClassInfo* c = &Item->ClassType(); c; c = c->Parent)
        if (qstrcmp(c->Name, ClassName) == 0) return true;
    return false;
}
}  // namespace

TExtCondCalc* GetExtCondCalc() { return CachedRootDataAs<TExtCondCalc>(ridExtCondCalc); }

TExtCondCalc::TExtCondCalc() : TRootBaseData(ridExtCondCalc) {}

TExtCondCalc::~TExtCondCalc() { Clear(); }

void TExtCondCalc::Clear()
{
    TRootBaseData::Clear();
    // Empties the lists without deleting the items, which belong to the data tree. FOwner is left
    // as it is.
    FWeather.clear();
    FIndexData.clear();
    FMyData.store(nullptr);
}

// Finds the project whose register holds this very object and caches it. The fallback to the
// current project is not cached: an object that is not yet in any listed project searches again at
// the next call and can still find its real owner.
TKVMain* TExtCondCalc::Owner()
{
    if (TKVMain* m = FOwner.load(std::memory_order_acquire)) return m;
    const TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVMain* m = list.Items(i);
        if (m->RootDataRegister().GetFromId(ridExtCondCalc) == this) {
            FOwner.store(m, std::memory_order_release);
            return m;
        }
    }
    return CurrentKVMain();
}

// Caches the data item after the first lookup. A failed lookup stores null, which reads as not
// cached, so the next call tries again. UpdateInternalData and Clear reset the cache, since the
// item in the tree may have changed.
TExtCond* TExtCondCalc::GetData()
{
    if (TExtCond* e = FMyData.load(std::memory_order_acquire)) return e;
    TKVMain* m = Owner();
    auto* e = m ? dynamic_cast<TExtCond*>(m->GetDataLevel0(ridExtCondCalc)) : nullptr;
    FMyData.store(e, std::memory_order_release);
    return e;
}

QString TExtCondCalc::Name()
{
    const TExtCond* e = GetData();
    return e ? e->GetDataName() : QString();
}

// --- refresh ------------------------------------------------------------------------------------------

TKVSubData* TExtCondCalc::LastGroupOf(const char* GroupClass)
{
    TKVMain* m = Owner();
    TKVSubData* root = m ? m->SubDataById(ridExtCondCalc) : nullptr;
    if (!root) return nullptr;
    // Searched from the end among the direct children, so the last group of the class wins when
    // there are several.
    for (int32_t i = root->SubData().Count() - 1; i >= 0; --i) {
        TKVSubData& child = root->SubData().Items(i);
        if (IsOfClass(child.BaseData(), GroupClass)) return &child;
    }
    return nullptr;
}

TKVSubData* TExtCondCalc::GetTimeSeriesSubData() { return LastGroupOf("TExtCondSubDataTimeSeries"); }
TKVSubData* TExtCondCalc::GetTimeSeriesFunctionSubData() { return LastGroupOf("TExtCondSubDataTimeSeriesFunctions"); }
TKVSubData* TExtCondCalc::GetIndexSubData() { return LastGroupOf("TExtCondSubDataIndexes"); }

// Adds the series below a group in tree order and notes their ids. A null group is accepted, which
// lets the refresh pass on the result of a group lookup untested.
void TExtCondCalc::WalkSeriesGroup(TKVSubData* Group, QList<uint32_t>& KnownIds)
{
    if (!Group) return;
    for (int32_t i = 0; i < Group->SubData().Count(); ++i) {
        TKVSubData& child = Group->SubData().Items(i);
        TKVBaseData* item = child.BaseData();
        if (!item) continue;
        // Compares the exact class name, so these plain folders are entered at any depth, while a
        // group of a derived class is not.
        if (item->ClassName() == QLatin1String("TKVDataGroup")) {
            WalkSeriesGroup(&child, KnownIds);
        } else if (auto* w = dynamic_cast<TExtCondWeather*>(item)) {
            // Items of other classes are no series.
            FWeather.push_back(w);
            KnownIds.append(w->UniqueID());
        }
    }
}

// Rebuilds everything derived from the tree, with both date arguments unused. The cached data item
// goes first, so that the period read at the end comes from the present item. The old list
// pointers are dropped before the tree is walked and must not be kept by callers across this call.
void TExtCondCalc::UpdateInternalData(TDateTime, TDateTime)
{
    FMyData.store(nullptr);
    FIndexData.clear();
    if (TKVSubData* group = GetIndexSubData()) {
        const TExtCondServices& svc = ExtCondServices();
        const TDateTime from = FirstCalcIndexDateTime();
        TDateTime to = CalcEndTime();
        // Economic calculations may look beyond the planning period, so the later of the two ends
        // decides how far the indexes reach.
        if (svc.EconomyLastIndexDate) to = std::max(to, svc.EconomyLastIndexDate());
        // Indexes are taken from the direct children of the group; unlike series, they are not
        // looked for in nested folders.
        for (int32_t i = 0; i < group->SubData().Count(); ++i) {
            TKVBaseData* item = group->SubData().Items(i).BaseData();
            auto* index = dynamic_cast<TIndexData*>(item);
            if (!index || index->GetSubDataType() != 20) continue;
            FIndexData.push_back(index);
            index->CalculateIndexValues(from, to);
        }
    }

    FWeather.clear();
    QList<uint32_t> known;
    WalkSeriesGroup(GetTimeSeriesSubData(), known);
    WalkSeriesGroup(GetTimeSeriesFunctionSubData(), known);
    // The ids of both groups are complete before any link is tested, so a series may name one from
    // the other group as its prognosis.
    const QSet<uint32_t> ids(known.begin(), known.end());
    // A link to a series that is gone is turned to the series itself, which thus serves as its own
    // prognosis. GetPrognosisByUid then still finds an answer.
    for (TExtCondWeather* w : FWeather)
        if (!ids.contains(w->PrognosisID())) w->SetPrognosisID(w->UniqueID());

    // Every refresh takes the current period: a change made in the same millisecond as
    // the previous refresh would not count as later than it.
    if (TExtCond* e = GetData()) {
        FCalcStartSt = DateTimeToStDateTime(e->GetCalcStart());
        FCalcEndSt = DateTimeToStDateTime(e->GetCalcEnd());
        LastModified = Now();
    }
}

// Tells whether any entered series spans more than twelve months. A series from 1 January 2024 to
// 1 January 2025 does not count; one hour more and it does. It relies on the times being in
// ascending order.
bool TExtCondCalc::GetNeedsFullPeriodCalculation() const
{
    for (const TExtCondWeather* w : FWeather) {
        const auto& times = w->WeatherData().Times();
        if (!times.empty() && times.back() > IncMonth(times.front(), 12)) return true;
    }
    return false;
}

// --- series -------------------------------------------------------------------------------------------

TExtCondWeather* TExtCondCalc::GetWeather(int32_t Ndx) const
{
    // Null for any position outside the list. The lookups by id build on this: the -1 of
    // UIDToNdxWeather for an unknown id passes through here and comes out as null.
    return Ndx >= 0 && Ndx < GetWeatherCount() ? FWeather[size_t(Ndx)] : nullptr;
}

TExtCondWeather* TExtCondCalc::GetWeatherUID(uint32_t AId) const { return GetWeather(UIDToNdxWeather(AId)); }

int32_t TExtCondCalc::UIDToNdxWeather(uint32_t AId) const
{
    for (int32_t i = 0; i < GetWeatherCount(); ++i)
        if (FWeather[size_t(i)]->UniqueID() == AId) return i;
    return -1;
}

// Ignores case but not surrounding spaces, unlike the symbol lookups below that go through
// FindByTrimmedSymbol.
TExtCondWeather* TExtCondCalc::GetWeatherBySymbol(const QString& ASymbol) const
{
    for (TExtCondWeather* w : FWeather)
        if (SameText(w->Symbol(), ASymbol)) return w;
    return nullptr;
}

namespace {
// Shared by series and indexes: both the wanted and the stored symbol lose their outer spaces and
// case is ignored, so " ab " finds "AB". The first match wins; null when there is none.
template <class Items>
auto FindByTrimmedSymbol(const Items& List, const QString& ASymbol) -> typename Items::value_type
{
    const QString s = TrimBlanks(ASymbol);
    for (auto* x : List)
        if (SameText(TrimBlanks(x->Symbol()), s)) return x;
    return nullptr;
}
}  // namespace

// 0 stands for not found, here as in the other lookups that return an id.
uint32_t TExtCondCalc::WeatherSymbolToUid(const QString& ASymbol) const
{
    const TExtCondWeather* w = FindByTrimmedSymbol(FWeather, ASymbol);
    return w ? w->UniqueID() : 0;
}

QString TExtCondCalc::WeatherSymbolToDataName(const QString& ASymbol) const
{
    const TExtCondWeather* w = FindByTrimmedSymbol(FWeather, ASymbol);
    return w ? w->GetDataName() : QString();
}

QString TExtCondCalc::WeatherUidToSymbol(uint32_t AId) const
{
    const TExtCondWeather* w = GetWeatherUID(AId);
    // An unknown id gives the text 0, whereas the name lookup gives an empty string.
    return w ? w->Symbol() : QStringLiteral("0");
}

QString TExtCondCalc::WeatherUIDToDataName(uint32_t AId) const
{
    const TExtCondWeather* w = GetWeatherUID(AId);
    return w ? w->GetDataName() : QString();
}

uint32_t TExtCondCalc::WeatherDataNameToUid(const QString& AName) const
{
    for (const TExtCondWeather* w : FWeather)
        if (SameText(w->GetDataName(), AName)) return w->UniqueID();
    return 0;
}

// This and the accessors below that use at() need a valid position; they have no null or empty
// answer for a wrong one as GetWeather has.
QString TExtCondCalc::WeatherName(int32_t Ndx) const { return FWeather.at(size_t(Ndx))->GetDataName(); }

QString TExtCondCalc::GetWeatherSymbol(int32_t Ndx) const { return FWeather.at(size_t(Ndx))->Symbol(); }

QString TExtCondCalc::GetWeatherUnit(int32_t Ndx) const
{
    const TExtCondWeather* w = FWeather.at(size_t(Ndx));
    // A scaled series shows the unit of its scaled values, not that of the entered ones.
    return w->ScalingFlag() ? w->ScalingUnit() : w->WeatherUnit();
}

// The pointer leads into the series itself: changes through it change the series, and it must not
// be deleted.
TTimeValue* TExtCondCalc::GetWeatherData(int32_t Ndx) const { return &FWeather.at(size_t(Ndx))->CalcWeatherData(); }

TTimeValue* TExtCondCalc::GetACalcWeatherData(int32_t AYndx, int32_t AWNdx) const
{
    const TExtCondWeather* w = GetWeather(AWNdx);
    return w ? w->GetACalcWeatherData(AYndx) : nullptr;
}

void TExtCondCalc::SetACalcWeatherData(int32_t AYndx, int32_t AWNdx, std::unique_ptr<TTimeValue> Value)
{
    // Ownership of the yearly series passes to the time series item.
    FWeather.at(size_t(AWNdx))->SetACalcWeatherData(AYndx, std::move(Value));
}

int32_t TExtCondCalc::GetWeatherFunctionsCount() const
{
    return int32_t(std::count_if(FWeather.begin(), FWeather.end(),
                                 [](const TExtCondWeather* w) { return w->WeatherDataType() == wdtTSFunctions; }));
}

// Goes from the id to the series and from there to its prognosis, which is the series itself where
// the refresh has set the link to its own id. An unknown id gives null.
TExtCondWeather* TExtCondCalc::GetPrognosisByUid(uint32_t AId) const
{
    for (const TExtCondWeather* w : FWeather)
        if (w->UniqueID() == AId)
            if (TExtCondWeather* p = GetWeatherUID(w->PrognosisID())) return p;
    return nullptr;
}

TExtCondWeather* TExtCondCalc::GetIdentical(const TExtCondWeather& Other) const
{
    for (TExtCondWeather* w : FWeather)
        if (w->IsIdenticalToDuringMerge(Other)) return w;
    return nullptr;
}

// Reads the id from the second field of the first line that contains the energy type anywhere,
// ignoring case. With the type "power" the line "Power;17" leads to the position of the series
// with id 17. That line decides: if its id is not in the list the answer is -1 and later lines are
// not tried. Lines without a semicolon are passed over.
int32_t TExtCondCalc::GetWeatherNdxFromTSHistMapList(const QStringList& AHistList, const QString& AEnergyType) const
{
    for (const QString& line : AHistList) {
        if (!line.contains(AEnergyType, Qt::CaseInsensitive)) continue;
        const QStringList parts = line.split(QLatin1Char(';'));
        if (parts.size() < 2) continue;
        bool ok = false;
        const uint32_t id = parts[1].toUInt(&ok, 10);
        // A second field that is no number is an error for the caller, not a line to skip.
        if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(parts[1]));
        return UIDToNdxWeather(id);
    }
    return -1;
}

void TExtCondCalc::SetAllIsUpdated(bool Value)
{
    for (TExtCondWeather* w : FWeather) w->UpdateOK = Value;
}

void TExtCondCalc::InitializeResultArrays(int32_t NMonth)
{
    for (TExtCondWeather* w : FWeather) w->InitializeResultArray(NMonth);
}

// --- indexes --------------------------------------------------------------------------------------------

TIndexData* TExtCondCalc::GetIndexData(int32_t Ndx) const
{
    return Ndx >= 0 && Ndx < IndexCount() ? FIndexData[size_t(Ndx)] : nullptr;
}

uint32_t TExtCondCalc::IndexNdxtoUid(int32_t ANdx) const { return FIndexData.at(size_t(ANdx))->UniqueID(); }

TIndexData* TExtCondCalc::GetIndexDataUID(uint32_t AId) const
{
    // Searched from the end, so the last index with the id would win; UIDToNdxIndex takes the
    // first.
    for (auto it = FIndexData.rbegin(); it != FIndexData.rend(); ++it)
        if ((*it)->UniqueID() == AId) return *it;
    return nullptr;
}

int32_t TExtCondCalc::UIDToNdxIndex(uint32_t AId) const
{
    for (int32_t i = 0; i < IndexCount(); ++i)
        if (FIndexData[size_t(i)]->UniqueID() == AId) return i;
    return -1;
}

QString TExtCondCalc::IndexName(int32_t Ndx) const { return FIndexData.at(size_t(Ndx))->GetDataName(); }

QString TExtCondCalc::IndexUIDToName(uint32_t AId) const
{
    const TIndexData* i = GetIndexData(UIDToNdxIndex(AId));
    return i ? i->GetDataName() : QString();
}

uint32_t TExtCondCalc::IndexNameToUID(const QString& AName) const
{
    // Index names are compared with case, series names in WeatherDataNameToUid without.
    for (const TIndexData* i : FIndexData)
        if (i->GetDataName() == AName) return i->UniqueID();
    return 0;
}

QString TExtCondCalc::IndexUidToSymbol(uint32_t AId) const
{
    const TIndexData* i = GetIndexData(UIDToNdxIndex(AId));
    return i ? i->Symbol() : QStringLiteral("0");
}

// Exact comparison, last match first. IndexSymbolToUid is the lenient counterpart, which ignores
// case and outer spaces.
TIndexData* TExtCondCalc::GetIndexBySymbol(const QString& ASymbol) const
{
    for (auto it = FIndexData.rbegin(); it != FIndexData.rend(); ++it)
        if ((*it)->Symbol() == ASymbol) return *it;
    return nullptr;
}

uint32_t TExtCondCalc::IndexSymbolToUid(const QString& ASymbol) const
{
    const TIndexData* i = FindByTrimmedSymbol(FIndexData, ASymbol);
    return i ? i->UniqueID() : 0;
}

// Reads the calculated points, so the indexes must have been calculated by a refresh. An unknown
// id gives 0, which a caller cannot tell from a real value of 0.
double TExtCondCalc::IndexValue(uint32_t AId, TDateTime DT) const
{
    const TIndexData* i = GetIndexData(UIDToNdxIndex(AId));
    return i ? i->CalcIndexvalues().Value(DT) : 0.0;
}

bool TExtCondCalc::AnyTSDevelopingWithThisIndex(uint32_t AIndexId) const
{
    // An index id left in a series whose flag is off does not count as use.
    return std::any_of(FWeather.begin(), FWeather.end(), [AIndexId](const TExtCondWeather* w) {
        return w->DevelopingFlag() && w->DevelopingIndexID() == AIndexId;
    });
}

// --- lists and combo boxes --------------------------------------------------------------------------------

namespace {
// A failing list builder leaves an empty list.
template <class F>
void BuildOrEmpty(TObjectStringList& SL, F&& Build)
{
    try {
        Build();
    } catch (...) {
        SL.Clear();
    }
}
}  // namespace

// Lists each symbol once with the id of its first holder; series without a symbol are left out.
void TExtCondCalc::WeatherSymbols(TObjectStringList& SL) const
{
    BuildOrEmpty(SL, [&] {
        SL.Clear();
        for (const TExtCondWeather* w : FWeather)
            if (!w->Symbol().isEmpty() && SL.IndexOf(w->Symbol()) < 0) SL.Add(w->Symbol(), w->UniqueID());
    });
}

void TExtCondCalc::WeatherNames(TObjectStringList& SL) const
{
    BuildOrEmpty(SL, [&] {
        SL.Clear();
        // This entry is added without an id and stands at position 0. Since repeated names are
        // dropped too, a position in this list is not the position of a series: use the id stored
        // with the entry.
        SL.Add(QStringLiteral("(No time series attached)"));
        for (const TExtCondWeather* w : FWeather)
            if (SL.IndexOf(w->GetDataName()) < 0) SL.Add(w->GetDataName(), w->UniqueID());
    });
}

void TExtCondCalc::WeatherNamesSimple(TObjectStringList& SL) const
{
    BuildOrEmpty(SL, [&] {
        // Adds to what the list already holds, and names present beforehand are not added again.
        // If building fails, the earlier entries are lost as well.
        for (const TExtCondWeather* w : FWeather)
            if (SL.IndexOf(w->GetDataName()) < 0) SL.Add(w->GetDataName(), w->UniqueID());
    });
}

void TExtCondCalc::WeatherNamesWithSymbol(TObjectStringList& SL) const
{
    // A series Load with symbol ld gives "Load: ld(_)". Both texts are filled in by one call, so a
    // percent sign with a digit in the name is not taken for a placeholder.
    for (const TExtCondWeather* w : FWeather)
        if (!w->Symbol().isEmpty()) SL.Add(QStringLiteral("%1: %2(_)").arg(w->GetDataName(), w->Symbol()));
}

void TExtCondCalc::IndexNames(TObjectStringList& SL) const
{
    // Repeated names stay, so in a list that was empty the entries match the index positions.
    for (const TIndexData* i : FIndexData) SL.Add(i->GetDataName(), i->UniqueID());
}

void TExtCondCalc::IndexSymbols(TObjectStringList& SL) const
{
    BuildOrEmpty(SL, [&] {
        SL.Clear();
        for (const TIndexData* i : FIndexData)
            if (!i->Symbol().isEmpty() && SL.IndexOf(i->Symbol()) < 0) SL.Add(i->Symbol(), i->UniqueID());
    });
}

// Builds the entries in three blocks: fixed ones, all series, fixed ones. Items and Objects must
// grow together, as GetUIDFromExtCondCombo uses one position for both; fixed entries therefore get
// a null object.
void TExtCondCalc::MakeExtCondCombo(TComboContent& Combo, const QStringList& PreItems, const QStringList& PostItems,
                                    uint32_t TargetUID, int32_t ItemIndex) const
{
    Combo = TComboContent();
    for (const QString& s : PreItems) {
        Combo.Items.append(s);
        Combo.Objects.append(nullptr);
    }
    for (int32_t i = 0; i < GetWeatherCount(); ++i) {
        TExtCondWeather* w = FWeather[size_t(i)];
        Combo.Items.append(w->GetDataName());
        Combo.Objects.append(w);
        // With two leading entries, a target at series position 3 is selected as entry 5. The
        // ItemIndex argument counts only when no series has the target id.
        if (w->UniqueID() == TargetUID) Combo.ItemIndex = int32_t(PreItems.size()) + i;
    }
    for (const QString& s : PostItems) {
        Combo.Items.append(s);
        Combo.Objects.append(nullptr);
    }
    // A combo box selects nothing for a position it does not have.
    if (Combo.ItemIndex < 0) Combo.ItemIndex = ItemIndex >= 0 && ItemIndex < Combo.Items.size() ? ItemIndex : -1;
}

// No selection and a fixed entry both give 0.
uint32_t TExtCondCalc::GetUIDFromExtCondCombo(const TComboContent& Combo)
{
    if (Combo.ItemIndex < 0 || Combo.ItemIndex >= Combo.Objects.size()) return 0;
    const TExtCondWeather* w = Combo.Objects[Combo.ItemIndex];
    return w ? w->UniqueID() : 0;
}

// --- symbols -----------------------------------------------------------------------------------------------

bool TExtCondCalc::IsSymbolUsed(const QString& ASymbol) const
{
    return GetWeatherBySymbol(ASymbol) || GetIndexBySymbol(ASymbol);
}

// The item with AUid is left out of the search, so it can keep its own symbol. Series symbols are
// compared without case, index symbols with it.
bool TExtCondCalc::IsSymbolUsedEXUid(const QString& ASymbol, uint32_t AUid) const
{
    for (const TExtCondWeather* w : FWeather)
        if (SameText(w->Symbol(), ASymbol) && w->UniqueID() != AUid) return true;
    for (const TIndexData* i : FIndexData)
        if (i->Symbol() == ASymbol && i->UniqueID() != AUid) return true;
    return false;
}

// Finds a symbol that is free in this object and in the external conditions of all listed
// projects, since alternatives must not clash either. AUid names the item the symbol is meant for,
// and its present symbol counts as free.
QString TExtCondCalc::CreateUniqueSymbol(const QString& Prefix, uint32_t AUid)
{
    // The search below makes each project current in turn; the guard puts the former one back on
    // every way out, exceptions included.
    TCurrentKVMainGuard restore;
    auto used = [&](const QString& Candidate) {
        // This object counts also while its alternative is not in the project list.
        if (IsSymbolUsedEXUid(Candidate, AUid)) return true;
        const TKVMainList& list = KVMainList();
        for (int32_t i = 0; i < list.Count(); ++i) {
            TKVMain* m = list.Items(i);
            SetCurrentKVMain(m);
            auto* other = dynamic_cast<TExtCondCalc*>(m->RootDataRegister().GetFromId(ridExtCondCalc));
            if (other && other != this && other->IsSymbolUsedEXUid(Candidate, AUid)) return true;
        }
        return false;
    };
    QString candidate = Prefix;
    // The bare prefix is tried first, then numbers are appended: with ln and ln1 taken the result
    // is ln2.
    for (int32_t n = 1; used(candidate); ++n) candidate = Prefix + QString::number(n);
    return candidate;
}

// --- provider-fed series --------------------------------------------------------------------------------------

namespace {
// The tolerance is relative but at least 1e-12, so it also works against 0. For a date near 45000
// it is 4.5e-8 days, about 4 milliseconds.
bool NearlyEqual(double a, double b)
{
    return std::abs(a - b) <= 1e-12 * std::max(1.0, std::min(std::abs(a), std::abs(b)));
}

// True when the series has a provider, the service is wired and it delivered a series. After that,
// and not before, callers may dereference Delivery.Series.
bool Delivered(const TExtCondWeather& w, TProviderDelivery& Delivery)
{
    const auto& deliver = ExtCondServices().ProviderDelivery;
    return w.DataProviderID() != 0 && deliver && deliver(w.DataProviderID(), w.DataProviderDataID(), Delivery) &&
           Delivery.Series;
}
}  // namespace

// Merges the delivered values into the raw data of each provider-fed series. The order matters:
// the overlapped stretch is cleared, then a leftover marker is removed, then the delivery is
// added, and last the series is kept from being empty.
void TExtCondCalc::UpdateWeatherWithProvider(TDateTime lStartTime, TDateTime)
{
    for (TExtCondWeather* w : FWeather) {
        TProviderDelivery delivery;
        if (w->WeatherDataType() == wdtTSFunctions || !Delivered(*w, delivery)) continue;
        const TTimeValue& P = *delivery.Series;
        TTimeValue& raw = w->WeatherData();
        if (P.Count() > 0) {
            // Clears from the later of the two starts to the last delivered time: with a start of
            // 10 and a delivery from 5 to 20, the stretch from 10 to 20. A delivery that ends at
            // or before the start clears nothing.
            const TDateTime f = P.Times().front(), l = P.Times().back();
            // Values the user edited (change mask 1) stay.
            if (lStartTime < l) raw.DeletePeriod(std::max(lStartTime, f), l, &w->WDataChanged());
        }
        // The marker left by DeleteWeatherDataOlderThan goes when data arrive.
        if (raw.Count() > 0 && NearlyEqual(raw.Times().front(), lStartTime) && NearlyEqual(raw.ValuesArray().front(), 0))
            raw.DeleteAt(0);
        raw.AddTimeValue(P, &w->WDataChanged());
        // A series left without points gets one zero at the start time. The else keeps the look at
        // the first time away from an empty series.
        if (raw.Count() == 0)
            raw.InsertTimeValue(lStartTime, 0);
        else if (raw.Times().front() == 0)
            raw.DeleteAt(0);
        // The raw data changed, so the series is marked for its calculated values to be renewed.
        w->NeedUpdateNow = true;
        w->SetUpdateTimeseries(true);
        // The prognosis time moves forward and is not set back by an older delivery.
        w->FDataProviderProgTime = std::max(w->FDataProviderProgTime, delivery.PrognosisTime);
    }
    // Stamped once per run, also when no series received anything.
    if (const auto& stamp = ExtCondServices().SetLastProviderUpdate) stamp(Now());
}

// Cuts the old part of series whose provider delivers at this moment; others keep their data, as
// nothing would refill them. No change mask is handed over, so user edits give no protection here.
void TExtCondCalc::DeleteWeatherDataOlderThan(TDateTime lDateTime)
{
    for (TExtCondWeather* w : FWeather) {
        TProviderDelivery delivery;
        if (w->WeatherDataType() != wdtTimeseries || !Delivered(*w, delivery)) continue;
        w->WeatherData().DeletePeriod(std::numeric_limits<double>::lowest(), lDateTime, nullptr);
        // A zero at the cut-off marks the new beginning. UpdateWeatherWithProvider recognises it
        // by time and value when it is called with the same time, and removes it.
        w->WeatherData().InsertTimeValue(lDateTime, 0);
    }
}

// --- other operations ---------------------------------------------------------------------------------------------

void TExtCondCalc::HandleDataNameChangeAllWeatherDataTSF(const QString& OldName, const QString& NewName)
{
    const QString oldLower = OldName.toLower();
    // Only a formula holding the old name after its first character is touched.
    auto renamed = [&](const QString& Formula, bool& Changed) {
        // A match at position 0 is not taken: for the old name Load, "avg(Load)" is handled, while
        // a formula that begins with Load and has no other match is not.
        Changed = Formula.toLower().indexOf(oldLower) > 0;
        QString result = Formula;
        // The name is replaced directly behind an opening bracket: renaming Load to Demand turns
        // "avg(Load)" into "avg(Demand)".
        if (Changed) result.replace(QLatin1Char('(') + OldName, QLatin1Char('(') + NewName, Qt::CaseInsensitive);
        return result;
    };
    TKVSubData* group = GetTimeSeriesFunctionSubData();
    if (!group) return;
    // Works on the tree and not on the collected list, so function series in nested folders are
    // reached even before a refresh.
    ForEachNodePreOrder(*group, [&](TKVSubData& node) {
        auto* w = dynamic_cast<TExtCondWeather*>(node.BaseData());
        if (!w) return;
        bool changed = false;
        const QString f = renamed(w->FuncFormular(), changed);
        if (changed) w->SetFuncFormular(f);
        // The second parameter is treated as a formula just for a table conversion with its box
        // checked; otherwise its text is left alone.
        if (w->TSFConversionType() == tsfcConvTable && w->FuncFormular2ParamChecked()) {
            const QString f2 = renamed(w->FuncFormular2Param(), changed);
            if (changed) w->SetFuncFormular2Param(f2);
        }
    });
}

namespace {
// Largest or smallest planned value of a series; 0 when the series or its first yearly data are
// absent.
double Extreme(TExtCondCalc& Calc, int32_t AWNdx, bool Max)
{
    TExtCondWeather* w = Calc.GetWeather(AWNdx);
    if (!w || !w->GetACalcWeatherData(0)) return 0;
    TProjectIDCalc* pid = GetProjectIDCalc();
    TProjectID* data = pid ? pid->GetData() : nullptr;
    // With the operation module, the first year's data are copied to the calculation's period
    // length between its start and end, and the extreme is taken from that copy. The other years
    // are not read in this branch.
    if (data && data->OperationModuleSelected()) {
        TTimeValue grid;
        grid.CopyTimeSeries(*w->GetACalcWeatherData(0), false, Calc.CalcStartTime(), Calc.CalcEndTime(),
                            data->CalcPeriodLengthForCalculation(), w->UseWeekConservation(), nullptr, 0, 0);
        return Max ? grid.MaxValue(0, 0) : grid.MinValue(0, 0);
    }
    // Starts at the opposite end of the range so that the first value replaces it. With no year in
    // the calculation this start value is the result.
    double result = Max ? -2147483647.0 : 2147483647.0;
    const int32_t years = Calc.YearsInCalculation();
    for (int32_t y = 0; y < years; ++y) {
        TTimeValue* ts = w->GetACalcWeatherData(y);
        // A year without data is skipped for the maximum but ends the search for the minimum: with
        // years 0 and 2 filled, the maximum reads both and the minimum year 0.
        if (!ts) {
            if (Max) continue;
            break;
        }
        const double v = Max ? ts->MaxValue(0, 0) : ts->MinValue(0, 0);
        // A value that makes the series unusable (infinite or not a number) answers at once.
        if (!std::isfinite(v)) return v;
        result = Max ? std::max(result, v) : std::min(result, v);
    }
    return result;
}
}  // namespace

double TExtCondCalc::TSMaxValuePlanning(int32_t AWNdx) { return Extreme(*this, AWNdx, true); }

double TExtCondCalc::TSMinValuePlanning(int32_t AWNdx) { return Extreme(*this, AWNdx, false); }

// The type is merely checked for its range; within it the answer is whether there is any function
// series.
bool TExtCondCalc::AnyTSfunctionOfThisType(int32_t AConvType) const
{
    if (AConvType < tsfcNone || AConvType > tsfcCycle) return false;
    return GetWeatherFunctionsCount() > 0;
}

// --- start-up --------------------------------------------------------------------------------------------------------

namespace {
TProjectID* CurrentProjectID()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid ? pid->GetData() : nullptr;
}

// The planning period that the capacity optimiser's calculation changes and puts back.
struct TSavedCalcPeriod {
    // Tells whose dates these are. It is compared by address and not dereferenced, so an item
    // deleted meanwhile does no harm here.
    const TExtCond* Item = nullptr;
    TDateTime Start = 0, End = 0;
};
TSavedCalcPeriod& SavedCalcPeriod()
{
    // One slot for the whole process: a second save overwrites the first, so saves cannot be
    // nested.
    static TSavedCalcPeriod saved;
    return saved;
}

TExtCond* CurrentExtCond()
{
    TExtCondCalc* c = GetExtCondCalc();
    return c ? c->GetData() : nullptr;
}

void WireOptimiserPeriodHooks(TKVMainHooks& h)
{
    h.SaveCalcPeriod = [] {
        const TExtCond* d = CurrentExtCond();
        SavedCalcPeriod() = d ? TSavedCalcPeriod{d, d->StoredCalcStart(), d->StoredCalcEnd()} : TSavedCalcPeriod{};
    };
    h.RestoreCalcPeriod = [] {
        // The slot is copied and emptied first, so a second restore without a new save finds no
        // item and changes nothing.
        const TSavedCalcPeriod saved = SavedCalcPeriod();
        SavedCalcPeriod() = {};
        TExtCond* d = CurrentExtCond();
        // If another alternative became current since the save, its period must not be overwritten
        // with foreign dates.
        if (!d || d != saved.Item) return;
        d->SetCalcStart(saved.Start);
        d->SetCalcEnd(saved.End);
    };
    // A one-year optimiser run of a one-alternative project: what the run set and set
    // back is no change of the project.
    h.ClearOptiChangeFlags = [] {
        TKVBaseData* items[] = {CurrentProjectID(), CurrentExtCond()};
        for (TKVBaseData* item : items)
            if (item) {
                item->SetCalcChanged(false);
                item->SetChanged(false);
            }
    };
    // Otherwise the results are no longer those of the project's own period: it counts as
    // not calculated and its series are collated anew (the caller raised the full-update
    // flag).
    h.OptiNeedsFullUpdate = [] {
        if (TProjectID* p = CurrentProjectID()) {
            p->LastCalculatiedInOptiStr.clear();
            p->SetCalcDone(false);
        }
        if (TExtCondCalc* c = GetExtCondCalc()) c->TimeSeriesFullUpdate();
    };
}

// Fills the service tables. Each hook that needs the external conditions looks up the current
// object when it is called instead of holding one, so it follows a switch of project and survives
// the object's deletion. Without an object it gives a neutral answer or does nothing.
void WireExtCondCalcHooks()
{
    TExtCondServices& svc = ExtCondServices();
    svc.OperationModuleSelected = [] {
        const TProjectID* p = CurrentProjectID();
        return p && p->OperationModuleSelected();
    };
    svc.InvestOrBudgetModuleSelected = [] {
        const TProjectID* p = CurrentProjectID();
        return p && (p->InvestModuleSelected() || p->BudgetModuleSelected());
    };
    svc.IndexCount = [] {
        const TExtCondCalc* c = GetExtCondCalc();
        return c ? c->IndexCount() : 0;
    };
    svc.GetIndexData = [](int32_t Ndx) {
        const TExtCondCalc* c = GetExtCondCalc();
        return c ? c->GetIndexData(Ndx) : nullptr;
    };
    svc.IndexValue = [](uint32_t Id, double DT) {
        const TExtCondCalc* c = GetExtCondCalc();
        return c ? c->IndexValue(Id, DT) : 0.0;
    };
    svc.CalcStartTime = [] {
        TExtCondCalc* c = GetExtCondCalc();
        return c ? c->CalcStartTime() : 0.0;
    };
    svc.CreateUniqueSymbol = [](const QString& Prefix, uint32_t Except) {
        TExtCondCalc* c = GetExtCondCalc();
        // Without external conditions there is nothing to compare with, and the prefix comes back
        // unchecked.
        return c ? c->CreateUniqueSymbol(Prefix, Except) : Prefix;
    };

    TNeighbourServices& ns = NeighbourServices();
    ns.CalcStartTime = [] {
        TExtCondCalc* c = GetExtCondCalc();
        return c ? c->CalcStartTime() : 0.0;
    };
    ns.CalcEndTime = [] {
        TExtCondCalc* c = GetExtCondCalc();
        return c ? c->CalcEndTime() : 0.0;
    };
    ns.SetPrognosisID = [](TKVBaseData* Series, uint32_t Id) {
        // The callers know series just as base data; an item of another class is ignored here and
        // in the next two hooks.
        if (auto* w = dynamic_cast<TExtCondWeather*>(Series)) w->SetPrognosisID(Id);
    };
    ns.CollateTS = [](TKVBaseData* Series, bool UpdateAnnual, TDateTime Start, TDateTime End, bool DemandUpdate,
                      bool KmarktHistoric) {
        auto* w = dynamic_cast<TExtCondWeather*>(Series);
        if (TExtCondCalc* c = GetExtCondCalc(); c && w) c->CollateTS(w, UpdateAnnual, Start, End, DemandUpdate, KmarktHistoric);
    };
    ns.UpdateCalcTimeSeriesPrecedentOnWeatherData = [](TKVBaseData* Series) {
        auto* w = dynamic_cast<TExtCondWeather*>(Series);
        if (TExtCondCalc* c = GetExtCondCalc(); c && w) c->UpdateCalcTimeSeriesPrecedentOnWeatherData(w, false);
    };

    TKVMainHooks& h = KVMainHooks();
    h.YearsInCalculation = [] {
        TExtCondCalc* c = GetExtCondCalc();
        return c ? c->YearsInCalculation() : 0;
    };
    // Before a run the series are brought up to date (the run raised the full-update
    // flag). The first preparation of the start-up: later folders add theirs after it,
    // so a second start-up (tests) replaces rather than stacks it.
    h.PrepareCalculation = [] {
        if (TExtCondCalc* c = GetExtCondCalc()) c->TimeSeriesFullUpdate();
    };
    h.VersionConversionInprogress = [] {
        const TExtCondCalc* c = GetExtCondCalc();
        return c && c->VersionConversionInprogress;
    };
    h.VersionConversionInprogressDoNotRunCalcstatus = [] {
        const TExtCondCalc* c = GetExtCondCalc();
        return c && c->VersionConversionInprogressDoNotRunCalcstatus;
    };

    WireOptimiserPeriodHooks(h);

    // The rename hook of series names; the other hooks stay with whoever set them.
    TDataTreeObservers& obs = DataTreeObservers();
    // Keeps the hook set before and passes on the kinds it does not handle. After a second
    // registration the older copy of this hook sits behind the new one, but gets no series renames
    // from it, so a rename runs once.
    obs.DataNameChange = [previous = obs.DataNameChange](TDataNameChangeHook Hook, const QString& OldName,
                                                         const QString& NewName) {
        if (Hook == TDataNameChangeHook::ExtCondWeatherTSF) {
            if (TExtCondCalc* c = GetExtCondCalc()) c->HandleDataNameChangeAllWeatherDataTSF(OldName, NewName);
        } else if (previous) {
            previous(Hook, OldName, NewName);
        }
    };
}
}  // namespace

// Belongs at start-up, before index objects are created: while the hooks are unset, their
// constructor uses the plain symbol prefix, and their status skips the comparison with other
// indexes and the zero check.
void RegisterExtCondCalcUnit()
{
    RegisterClass(TExtCondWeather::StaticClassInfo());
    RegisterClass(TTimeSeriesSetupPersistent::StaticClassInfo());
    RegisterPrognosesDataClass();
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TExtCondCalc); });
    WireExtCondCalcHooks();
    RegisterExtCondFunctionList();
}

}  // namespace kx
