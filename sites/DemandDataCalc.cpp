/*
 * Keeps a flat list of the demand items found in the project tree and answers questions from it:
 * lookups by fuel, symbol or site, values at a time, sums over a window and monthly results.
 * UpdateInternalData must fill the list before the lookups find anything, and each refill may
 * shift the indices. CollateDemands computes a series per demand and calculation year; the value
 * methods outside trading mode then read those series. Called with -2 it also fills a map of
 * summed series by fuel, year and site. The list holds plain pointers into the tree.
 */
#include "sites/DemandDataCalc.h"

#include "document/RootDataCast.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "formula/ArtFormula.h"
#include "formula/FormulaCalc.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/DateUtils.h"
#include "platform/systools/ParallelFor.h"
#include "sites/DemandData.h"
#include "sites/FuelDataCalc.h"
#include "sites/SitesDataCalc.h"
#include "sites/SitesServices.h"

namespace kx {

namespace {

// Depth first: every demand item below the node, in tree order.
void CollectDemandItems(TKVSubData& Node, std::vector<TDemandData*>& Out)
{
    for (int32_t i = 0; i < Node.SubData().Count(); ++i) {
        TKVSubData& child = Node.SubData().Items(i);
        // A node holding other data is left out itself, but its children are still visited, so
        // demands nested below it are found.
        if (auto* d = dynamic_cast<TDemandData*>(child.BaseData())) Out.push_back(d);
        CollectDemandItems(child, Out);
    }
}

// Whether any item below the node fails its validation.
bool AnyDemandNodeError(TKVSubData& Node)
{
    for (int32_t i = 0; i < Node.SubData().Count(); ++i) {
        TKVSubData& child = Node.SubData().Items(i);
        // A node without data counts as no error and its children are still checked. The node
        // passed in is not tested itself, only what lies below it.
        if (TKVBaseData* d = child.BaseData())
            if (d->GetStatus() == stError) return true;
        if (AnyDemandNodeError(child)) return true;
    }
    return false;
}

// Chooses the source of the values: in this mode the summing methods read each demand's
// CalcDemands instead of the series collated per year. Without settings the answer is false.
bool DemandTradingMode()
{
    const TSettings* s = Settings();
    return s && s->MainApplication == maKaloriMARKT;
}

}  // namespace

TDemandCalc::~TDemandCalc()
{
    Clear();
}

// Finds the KVMain whose register holds this very object and remembers it. The parallel year sums
// of CollateDemands come through here too, so the cache is atomic; two threads searching at once
// do no harm, as both look for the same object. The fallback to the current KVMain is not cached,
// so a later call searches again.
TKVMain* TDemandCalc::Owner()
{
    if (TKVMain* m = FOwner.load(std::memory_order_acquire)) return m;
    const TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVMain* m = list.Items(i);
        if (m->RootDataRegister().GetFromId(ridDemandCalc) == this) {
            FOwner.store(m, std::memory_order_release);
            return m;
        }
    }
    return CurrentKVMain();
}

// Goes through the owner and not the current KVMain, so the year and month indices fit the demands
// of this object even while another KVMain is current. The result can be null, and callers must
// test it.
TExtCondCalc* TDemandCalc::OwnerExtCond()
{
    TKVMain* m = Owner();
    return m ? CachedRootDataCast<TExtCondCalc>(m->RootDataRegister().GetFromId(ridExtCondCalc)) : nullptr;
}

// The number of days by which each year's window reaches past the year on both sides. Negative
// settings and a missing project count as 0, so callers can shift times by it without testing it.
int32_t TDemandCalc::ExtendDays() const
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    TProjectID* pid = calc ? calc->GetData() : nullptr;
    return pid ? std::max(0, pid->ExtendTSDays()) : 0;
}

// --- calculation-side object -------------------------------------------------------------------

bool TDemandCalc::GetNeedsFullPeriodCalculation() const
{
    // One demand with a time series, a development or an operating limit is enough. An empty list
    // gives false.
    return std::any_of(FData.begin(), FData.end(), [](const TDemandData* d) {
        return d->ShowAsTimeSeries() || d->DemandDeveloping() || d->GetOperationalFrom() > 0 ||
               d->GetOperationalTo() > 0;
    });
}

// Drops only the pointers; the demand items themselves are not deleted here.
void TDemandCalc::Clear()
{
    TRootBaseData::Clear();
    FDatacount = 0;
    FData.clear();
}

void TDemandCalc::FillMetaInformation()
{
    TRootBaseData::FillMetaInformation();
    TKVMain* own = Owner();
    auto* pid = own ? dynamic_cast<TProjectID*>(own->GetDataLevel0(ridProjectIDCalc)) : nullptr;
    if (!pid) return;
    // Takes the type name from the first demand of each type, so a type without demands adds
    // nothing and the names follow the order of the loop.
    QStringList names;
    for (TDemandType t : {dtHeat, dtElectricity, dtCooling, dtProcHeat})
        if (TDemandData* first = GetData(DemandTypeToFuelId(t), 0)) names << first->DemandTypeName();
    // The whole record is copied, changed and written back, which leaves its other fields as they
    // were.
    TProjMetaInformationData meta = pid->ProjMetaInfo().Data;
    meta.DemandTypes = names;
    pid->ProjMetaInfo().Data = meta;
}

// Rebuilds the list from the tree in tree order. The time stamps are set only if the owner updates
// automatically and CalcBegin is positive and equal to the calculation start. Calls with 0, 0, as
// in CollateDemands and CreateUniqueSymbol, therefore refresh the list and leave the stamps alone.
void TDemandCalc::UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd)
{
    FData.clear();
    TKVMain* alt = Owner();
    if (TKVSubData* node = alt ? alt->SubDataById(ridDemandCalc) : nullptr) CollectDemandItems(*node, FData);
    TExtCondCalc* ext = OwnerExtCond();
    if (alt && alt->FUpdateAutomatic && CalcBegin > 0 && ext && CalcBegin == ext->CalcStartTime()) {
        LastModified = Now();
        LastCalcBegin = CalcBegin;
        LastCalcEnd = CalcEnd;
    }
}

// True only if each demand says so, which makes it true for an empty list as well. MonthIndex
// depends on this answer.
bool TDemandCalc::GetFullPeriodCalculated() const
{
    return std::all_of(FData.begin(), FData.end(), [](const TDemandData* d) { return d->FullPeriodCalculated(); });
}

void TDemandCalc::SetFullPeriodCalculated(bool Value)
{
    for (TDemandData* d : FData) d->SetFullPeriodCalculated(Value);
}

// --- lookups -------------------------------------------------------------------------------------

std::vector<TDemandData*> TDemandCalc::OfFuel(uint32_t AFuelId) const
{
    // Keeps the order of the list, so position i here is the same demand as GetData(AFuelId, i).
    // The summing methods rely on that when they pass i to SiteOK.
    std::vector<TDemandData*> out;
    for (TDemandData* d : FData)
        if (d->FuelId() == AFuelId) out.push_back(d);
    return out;
}

int32_t TDemandCalc::GetDemandCount(uint32_t AFuelId) const
{
    return int32_t(std::count_if(FData.begin(), FData.end(), [&](const TDemandData* d) { return d->FuelId() == AFuelId; }));
}

// Ndx counts only the demands of this fuel: k grows only when the fuel matches. With demands of
// fuels A, B, A in the list, index 1 of fuel A is the third entry. An index out of range gives
// null, unlike GetDemandData, which throws.
TDemandData* TDemandCalc::GetData(uint32_t AFuelId, int32_t Ndx) const
{
    if (Ndx < 0) return nullptr;
    int32_t k = 0;
    for (TDemandData* d : FData)
        if (d->FuelId() == AFuelId && k++ == Ndx) return d;
    return nullptr;
}

// Takes the index over the whole list, whatever the fuel, and not the index per fuel that GetData
// takes.
TDemandData* TDemandCalc::GetDemandData(int32_t Ndx) const
{
    if (Ndx < 0 || Ndx >= DataCountD()) throw EListError(QStringLiteral("Demand index out of bounds (%1)").arg(Ndx));
    return FData[size_t(Ndx)];
}

TDemandData* TDemandCalc::DemandFromUID(uint32_t lUID) const
{
    for (TDemandData* d : FData)
        if (d->UniqueID() == lUID) return d;
    return nullptr;
}

// The index returned runs over the whole list, so it suits GetDemandData and CollateDemands but
// not GetData.
int32_t TDemandCalc::UIDToNdxDemandAbs(uint32_t UID) const
{
    for (size_t i = 0; i < FData.size(); ++i)
        if (FData[i]->UniqueID() == UID) return int32_t(i);
    return -1;
}

// Ignores case and returns the first match in list order, whereas GetDemandByTypeAndSymbol
// compares the symbol exactly and within one fuel.
TDemandData* TDemandCalc::GetDemandBySymbol(const QString& aSymbol) const
{
    for (TDemandData* d : FData)
        if (d->Symbol().compare(aSymbol, Qt::CaseInsensitive) == 0) return d;
    return nullptr;
}

TDemandData* TDemandCalc::GetDemandByTypeAndSymbol(uint32_t AFuelId, const QString& aSymbol) const
{
    for (TDemandData* d : FData)
        if (d->FuelId() == AFuelId && d->Symbol() == aSymbol) return d;
    return nullptr;
}

QString TDemandCalc::DemandName(uint32_t AFuelId, int32_t Ndx, int32_t) const
{
    const TDemandData* d = GetData(AFuelId, Ndx);
    return d ? d->GetDataName() : QString();
}

int32_t TDemandCalc::SiteNdxOfDemand(const TDemandData& D) const
{
    const TSitesDataCalc* sites = GetSitesDataCalc();
    return sites ? sites->UIDToSiteNdx(D.GetSiteID()) : -1;
}

TDemandData* TDemandCalc::DemandDataBySiteNdx(uint32_t AFuelId, int32_t Ndx, int32_t SiteNdx) const
{
    TDemandData* d = GetData(AFuelId, Ndx);
    // A SiteNdx of -1 accepts a demand at whatever site; another value must equal the index of the
    // demand's own site.
    if (d && SiteNdx != -1 && SiteNdxOfDemand(*d) != SiteNdx) return nullptr;
    return d;
}

bool TDemandCalc::ShowAsTimeSeries(uint32_t AFuelId, int32_t Ndx) const
{
    const TDemandData* d = GetData(AFuelId, Ndx);
    return d && d->ShowAsTimeSeries();
}

// Compares without case or outer blanks. The first demand with the name wins, and 0 means that
// none was found.
uint32_t TDemandCalc::DataNameToID(const QString& ADataName) const
{
    const QString key = ADataName.trimmed();
    for (const TDemandData* d : FData)
        if (d->GetDataName().trimmed().compare(key, Qt::CaseInsensitive) == 0) return d->UniqueID();
    return 0;
}

// Both the id and the fuel must match; otherwise the text "0" comes back, not an empty string.
QString TDemandCalc::IDtoDataName(uint32_t AId, uint32_t AFuelId) const
{
    for (const TDemandData* d : FData)
        if (d->UniqueID() == AId && d->FuelId() == AFuelId) return d->GetDataName();
    return QStringLiteral("0");
}

QString TDemandCalc::GetDemandSymbol(int32_t Ndx) const
{
    return GetDemandData(Ndx)->Symbol();
}

bool TDemandCalc::SiteOK(int32_t I, int32_t SiteNdx, uint32_t AFuelId) const
{
    // -1 stands for all sites and accepts even an index that has no demand.
    if (SiteNdx == -1) return true;
    const TSitesDataCalc* sites = GetSitesDataCalc();
    const int32_t count = sites ? sites->SiteListCount() : 0;
    // With exactly one site every demand counts as belonging to it, and its own site id is not
    // looked at. With no sites nothing belongs. Site ids are compared only from two sites on.
    if (count < 2) return count == 1;
    const TDemandData* d = GetData(AFuelId, I);
    return d && sites->SiteNdxToUID(SiteNdx) == d->GetSiteID();
}

int32_t TDemandCalc::GetDemandSiteCount(int32_t SiteNdx, uint32_t AFuelId) const
{
    if (SiteNdx == -1) return GetDemandCount(AFuelId);
    const TSitesDataCalc* sites = GetSitesDataCalc();
    if (!sites) return 0;
    const uint32_t site = sites->SiteNdxToUID(SiteNdx);
    int32_t n = 0;
    for (const TDemandData* d : FData)
        if (d->FuelId() == AFuelId && d->GetSiteID() == site) ++n;
    return n;
}

// The market of the first electricity demand wins, even if it is 0. Only without such a demand is
// the wholesale service asked, and a service that is not set gives 0.
uint32_t TDemandCalc::GetElecMarketID() const
{
    if (const TDemandData* d = GetData(DemandTypeToFuelId(dtElectricity), 0)) return d->MarketID();
    const auto& first = SitesServices().FirstWholesaleMarketUID;
    return first ? first() : 0;
}

bool TDemandCalc::AnyDemandsDevelopingWithThisIndex(uint32_t ADevID) const
{
    return std::any_of(FData.begin(), FData.end(),
                       [&](const TDemandData* d) { return d->DemandDeveloping() && d->DevelopingIndex() == ADevID; });
}

// Starts from the calculation start and lets only developing demands move it back, to the first of
// a month. With a start on 1 January 2024 and a developing demand from 15 November 2023, the
// result is 1 November 2023.
TDateTime TDemandCalc::FirstDemandDate() const
{
    TExtCondCalc* ext = OwnerExtCond();
    TDateTime result = ext ? ext->CalcStartTime() : 0;
    for (const TDemandData* d : FData) {
        if (!d->DemandDeveloping()) continue;
        TDateTime first = d->DemandFrom();
        if (d->ShowAsTimeSeries()) {
            // An empty series has no front element to read, so such a demand does not take part.
            if (d->Demands().Count() == 0) continue;
            first = d->Demands().Times().front();
        }
        result = std::min(result, StartOfTheMonth(first));
    }
    return result;
}

QString TDemandCalc::DemandUnitSt(TDemandType Dt, int32_t Ndx) const
{
    const TDemandData* d = GetData(DemandTypeToFuelId(Dt), Ndx);
    return d ? d->DemandEUStr() : QString();
}

QString TDemandCalc::DemandUnitCom(TDemandType Dt) const
{
    const std::vector<TDemandData*> list = OfFuel(DemandTypeToFuelId(Dt));
    if (list.empty()) return QString();
    // The demands' own unit is used only if they all share it. At the first one that differs, the
    // unit from the settings for this type replaces it.
    for (const TDemandData* d : list)
        if (d->DemandEUStr() != list.front()->DemandEUStr()) {
            const TSettings* s = Settings();
            return s ? s->GetEnergyUnitStrByDemandType(Dt, QString()) : QString();
        }
    return list.front()->DemandEUStr();
}

// --- lists -------------------------------------------------------------------------------------------

void TDemandCalc::DemandNames(uint32_t AFuelId, TObjectStringList& SL) const
{
    for (const TDemandData* d : FData)
        if (d->FuelId() == AFuelId) SL.Add(d->GetDataName(), d->UniqueID());
}

void TDemandCalc::DemandNames(TObjectStringList& SL) const
{
    for (const TDemandData* d : FData) SL.Add(d->GetDataName(), d->UniqueID());
}

// Appends the unique id as eight upper case hexadecimal digits: a demand with id 26 is listed as
// its name followed by ": MW0000001A(_)".
void TDemandCalc::DemandNamesAllWithID(TObjectStringList& SL) const
{
    for (const TDemandData* d : FData)
        SL.Add(d->GetDataName() + QStringLiteral(": MW") +
               QStringLiteral("%1").arg(d->UniqueID(), 8, 16, QLatin1Char('0')).toUpper() + QStringLiteral("(_)"));
}

void TDemandCalc::DemandSymbols(uint32_t AFuelId, TObjectStringList& SL) const
{
    for (const TDemandData* d : FData)
        if (d->FuelId() == AFuelId) SL.Add(d->Symbol(), d->UniqueID());
}

void TDemandCalc::DemandSymbols(TObjectStringList& SL) const
{
    for (const TDemandData* d : FData) SL.Add(d->Symbol(), d->UniqueID());
}

// Demands without a symbol are left out, so positions in this list need not match those in the
// other name lists.
void TDemandCalc::DemandNamesWithSymbols(TObjectStringList& SL) const
{
    for (const TDemandData* d : FData)
        if (!d->Symbol().isEmpty()) SL.Add(QStringLiteral("%1: %2(_)").arg(d->GetDataName(), d->Symbol()));
}

void TDemandCalc::DemandSiteIDs(TObjectStringList& SL) const
{
    for (const TDemandData* d : FData) SL.Add(d->GetDataName(), d->GetSiteID());
}

// --- values ------------------------------------------------------------------------------------------

double TDemandCalc::DemandInBasePU(uint32_t AFuelId, int32_t Ndx, TDateTime Time, uint32_t SiteID,
                                   uint32_t AMarketID) const
{
    TExtCondCalc* ext = OwnerExtCond();
    // The time is shifted back by the extension days because each year's window runs on that many
    // days into the next year. With 10 days and a calculation from January 2024, 5 January 2025
    // becomes 26 December 2024 and is still read from year 0. Times before the first year are
    // clamped to year 0.
    const int32_t y = ext ? std::max(0, ext->YearNdx(IncDay(Time, -ExtendDays()))) : 0;
    const bool trading = DemandTradingMode();
    auto valueOf = [&](const TDemandData& d) {
        // In trading mode a demand that is not enabled counts as 0 even when asked for alone.
        // Outside it, TradeEnabled matters only for the sum below.
        if (trading) return d.TradeEnabled ? d.CalcDemands().Value(Time) : 0.0;
        const TTimeValue* s = d.GetACalcDemandData(y);
        return s ? s->Value(Time) : 0.0;
    };
    const int32_t count = GetDemandCount(AFuelId);
    // -1 asks for the sum over the fuel. Other indices out of range give 0, so GetData below
    // cannot return null.
    if (Ndx < -1 || Ndx >= count) return 0;
    if (Ndx >= 0) return valueOf(*GetData(AFuelId, Ndx));
    double sum = 0;
    for (const TDemandData* d : FData) {
        if (d->FuelId() != AFuelId || !d->TradeEnabled) continue;
        if (SiteID != 0 && d->GetSiteID() != SiteID) continue;
        // A demand with market id 0 passes whichever market is asked for.
        if (AMarketID != 0 && d->MarketID() != AMarketID && d->MarketID() != 0) continue;
        sum += valueOf(*d);
    }
    return sum;
}

// Works like DemandInBasePU on the CalcDemandProg series, but needs no year index and includes
// demands that are not trade enabled in the sum.
double TDemandCalc::DemandProgInBasePU(uint32_t AFuelId, int32_t Ndx, TDateTime Time, uint32_t SiteID,
                                       uint32_t AMarketID) const
{
    const int32_t count = GetDemandCount(AFuelId);
    if (Ndx < -1 || Ndx >= count) return 0;
    if (Ndx >= 0) return GetData(AFuelId, Ndx)->CalcDemandProg().Value(Time);
    double sum = 0;
    for (const TDemandData* d : FData) {
        if (d->FuelId() != AFuelId) continue;
        if (SiteID != 0 && d->GetSiteID() != SiteID) continue;
        if (AMarketID != 0 && d->MarketID() != AMarketID && d->MarketID() != 0) continue;
        sum += d->CalcDemandProg().Value(Time);
    }
    return sum;
}

namespace {
// The time stamps at which the demand (or, for -1, the carrier's demands) change.
TDateTimeAr DemandExtremeTimes(const TDemandCalc& C, uint32_t AFuelId, int32_t Ndx, TDateTime StartTime,
                               TDateTime EndTime, TExtCondCalc* Ext)
{
    TDateTimeAr times;
    if (Ndx >= 0) {
        const TDemandData* d = C.GetData(AFuelId, Ndx);
        // A single demand is read from the series of the year StartTime itself lies in, without
        // the extension days that ChangeTimes adds for the sum.
        const TTimeValue* s = d ? d->GetACalcDemandData(Ext ? Ext->YearNdx(StartTime) : 0) : nullptr;
        if (s) s->ChangeTimes(StartTime, EndTime, times);
    } else {
        C.ChangeTimes(AFuelId, StartTime, EndTime, times);
    }
    return times;
}

// DemandInBasePU's year index, max(0, YearNdx(IncDay(Time, -Extend))) (0 without the
// conditions), for times asked in turn: YearNdx is asked again only outside the span of
// shifted times it gave the last answer for (a month), and without extension days a
// positive time is its own shifted time (IncDay by no days gives it back bit for bit).
class TShiftedYearNdx {
public:
    TShiftedYearNdx(TExtCondCalc* Ext, int32_t Extend) : FExt(Ext), FExtend(Extend) {}
    int32_t At(TDateTime Time)
    {
        if (!FExt) return 0;
        const TDateTime shifted = FExtend == 0 && Time > 0 ? Time : IncDay(Time, -FExtend);
        // YearNdx also writes the span its answer holds for into FFrom and FTo, so later times
        // within that span skip the call.
        if (!(shifted >= FFrom && shifted < FTo)) FYear = std::max(0, FExt->YearNdx(shifted, FFrom, FTo));
        return FYear;
    }

private:
    TExtCondCalc* FExt;
    int32_t FExtend;
    // Equal ends make an empty span, so the first call of At has to ask YearNdx.
    TDateTime FFrom = 0, FTo = 0;
    int32_t FYear = 0;
};

// DemandInBasePU's sum of the demands at times asked in turn, in their order (a demand
// without year Y's series adds 0): each demand's series is walked with the rising times
// (a walk per demand, kept from one time to the next), the year's series looked up again
// when the year moves.
class TSumOfDemands {
public:
    TSumOfDemands(const std::vector<const TDemandData*>& Demands, bool Trading)
        : FDemands(Demands), FTrading(Trading), FWalks(Demands.size()), FSeries(Demands.size(), nullptr)
    {
    }
    double At(int32_t Y, TDateTime Time)
    {
        double sum = 0;
        if (FTrading) {
            // TradeEnabled is not tested here because SummedDemands has already removed the
            // demands that are not enabled. A list from elsewhere would have to be filtered the
            // same way.
            for (const TDemandData* d : FDemands) sum += d->CalcDemands().Value(Time);
            return sum;
        }
        if (Y != FYear) {
            for (size_t k = 0; k < FDemands.size(); ++k) FSeries[k] = FDemands[k]->GetACalcDemandData(Y);
            FYear = Y;
        }
        for (size_t k = 0; k < FDemands.size(); ++k)
            sum += FSeries[k] ? FWalks[k].Value(*FSeries[k], Time) : 0.0;
        return sum;
    }

private:
    // Only a reference is kept: the caller's list must outlive this object and keep its length,
    // since FWalks and FSeries are sized from it once.
    const std::vector<const TDemandData*>& FDemands;
    bool FTrading;
    std::vector<TTimeValue::TValueWalk> FWalks;
    std::vector<const TTimeValue*> FSeries;
    // A value that is no real year index, so the first call of At outside trading looks the series
    // up even for year 0.
    int32_t FYear = std::numeric_limits<int32_t>::min();
};
}  // namespace

// DemandInBasePU(AFuelId, Ndx, t, SiteID, 0) at each of the extreme times, taken at once.
std::vector<double> TDemandCalc::DemandsAtExtremeTimes(uint32_t AFuelId, int32_t Ndx, uint32_t SiteID,
                                                       TDateTime StartTime, TDateTime EndTime) const
{
    const TDateTimeAr times = DemandExtremeTimes(*this, AFuelId, Ndx, StartTime, EndTime, OwnerExtCond());
    std::vector<double> values(times.size());
    // A single demand's value does not depend on the site; all demands are those of the site.
    if (Ndx >= 0 || SiteID == 0)
        DemandInBasePUAt(AFuelId, Ndx, times, values);
    else
        DemandsInBasePU(AFuelId, SiteID, times, values);
    return values;
}

double TDemandCalc::MaxDemandInBasePU(uint32_t AFuelId, int32_t Ndx, uint32_t SiteID, TDateTime StartTime,
                                      TDateTime EndTime) const
{
    // The range is checked against the demands of this fuel, with -1 meaning all of them together.
    if (Ndx < -1 || Ndx >= GetDemandCount(AFuelId)) return 0;
    // Starting at 0 means that a demand with only negative values has a maximum of 0.
    double result = 0;
    for (double v : DemandsAtExtremeTimes(AFuelId, Ndx, SiteID, StartTime, EndTime)) result = std::max(result, v);
    return result;
}

double TDemandCalc::MinDemandInBasePU(uint32_t AFuelId, int32_t Ndx, uint32_t SiteID, TDateTime StartTime,
                                      TDateTime EndTime) const
{
    if (Ndx < -1 || Ndx >= GetDemandCount(AFuelId)) return 0;
    // Marks that no value was seen. With no change times in the window the result stays at this
    // number, the difference below is 0 and the method returns 0.
    constexpr double kNone = 1.7e300;
    double result = kNone;
    for (double v : DemandsAtExtremeTimes(AFuelId, Ndx, SiteID, StartTime, EndTime)) result = std::min(result, v);
    return std::fabs(result - kNone) < 1000 ? 0 : result;
}

double TDemandCalc::_DemandPeak(uint32_t AFuelId, int32_t Ndx, TDateTime StartTime, TDateTime EndTime) const
{
    if (Ndx < -1 || Ndx >= GetDemandCount(AFuelId)) return 0;
    if (Ndx >= 0) return GetData(AFuelId, Ndx)->_DemandPeak(StartTime, EndTime);
    double sum = 0;
    // Each demand contributes its own peak, whenever it occurs. Peaks of 5 in January and 7 in
    // July give 12, even if the demands together never reach 12 at one moment.
    for (const TDemandData* d : OfFuel(AFuelId)) sum += d->_DemandPeak(StartTime, EndTime);
    return sum;
}

// Index -1 sums the fuel's demands and SiteNdx -1 takes all sites. A single demand at another site
// gives 0 rather than an error.
double TDemandCalc::DemandInBaseEU(uint32_t AFuelId, int32_t Ndx, int32_t SiteNdx, TDateTime StartTime,
                                   TDateTime EndTime) const
{
    if (SiteNdx < -1 || Ndx < -1 || Ndx >= GetDemandCount(AFuelId)) return 0;
    if (Ndx >= 0)
        return SiteOK(Ndx, SiteNdx, AFuelId) ? GetData(AFuelId, Ndx)->DemandPeriodInBaseEU(StartTime, EndTime) : 0;
    double sum = 0;
    const std::vector<TDemandData*> list = OfFuel(AFuelId);
    for (size_t i = 0; i < list.size(); ++i)
        if (SiteOK(int32_t(i), SiteNdx, AFuelId)) sum += list[i]->DemandPeriodInBaseEU(StartTime, EndTime);
    return sum;
}

double TDemandCalc::DemandProgInBaseEU(uint32_t AFuelId, int32_t Ndx, int32_t SiteNdx, TDateTime StartTime,
                                       TDateTime EndTime) const
{
    if (SiteNdx < -1 || Ndx < -1 || Ndx >= GetDemandCount(AFuelId)) return 0;
    if (Ndx >= 0)
        return SiteOK(Ndx, SiteNdx, AFuelId) ? GetData(AFuelId, Ndx)->DemandProgPeriodInBaseEU(StartTime, EndTime)
                                             : 0;
    double sum = 0;
    const std::vector<TDemandData*> list = OfFuel(AFuelId);
    for (size_t i = 0; i < list.size(); ++i)
        if (SiteOK(int32_t(i), SiteNdx, AFuelId)) sum += list[i]->DemandProgPeriodInBaseEU(StartTime, EndTime);
    return sum;
}

// Cuts the window at the change times of the demand's market and adds the pieces whose priority
// group matches. With borders at 0, 8, 22 and 24 hours and groups 1, 0, 1, priority 1 adds 0 to 8
// and 22 to 24, and priority -1 adds all three. Unlike DemandInBaseEU, a demand index of -1 gives
// 0.
double TDemandCalc::DemandPrioInBaseEU(uint32_t aFuelId, int32_t aDemNdx, int32_t aPriority, int32_t ASiteNdx,
                                       TDateTime StartTime, TDateTime EndTime) const
{
    if (aDemNdx < 0 || aDemNdx >= GetDemandCount(aFuelId)) return 0;
    const TDemandData* d = GetData(aFuelId, aDemNdx);
    const TSitesServices& svc = SitesServices();
    const int32_t market = svc.MarketUidToIndex ? svc.MarketUidToIndex(d->MarketID()) : -1;
    TDateTimeAr times{StartTime};
    if (market >= 0 && svc.MarketChangeTimes) svc.MarketChangeTimes(StartTime, EndTime, times, market);
    times.push_back(EndTime);
    double sum = 0;
    for (size_t i = 0; i + 1 < times.size(); ++i) {
        const TDateTime a = times[i], b = times[i + 1];
        // The group at the start of a piece holds for the whole piece. Without a market or the
        // service the group is 0, so the demand counts fully for priorities 0 and -1 and not at
        // all for others.
        const int32_t group = market >= 0 && svc.MarketPriorityGroupNdx ? svc.MarketPriorityGroupNdx(market, a) : 0;
        if (aPriority == -1 || group == aPriority) sum += DemandInBaseEU(aFuelId, aDemNdx, ASiteNdx, a, b);
    }
    return sum;
}

void TDemandCalc::ChangeTimes(uint32_t AFuelId, TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const
{
    TExtCondCalc* ext = OwnerExtCond();
    // The shift goes forward here, because StartTime may be the start of a window that begins the
    // extension days before its year. With 10 days, the window of 2025 starts on 22 December 2024,
    // and adding 10 days gives 1 January 2025, the right year. Only that year's series supplies
    // times.
    const int32_t y = ext ? ext->YearNdx(IncDay(StartTime, ExtendDays())) : 0;
    for (const TDemandData* d : FData)
        if (d->FuelId() == AFuelId)
            if (const TTimeValue* s = d->GetACalcDemandData(y)) {
                CT.reserve(CT.size() + size_t(s->Count()));
                // The times are added to CT, so entries the caller left in it are sorted and
                // thinned together with the new ones.
                s->ChangeTimes(StartTime, EndTime, CT);
            }
    if (CT.size() <= 1) return;
    // A single demand's times come in order: only several demands' need sorting.
    if (!std::is_sorted(CT.begin(), CT.end())) std::sort(CT.begin(), CT.end());
    // A time within the same millisecond as the last one kept (at first 0) is left out;
    // each time's milliseconds are counted once.
    size_t kept = 0;
    int64_t previous = DateTimeToMilliseconds(0);
    for (TDateTime t : CT) {
        const int64_t ms = DateTimeToMilliseconds(t);
        if (ms != previous) {
            // Writes into the list being read: kept never passes the reading position, so no time
            // is overwritten before it is read. Times at milliseconds 5, 5 and 9 become 5 and 9.
            CT[kept++] = t;
            previous = ms;
        }
    }
    CT.resize(kept);
}

// Picks the demands a sum runs over, with SiteID 0 for all sites. TradeEnabled is required in
// every mode, as in the sum of DemandInBasePU. The list order is kept, so two calls that pick the
// same demands give equal lists, which CollateDemands uses to share series.
std::vector<const TDemandData*> TDemandCalc::SummedDemands(uint32_t AFuelId, uint32_t SiteID) const
{
    std::vector<const TDemandData*> list;
    for (const TDemandData* d : FData) {
        if (d->FuelId() != AFuelId || !d->TradeEnabled) continue;
        if (SiteID != 0 && d->GetSiteID() != SiteID) continue;
        list.push_back(d);
    }
    return list;
}

void TDemandCalc::SumDemandsAtTimes(const std::vector<const TDemandData*>& Demands, TDateTime StartTime,
                                    TDateTime EndTime, const TDateTimeAr& CT, TTimeValue& TV) const
{
    TExtCondCalc* ext = OwnerExtCond();
    const int32_t extend = ExtendDays();
    const bool trading = DemandTradingMode();
    // The times summed at: the window's start, the change times, just before its end.
    const size_t n = CT.size() + 2;
    // The last time lies 1e-5 days, a little under a second, before EndTime. With 10 extension
    // days a year's window ends on 11 January; that moment shifted back is 1 January and belongs
    // to the next year, while a second earlier still belongs to this one.
    auto timeAt = [&](size_t I) { return I == 0 ? StartTime : I <= CT.size() ? CT[I - 1] : EndTime - 1e-5; };
    // DemandInBasePU's year index at each time (the year of the time shifted back by the
    // extension days).
    std::vector<int32_t> years(n, 0);
    // Without demands, without conditions or in trading mode, the indices stay 0: the sum then
    // either does not use them or means year 0.
    if (!Demands.empty() && ext && !trading) {
        auto yearAt = [&](size_t I) { return std::max(0, ext->YearNdx(IncDay(timeAt(I), -extend))); };
        // On and after the zero day the shifted time, its date and the full years from the
        // calculation's first month only grow with the time: over times in order the index
        // is a few runs of one value, found by halving where the ends differ.
        bool ordered = timeAt(0) >= std::max(0, extend);
        for (size_t i = 1; ordered && i < n; ++i) ordered = timeAt(i - 1) <= timeAt(i);
        if (ordered) {
            years.front() = yearAt(0);
            years.back() = yearAt(n - 1);
            // Equal ends prove that all indices between them are equal, because the index never
            // falls. For nine times with years 0,0,0,0,0,1,1,1,1 only positions 0, 8, 4, 6 and 5
            // are asked, five calls instead of nine. The order check above is needed for this:
            // with unsorted times a run could hide another year.
            auto fill = [&](auto& Self, size_t Lo, size_t Hi) -> void {
                if (years[Lo] == years[Hi]) {
                    std::fill(years.begin() + std::ptrdiff_t(Lo) + 1, years.begin() + std::ptrdiff_t(Hi), years[Lo]);
                    return;
                }
                if (Hi - Lo < 2) return;
                const size_t mid = Lo + (Hi - Lo) / 2;
                years[mid] = yearAt(mid);
                Self(Self, Lo, mid);
                Self(Self, mid, Hi);
            };
            fill(fill, 0, n - 1);
        } else {
            // The year index is a function of the shifted time's date: asked once a day.
            TDateTime lastDate = std::numeric_limits<double>::quiet_NaN();
            int32_t lastYear = 0;
            for (size_t i = 0; i < n; ++i) {
                const TDateTime shifted = IncDay(timeAt(i), -extend);
                const TDateTime date = DateOf(shifted);
                if (!(date == lastDate)) {
                    lastYear = std::max(0, ext->YearNdx(shifted));
                    lastDate = date;
                }
                years[i] = lastYear;
            }
        }
    }
    TSumOfDemands sum(Demands, trading);
    auto sumAt = [&](size_t I) { return sum.At(years[I], timeAt(I)); };
    // What the series held before is dropped. The points then go in from the window's start to its
    // end.
    TV.Clear();
    TV.Reserve(int32_t(n));
    TV.InsertTimeValue(StartTime, sumAt(0));
    for (size_t i = 0; i < CT.size(); ++i) TV.InsertTimeValue(CT[i], sumAt(i + 1));
    // The value from just before the end is stored at EndTime itself, so the series closes with
    // the level that held inside the window.
    TV.InsertTimeValue(EndTime, sumAt(n - 1));
}

// Times and Out must have the same length, since the loop runs over Out and reads Times at the
// same index. There is no market filter, so the values match DemandInBasePU with market 0.
void TDemandCalc::DemandsInBasePU(uint32_t AFuelId, uint32_t SiteID, std::span<const TDateTime> Times,
                                  std::span<double> Out) const
{
    const std::vector<const TDemandData*> demands = SummedDemands(AFuelId, SiteID);
    TExtCondCalc* ext = OwnerExtCond();
    const int32_t extend = ExtendDays();
    const bool trading = DemandTradingMode();
    if (demands.empty()) {
        std::fill(Out.begin(), Out.end(), 0.0);
        return;
    }
    // In trading mode the year is not used, so null is passed and At returns 0 without asking the
    // conditions.
    TShiftedYearNdx year(ext && !trading ? ext : nullptr, extend);
    TSumOfDemands sum(demands, trading);
    for (size_t i = 0; i < Out.size(); ++i) Out[i] = sum.At(year.At(Times[i]), Times[i]);
}

void TDemandCalc::DemandInBasePUAt(uint32_t AFuelId, int32_t Ndx, std::span<const TDateTime> Times,
                                   std::span<double> Out) const
{
    // The sum here always covers all sites. A caller who wants one site must use DemandsInBasePU,
    // as DemandsAtExtremeTimes does.
    if (Ndx == -1) {
        DemandsInBasePU(AFuelId, 0, Times, Out);
        return;
    }
    if (Ndx < -1 || Ndx >= GetDemandCount(AFuelId)) {
        std::fill(Out.begin(), Out.end(), 0.0);
        return;
    }
    const TDemandData& d = *GetData(AFuelId, Ndx);
    TExtCondCalc* ext = OwnerExtCond();
    const int32_t extend = ExtendDays();
    const bool trading = DemandTradingMode();
    // The year index per time, as DemandInBasePU asks it; the year's series looked up when
    // the index moves.
    int32_t y = 0;
    // Begins with the series of year 0 to match y, so a new lookup is needed only when the year
    // differs from the one before.
    const TTimeValue* s = trading ? nullptr : d.GetACalcDemandData(0);
    TTimeValue::TValueWalk walk;
    TShiftedYearNdx yearOf(ext, extend);
    for (size_t i = 0; i < Out.size(); ++i) {
        const TDateTime Time = Times[i];
        if (trading) {
            Out[i] = d.TradeEnabled ? d.CalcDemands().Value(Time) : 0.0;
            continue;
        }
        const int32_t year = yearOf.At(Time);
        if (year != y) s = d.GetACalcDemandData(year);
        y = year;
        Out[i] = s ? walk.Value(*s, Time) : 0.0;
    }
}

void TDemandCalc::TotalDemandTimeSeries(uint32_t AFuelId, TDateTime StartTime, TDateTime EndTime, TTimeValue& TV,
                                        uint32_t SiteID) const
{
    // ChangeTimes keeps no two neighbours within a millisecond.
    TDateTimeAr ct;
    // The times come from all demands of the fuel, also those of other sites. For a single site
    // this can add points at which its sum does not change, but no wrong values.
    ChangeTimes(AFuelId, StartTime, EndTime, ct);
    SumDemandsAtTimes(SummedDemands(AFuelId, SiteID), StartTime, EndTime, ct, TV);
}

void TDemandCalc::DurationCurve(uint32_t AFuelId, TDateTime StartTime, TDateTime EndTime, TTimeValueAr& DC,
                                uint32_t SiteID) const
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    TProjectID* pid = calc ? calc->GetData() : nullptr;
    // A missing project or a length that is not positive falls back to 60 minutes, which also
    // keeps the division below from dividing by zero.
    const int32_t step = pid && pid->CalcPeriodLengthMinutes() > 0 ? pid->CalcPeriodLengthMinutes() : 60;
    const int64_t n = std::llround((EndTime - StartTime) * 1440.0 / step);
    DC.clear();
    // A window shorter than about two steps, or one whose end lies before its start, leaves the
    // curve empty.
    if (n < 2) return;
    DC.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i) {
        DC[size_t(i)].Time = step / 60.0;
        // Each time is counted from StartTime rather than from the sample before, so rounding does
        // not build up along the curve.
        DC[size_t(i)].Value = DemandInBasePU(AFuelId, -1, IncMinute(StartTime, i * step), SiteID, 0);
    }
    // The stable sort keeps samples of equal value in the order of their times.
    std::stable_sort(DC.begin(), DC.end(), [](const TTimeValueRec& a, const TTimeValueRec& b) { return a.Value > b.Value; });
}

// --- monthly results ----------------------------------------------------------------------------------

int32_t TDemandCalc::MonthIndex(int32_t M) const
{
    // Unless the full period was calculated, the month is folded onto 0 to 11: 14 becomes 2 and -1
    // becomes 11. Otherwise M is returned as given and can be negative, which callers must check
    // before using it as an index.
    return GetFullPeriodCalculated() ? M : (M % 12 + 12) % 12;
}

int32_t TDemandCalc::GroupCount(uint32_t AFuelId, const TDemandData& D) const
{
    // Only electricity is split into priority groups. The result is at least 1, so the sum in
    // MDemandOf always includes group 0.
    if (AFuelId != DemandTypeToFuelId(dtElectricity)) return 1;
    const TSitesServices& svc = SitesServices();
    const int32_t market = svc.MarketUidToIndex ? svc.MarketUidToIndex(D.MarketID()) : -1;
    if (market < 0 || !svc.MarketPriorityGroupCount) return 1;
    return std::max(1, svc.MarketPriorityGroupCount(market));
}

double TDemandCalc::MDemandOf(const TDemandData& D, int32_t M, uint32_t AFuelId, int32_t PrioPer) const
{
    if (M < 0) return 0;
    // -1 asks for the sum of all groups, and other negative values give 0. They must not reach the
    // casts below, which would turn them into huge indices.
    if (PrioPer != -1) return PrioPer < 0 ? 0 : D.MDemand().GetItem(uint32_t(M), uint32_t(PrioPer));
    double sum = 0;
    const int32_t g = GroupCount(AFuelId, D);
    for (int32_t k = 0; k < g; ++k) sum += D.MDemand().GetItem(uint32_t(M), uint32_t(k));
    return sum;
}

// Folds the month through MonthIndex and then reads one demand or, for -1, sums the demands of the
// fuel that belong to the site.
double TDemandCalc::GetMDemand(int32_t M, uint32_t AFuelId, int32_t Ndx, int32_t PrioPer, int32_t ASiteNdx) const
{
    const int32_t count = GetDemandCount(AFuelId);
    if (Ndx < -1 || Ndx >= count) return 0;
    const int32_t m = MonthIndex(M);
    if (Ndx >= 0) return SiteOK(Ndx, ASiteNdx, AFuelId) ? MDemandOf(*GetData(AFuelId, Ndx), m, AFuelId, PrioPer) : 0;
    double sum = 0;
    const std::vector<TDemandData*> list = OfFuel(AFuelId);
    for (size_t i = 0; i < list.size(); ++i)
        if (SiteOK(int32_t(i), ASiteNdx, AFuelId)) sum += MDemandOf(*list[i], m, AFuelId, PrioPer);
    return sum;
}

// Writes to month M as given, without the folding that GetMDemand applies, and ignores the site.
// Negative months or groups and unknown demands are passed over silently; -1 does not mean all
// demands here.
void TDemandCalc::SetMDemand(int32_t M, uint32_t AFuelId, int32_t Ndx, int32_t PrioPer, int32_t, double Value)
{
    if (M < 0 || PrioPer < 0) return;
    if (TDemandData* d = GetData(AFuelId, Ndx)) d->MDemand().SetItem(uint32_t(M), uint32_t(PrioPer), Value);
}

// Handles one demand only: an index of -1 finds none and gives 0, since peaks are not summed here.
double TDemandCalc::GetMDemandPeak(int32_t M, uint32_t AFuelId, int32_t Ndx) const
{
    const TDemandData* d = GetData(AFuelId, Ndx);
    const int32_t m = MonthIndex(M);
    return d && m >= 0 ? d->MDemandPeak().GetItem(m) : 0;
}

void TDemandCalc::SetMDemandPeak(int32_t M, uint32_t AFuelId, int32_t Ndx, double Value)
{
    if (M < 0) return;
    if (TDemandData* d = GetData(AFuelId, Ndx)) d->MDemandPeak().SetItem(M, Value);
}

// Adds the twelve months of calculation year Y, counted from the month the calculation starts in.
// With a start index of 3 and Y = 1 these are months 15 to 26. Without a full period they fold to
// 3 to 11 and 0 to 2, so each month still counts once.
double TDemandCalc::GetADemand(int32_t Y, uint32_t AFuelId, int32_t Ndx, int32_t PrioPer, int32_t ASiteNdx)
{
    if (GetDemandCount(AFuelId) == 0) return 0;
    TExtCondCalc* ext = OwnerExtCond();
    const int32_t b = (ext ? ext->MonthNdx(ext->CalcStartTime()) : 0) + 12 * Y;
    double sum = 0;
    for (int32_t m = b; m < b + 12; ++m) sum += GetMDemand(m, AFuelId, Ndx, PrioPer, ASiteNdx);
    return sum;
}

double TDemandCalc::GetADemandPeak(int32_t Y, uint32_t AFuelId, int32_t Ndx)
{
    TExtCondCalc* ext = OwnerExtCond();
    const int32_t b = (ext ? ext->MonthNdx(ext->CalcStartTime()) : 0) + 12 * Y;
    double peak = 0;
    // The search starts at 0, so negative monthly peaks do not show in the result.
    for (int32_t m = b; m < b + 12; ++m) peak = std::max(peak, GetMDemandPeak(m, AFuelId, Ndx));
    return peak;
}

void TDemandCalc::InitializeResultArrays(int32_t NMonth)
{
    for (TDemandData* d : FData) d->InitializeResultArrays(NMonth);
}

void TDemandCalc::InitializeResultTimeSeries(int32_t AYears)
{
    for (TDemandData* d : FData) d->InitializeResultTimeSeries(AYears);
}

// AWNdx is an index over the whole list. Out of range gives null here, while SetACalcDemandData
// throws through GetDemandData and otherwise hands the series over to the demand.
TTimeValue* TDemandCalc::GetACalcDemandData(int32_t AYndx, int32_t AWNdx) const
{
    if (AWNdx < 0 || AWNdx >= DataCountD()) return nullptr;
    return FData[size_t(AWNdx)]->GetACalcDemandData(AYndx);
}

void TDemandCalc::SetACalcDemandData(int32_t AYndx, int32_t AWNdx, std::unique_ptr<TTimeValue> Value)
{
    GetDemandData(AWNdx)->SetACalcDemandData(AYndx, std::move(Value));
}

TTimeValue* TDemandCalc::GetACalcDemandSiteTimeSeries(uint32_t AFuelId, int32_t AYndx, int32_t ASiteNdx) const
{
    const TSitesDataCalc* sites = GetSitesDataCalc();
    const int32_t siteCount = sites ? sites->SiteListCount() : 0;
    if (ASiteNdx < -1 || ASiteNdx > siteCount) return nullptr;
    // The entries come from the last CollateDemands(-2), with site -1 for the total. The pointer
    // belongs to the map and is lost when the next such call clears it. Two keys may give the same
    // series, so changing one would change the other.
    const auto it = FAccDataTS.constFind(TAccDataKey{AFuelId, AYndx, ASiteNdx});
    return it == FAccDataTS.constEnd() ? nullptr : it.value().get();
}

// --- collation ------------------------------------------------------------------------------------------

void TDemandCalc::CollateDemands(int32_t ADemNdx)
{
    // Recomputes the year series of one demand (index from 0) or of all demands (negative). Only
    // -2 goes on to the sums per site. The list must be filled beforehand for a single demand,
    // while a negative index refreshes it on the way.
    TKVMain* alt = Owner();
    TKVSubData* node = alt ? alt->SubDataById(ridDemandCalc) : nullptr;
    if (ADemNdx >= DataCountD()) return;
    // A negative minimum found by the previous collation is that collation's finding,
    // not an input error: it must not block the collation that would clear it.
    for (size_t i = 0; i < FData.size(); ++i)
        if (ADemNdx < 0 || int32_t(i) == ADemNdx) FData[i]->DemandMinValue = 0;
    // One invalid item anywhere in the demand tree stops the whole collation, even if only another
    // demand was asked for. The existing series then stay as they are.
    if (node && AnyDemandNodeError(*node)) return;
    TExtCondCalc* ext = OwnerExtCond();
    if (!ext) return;
    const int32_t e = ExtendDays();
    const int32_t years = ext->YearSlotsInCalculation();
    if (ADemNdx < 0) {
        // The list is refreshed before the series are initialized, so that demands added to the
        // tree since the last refresh get their year slots too.
        UpdateInternalData(0, 0);
        for (TDemandData* d : FData) d->InitializeResultTimeSeries(years);
    } else {
        FData[size_t(ADemNdx)]->InitializeResultTimeSeries(years);
    }
    const TDateTime first = StartOfTheMonth(ext->CalcStartTime());
    // Years are counted from the first day of the starting month, so a calculation beginning in
    // October has years running from October to September.
    auto yearStart = [&](int32_t j) { return IncMonth(first, 12 * j); };
    // A year's window, its twelve monthly means and its smallest value.
    struct TYearWindow {
        std::unique_ptr<TTimeValue> Series;
        double Means[12] = {};
        double Min = 0;
        bool HasMin = false;
    };
    auto measure = [&](TYearWindow& Y, int32_t j) {
        const TDateTime s0 = yearStart(j);
        // The means cover only the twelve months of the year itself, not the extension days around
        // them.
        for (int32_t m = 0; m < 12; ++m) Y.Means[m] = Y.Series->MeanValue(IncMonth(s0, m), IncMonth(s0, m + 1));
        Y.HasMin = Y.Series->Count() > 0;
        if (Y.HasMin) Y.Min = Y.Series->MinValue(0, 0);
    };
    auto windowOf = [&](int32_t j, TDateTime& s, TDateTime& w) {
        // A window starts the extension days before its year and ends that many days after it.
        // With 10 days and a year from 1 January 2024 it runs from 22 December 2023 to 11 January
        // 2025. Neighbouring windows thus overlap by 20 days.
        s = IncDay(yearStart(j), -e);
        w = IncDay(IncMonth(s, 12), 2 * e);
    };
    for (size_t i = 0; i < FData.size(); ++i) {
        TDemandData* d = FData[i];
        d->DemandMinValue = 0;
        if (!(ADemNdx < 0 || int32_t(i) == ADemNdx)) continue;
        std::vector<TYearWindow> made(size_t(std::max(years, 0)));
        // Must come after measure, because it moves the series into the demand and leaves the slot
        // empty.
        auto store = [&](int32_t j) {
            TYearWindow& Y = made[size_t(j)];
            // Months are numbered on across the years: month 3 of year 2 is item 27.
            for (int32_t m = 0; m < 12; ++m) d->MTSMean().SetItem(12 * j + m, Y.Means[m]);
            // DemandMinValue begins at 0, so only negative minima are kept and the lowest over all
            // years remains.
            if (Y.HasMin) d->DemandMinValue = std::min(d->DemandMinValue, Y.Min);
            d->SetACalcDemandData(j, std::move(Y.Series));
        };
        // The years through UpdateInternal: the next year's window is made anew (it clears
        // it), so each year but the last takes the window's points, the last keeps them
        // for its readers.
        auto update = [&](int32_t j) {
            TDateTime s = 0, w = 0;
            windowOf(j, s, w);
            // Both flags must be set before UpdateInternal runs. Year 0 runs with the first on and
            // the second off, later years the other way round, which is why year 0 has to come
            // first.
            d->ForceCalcDemandSpecified = j == 0;
            d->SourcesAsLastWindow = j > 0;
            d->UpdateInternal(s, w);
            TYearWindow& Y = made[size_t(j)];
            if (j + 1 < years) {
                Y.Series = std::make_unique<TTimeValue>();
                Y.Series->TakePoints(d->CalcDemands());
            } else {
                Y.Series = std::make_unique<TTimeValue>(d->CalcDemands());
            }
            measure(Y, j);
            store(j);
        };
        if (years > 0) update(0);
        // Where the windows after the first copy the series the first left unchanged, the
        // middle years are copied side by side (the copy only reads) and stored in year
        // order; the last goes through UpdateInternal, which leaves its window as before.
        TDemandData::TWindowCopy copy;
        int32_t j = 1;
        // Year 0 has to be done before this question, as the copies start from what it left
        // behind. With two years or fewer there is no middle year. If copying is not possible, j
        // stays 1 and all remaining years go through update.
        if (years > 2 && d->WindowCopyAsLast(copy)) {
            // With five years the workers make years 1, 2 and 3. Each worker writes only its own
            // slot of made; storing changes the shared demand and therefore waits for the loop
            // after it.
            ParallelFor(size_t(years - 2), PreparationThreads(), [&](size_t k) {
                const int32_t y = int32_t(k) + 1;
                TDateTime s = 0, w = 0;
                windowOf(y, s, w);
                TYearWindow& Y = made[size_t(y)];
                Y.Series = std::make_unique<TTimeValue>();
                copy.Copy(s, w, *Y.Series);
                measure(Y, y);
            });
            for (; j < years - 1; ++j) store(j);
        }
        for (; j < years; ++j) update(j);
        d->ACalcTSLastUpdatedDt = Now();
    }
    if (ADemNdx != -2) return;
    FAccDataTS.clear();
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TSitesDataCalc* sites = GetSitesDataCalc();
    const int32_t siteCount = sites ? sites->SiteListCount() : 0;
    // Each year's sums read only the demands' year series: with threads the years are
    // summed side by side, and their sums kept in the years' order.
    using TYearSums = std::vector<std::pair<TAccDataKey, std::shared_ptr<TTimeValue>>>;
    // One slot per year, so that each worker writes only to its own and no lock is needed.
    std::vector<TYearSums> sums(size_t(std::max(years, 0)));
    ParallelFor(sums.size(), PreparationThreads(), [&](size_t y) {
        const int32_t j = int32_t(y);
        const TDateTime s = IncDay(yearStart(j), -e);
        const TDateTime w = IncDay(IncMonth(s, 12), 2 * e);
        for (int32_t f = 0; fuels && f < fuels->FuelCount(); ++f) {
            const uint32_t fuel = fuels->NdxToUid(f);
            // The carrier's change times serve every site and the total. A sum over the
            // same demands as one already made is that series again (a single site's
            // is the total): both keys share it.
            TDateTimeAr ct;
            bool ctDone = false;
            std::vector<std::pair<std::vector<const TDemandData*>, std::shared_ptr<TTimeValue>>> made;
            auto totalOf = [&](uint32_t SiteID) {
                std::vector<const TDemandData*> demands = SummedDemands(fuel, SiteID);
                // Compares the pointers in order. If all enabled demands of the fuel lie at one
                // site, the total finds that site's list again and reuses its series.
                for (const auto& [summed, series] : made)
                    if (summed == demands) return series;
                // Fetched only when a sum is really made, and then once per fuel, so fuels without
                // demands cost nothing.
                if (!ctDone) ChangeTimes(fuel, s, w, ct);
                ctDone = true;
                auto ts = std::make_shared<TTimeValue>();
                SumDemandsAtTimes(demands, s, w, ct, *ts);
                made.emplace_back(std::move(demands), ts);
                return ts;
            };
            for (int32_t site = 0; site < siteCount; ++site) {
                // A site without demands of this fuel gets no entry, and
                // GetACalcDemandSiteTimeSeries then returns null for it.
                if (GetDemandSiteCount(site, fuel) == 0) continue;
                sums[y].emplace_back(TAccDataKey{fuel, j, site}, totalOf(sites->SiteNdxToUID(site)));
            }
            if (GetDemandCount(fuel) == 0) continue;
            sums[y].emplace_back(TAccDataKey{fuel, j, -1}, totalOf(0));
        }
    });
    // The map is shared, so it is filled only after all workers have finished.
    for (TYearSums& year : sums)
        for (auto& [key, series] : year) FAccDataTS.insert(key, std::move(series));
}

// --- formulas and symbols -----------------------------------------------------------------------------------

void TDemandCalc::SetupFormulars2(TKXArtExpression& Expr2)
{
    for (TDemandData* d : FData) {
        // The demand named by ExceptID is not made known to the expression, so its formula cannot
        // refer to itself by name or symbol.
        if (d->UniqueID() == Expr2.ExceptID()) continue;
        // Each registration is caught by itself: a bad name still lets the symbol be tried, and
        // one demand's error does not stop the others. The message is kept in the demand even in
        // silent mode.
        auto report = [&](const Exception& E) {
            if (!Expr2.Silent()) ReportEventMessage(E.Message(), etError);
            d->NameOrSymbolError = E.Message();
        };
        try {
            // The name becomes a constant whose value is the demand's unique id.
            Expr2.AddUserConstant(d->GetDataName().trimmed().toUpper(), QString::number(d->UniqueID()));
        } catch (const Exception& E) {
            report(E);
        }
        const QString symbol = d->Symbol().trimmed();
        try {
            // The symbol is captured by value and the demand is looked up at each evaluation. A
            // held pointer could be left dangling when the tree or the list changes after the
            // setup.
            Expr2.AddUserFunction(symbol, 1, [symbol](TFormulaCalc& c) {
                TKXArtExpression* e = TKXArtExpression::Of(c);
                double t = c.ItemN(0);
                // An argument of 0 stands for the time the expression is being evaluated at.
                if (t == 0 && e) t = e->EvalTime();
                const TDemandCalc* calc = GetDemandCalc();
                const TDemandData* dm = calc ? calc->GetDemandBySymbol(symbol) : nullptr;
                // A demand that no longer exists counts as 0 instead of raising an error.
                return NumberItem(dm ? dm->DemandValue(t) : 0.0);
            });
        } catch (const Exception& E) {
            report(E);
        }
    }
}

// Returns the first symbol that no other demand in any KVMain uses. With AUID set, the plain
// prefix is tried first; with 0 a number is always added. If D1 and D2 are taken, prefix D gives
// D3.
QString TDemandCalc::CreateUniqueSymbol(const QString& Prefix, uint32_t AUID)
{
    auto used = [&](const QString& Candidate) {
        // The search switches the current KVMain. The guard puts the earlier one back on every way
        // out, including the early return on a hit.
        TCurrentKVMainGuard restore;
        const TKVMainList& list = KVMainList();
        for (int32_t a = 0; a < list.Count(); ++a) {
            SetCurrentKVMain(list.Items(a));
            TDemandCalc* calc = GetDemandCalc();
            if (!calc) continue;
            // The tree may have changed since the last refresh (a demand just added).
            calc->UpdateInternalData(0, 0);
            for (const TDemandData* d : calc->FData)
                if (d->UniqueID() != AUID && d->Symbol() == Candidate) return true;
        }
        return false;
    };
    if (AUID != 0 && !used(Prefix)) return Prefix;
    for (int32_t n = 1;; ++n) {
        const QString candidate = Prefix + QString::number(n);
        if (!used(candidate)) return candidate;
    }
}

TDemandCalc* GetDemandCalc()
{
    return GetRootDataAs<TDemandCalc>(ridDemandCalc);
}

}  // namespace kx
