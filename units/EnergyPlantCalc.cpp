/*
 * Keeps the list of energy units for a calculation and answers questions about them by index, UID,
 * name, site and time. UpdateInternalData walks the units of the current KVMain, wraps each in a
 * TEnergyPlantRes handle and sorts production and rejection units into lists of their own. The
 * lookups, site tests and selector lists read what that run stored, so it has to come first and be
 * repeated when units are added or removed. Two kinds of index are in use and must not be mixed: a
 * position among all units, and a position among the units of one type.
 */
#include "units/EnergyPlantCalc.h"

#include "document/RootDataCast.h"

#include <algorithm>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "platform/rtl/SysUtils.h"
#include "sites/FuelDataCalc.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalcSupport.h"

namespace kx {

namespace {

// A unit name as DataNameEnergyPlantData and DataNameToUid compare it.
QString EpcNameKey(const QString& Name)
{
    return Name.trimmed().toUpper();
}

}  // namespace

// --- shared helpers of the object's files ----------------------------------------------------------

TProjectID* EpcProjectID()
{
    // Null when there is no project object, so callers test the result before use.
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc ? calc->GetData() : nullptr;
}

int32_t EpcSiteListCount()
{
    const TSitesDataCalc* sites = GetSitesDataCalc();
    return sites ? sites->SiteListCount() : 0;
}

// Without a sites object the answer is UID 0, which the callers compare like any other site UID.
uint32_t EpcSiteNdxToUID(int32_t SiteNdx)
{
    const TSitesDataCalc* sites = GetSitesDataCalc();
    return sites ? sites->SiteNdxToUID(SiteNdx) : 0u;
}

// SiteNdx -1 stands for all sites. With fewer than two sites the index is not looked at: one site
// accepts every unit, none rejects every unit. Only from two sites on is the unit's own site ID
// compared.
bool EpcUnitAtSite(const TEnergyPlant& U, int32_t SiteNdx)
{
    if (SiteNdx == -1) return true;
    const int32_t n = EpcSiteListCount();
    if (n < 2) return n == 1;
    return U.GetSiteID() == EpcSiteNdxToUID(SiteNdx);
}

// --- the handle -------------------------------------------------------------------------------------

bool TEnergyPlantRes::PlantOperational(TDateTime Time) const
{
    if (FInData->NonAvailableTimes().IsTimeInNonAvailPeriod(Time)) return false;
    const TProjectID* p = EpcProjectID();
    // The from and to dates count here only with the invest or budget module selected;
    // PlantOperationalInPeriod applies them without asking for a module.
    if (p && (p->InvestModuleSelected() || p->BudgetModuleSelected())) {
        const TDateTime from = FInData->GetOperationalFrom(), to = FInData->GetOperationalTo();
        // A date of 0 means no limit on that side. The span is half open: the unit runs at exactly
        // from and no longer at exactly to.
        if (from > 0 && Time < from) return false;
        if (to > 0 && Time >= to) return false;
    }
    return true;
}

// Against the two dates a period is judged by its begin alone. With from = 100.5 the period 100 to
// 101 is rejected although the unit starts within it; with to = 100.5 the same period is accepted.
bool TEnergyPlantRes::PlantOperationalInPeriod(TDateTime ATimeBegin, TDateTime ATimeEnd) const
{
    if (FInData->NonAvailableTimes().IsPeriodInNonAvailPeriod(ATimeBegin, ATimeEnd)) return false;
    const TDateTime from = FInData->GetOperationalFrom(), to = FInData->GetOperationalTo();
    if (from > 0 && ATimeBegin < from) return false;
    if (to > 0 && ATimeBegin >= to) return false;
    return true;
}

// Applies the tests of PlantOperationalInPeriod to a row of adjoining steps. Step k runs from
// Bounds[k] to Bounds[k + 1], so Bounds needs one entry more than Out: 24 steps take 25 bounds.
// Nothing checks this here.
void TEnergyPlantRes::PlantOperationalInSteps(std::span<const TDateTime> Bounds, std::span<char> Out) const
{
    // The unit's periods and dates read once for all steps (they are the unit's data,
    // the same for every step).
    const TNonAvailableTimesData& nonAvail = FInData->NonAvailableTimes();
    // Asked once, so that a unit without such periods skips the period search in every step.
    const bool anyNonAvail = nonAvail.NonAvailPeriodsUsed();
    const TDateTime from = FInData->GetOperationalFrom(), to = FInData->GetOperationalTo();
    for (size_t k = 0; k < Out.size(); ++k) {
        const TDateTime begin = Bounds[k];
        Out[k] = !(anyNonAvail && nonAvail.IsPeriodInNonAvailPeriod(begin, Bounds[k + 1])) && !(from > 0 && begin < from) &&
                 !(to > 0 && begin >= to);
    }
}

// --- life -------------------------------------------------------------------------------------------

TEnergyPlantCalc::TEnergyPlantCalc() : TRootBaseData(ridEnergyPlantCalc) {}

TEnergyPlantCalc::~TEnergyPlantCalc()
{
    Clear();
}

TEnergyPlantCalc* GetEnergyPlantCalc()
{
    return CachedRootDataAs<TEnergyPlantCalc>(ridEnergyPlantCalc);
}

// True as soon as one unit of any type has a from or to date set; false for an empty list.
bool TEnergyPlantCalc::GetNeedsFullPeriodCalculation() const
{
    return std::any_of(FEnergyPlantRes.begin(), FEnergyPlantRes.end(), [](const auto& r) {
        return r->InData()->GetOperationalFrom() > 0 || r->InData()->GetOperationalTo() > 0;
    });
}

void TEnergyPlantCalc::Clear()
{
    // FProdUnits and FBlowOffUnits hold plain pointers to units, so they are emptied together with
    // the handles and the counts to keep all of them in step.
    FEnergyPlantRes.clear();
    FProdUnits.clear();
    FBlowOffUnits.clear();
    ClearBlowOffTimeseries();
    FProductionUnitCount = 0;
    FBlowOffCount = 0;
    TRootBaseData::Clear();
}

// Rebuilds handles, type lists, counts and the UID dictionary from scratch. Handles and references
// obtained earlier, for example through GetEnergyPlantRes, are invalid afterwards.
void TEnergyPlantCalc::UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd)
{
    FEnergyPlantRes.clear();
    FProdUnits.clear();
    FBlowOffUnits.clear();
    FProductionUnitCount = 0;
    FBlowOffCount = 0;
    UIDtoNdxDic.clear();
    TKVMain* m = CurrentKVMain();
    // Without a KVMain or without this data level n stays 0, and the object ends up empty rather
    // than failing.
    TKVBaseData* level = m ? m->GetDataLevel0(ridEnergyPlantCalc) : nullptr;
    const int32_t n = level ? m->GetDataCount(level) : 0;
    for (int32_t i = 0; i < n; ++i) {
        auto* u = dynamic_cast<TEnergyPlant*>(m->GetData(level, i));
        // Entries of another class are skipped, so a position in FEnergyPlantRes can be lower than
        // the entry's position in the data level.
        if (!u) continue;
        FEnergyPlantRes.push_back(std::make_unique<TEnergyPlantRes>(u));
        if (u->EnergyPlantType() == eptProdUnit) {
            // The count before its increment is the position the unit gets in FProdUnits, so these
            // lines must stay together. For production, rejection, production the two production
            // units get 0 and 1, not 0 and 2.
            UIDtoNdxDic.insert(u->UniqueID(), FProductionUnitCount);
            u->UpdateEnergyTypeFuelDic(false);
            ++FProductionUnitCount;
            FProdUnits.push_back(u);
            // A CalcBegin of 0 leaves out the solar and wind preparation, as does a unit without a
            // first state, whose type could not be read.
            if (CalcBegin != 0 && u->State0()) {
                const TProductionUnitType t = u->State0()->ProductionUnitType();
                if (t == puTubeSolarCollector) {
                    u->SolarUnit().PrepareForCalc();
                } else if (t == puWindfarm) {
                    TWindFarmData& w = u->WindFarm();
                    // The factor is set in both cases: a wind farm that is not wProdFixed goes
                    // back to 1.0, so no factor from an earlier run stays in effect.
                    w.SetModificationFactor(w.WindFarmCalcType() == wProdFixed
                                                ? u->CalcWindFarmModifier(w.AnnualProduction())
                                                : 1.0);
                }
            }
        } else if (u->EnergyPlantType() == eptRejection) {
            ++FBlowOffCount;
            FBlowOffUnits.push_back(u);
        }
    }
    // Runs after the lists are complete and covers all handles, including units that are neither
    // production nor rejection.
    for (auto& r : FEnergyPlantRes) r->UpdateInternal(CalcBegin, CalcEnd);
}

void TEnergyPlantCalc::InitializeResultArrays(int32_t NMonth)
{
    ClearBlowOffTimeseries();
    for (auto& r : FEnergyPlantRes) r->InData()->InitializeResultArrays(NMonth);
}

void TEnergyPlantCalc::FillMetaInformation()
{
    TRootBaseData::FillMetaInformation();
    TKVMain* own = CurrentKVMain();
    // Taken from the KVMain that is current on entry. The loop below switches the current one, so
    // a later lookup could find another project's data.
    auto* pid = own ? dynamic_cast<TProjectID*>(own->GetDataLevel0(ridProjectIDCalc)) : nullptr;
    if (!pid) return;
    TProjMetaInformationData meta = pid->ProjMetaInfo().Data;
    QStringList kinds;
    // Writes the collected values back on every way out from here on. It refers to meta and kinds,
    // which therefore have to be declared before it. OptimizeModule is only ever raised to true
    // here, while EnergyConversionUnits is replaced as a whole.
    TFinally writeBack([&] {
        meta.EnergyConversionUnits = kinds;
        pid->ProjMetaInfo().Data = meta;
    });
    // Declared after writeBack and so destroyed before it: the current KVMain is restored first,
    // then the meta data is written.
    TCurrentKVMainGuard restore;
    const TKVMainList& list = KVMainList();
    for (int32_t a = 0; a < list.Count(); ++a) {
        SetCurrentKVMain(list.Items(a));
        const TEnergyPlantCalc* calc = GetEnergyPlantCalc();
        if (!calc) continue;
        for (const auto& r : calc->FEnergyPlantRes) {
            const TEnergyPlant* u = r->InData();
            if (u->EnergyPlantType() == eptProdUnit && u->OptiUsed()) meta.OptimizeModule = true;
            // Unlike the optimisation test above, this takes units of any type that have a first
            // state. Each type name is listed once, in the order first met.
            if (const TOperState* st = u->State0()) {
                const QString name = ProductionUnitTypeName(int32_t(st->ProductionUnitType()));
                if (!kinds.contains(name)) kinds << name;
            }
        }
    }
}

// --- lookups ----------------------------------------------------------------------------------------

TEnergyPlant* TEnergyPlantCalc::GetData(int32_t Ndx) const
{
    // Ndx counts all units regardless of type. A bad index throws here and in ProdAt, whereas
    // GetProdUnit returns null.
    if (Ndx < 0 || Ndx >= GetDataCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Ndx));
    return FEnergyPlantRes[size_t(Ndx)]->InData();
}

TEnergyPlant& TEnergyPlantCalc::ProdAt(int32_t Ndx) const
{
    if (Ndx < 0 || Ndx >= int32_t(FProdUnits.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Ndx));
    return *FProdUnits[size_t(Ndx)];
}

TEnergyPlant* TEnergyPlantCalc::GetProdUnit(int32_t Ndx) const
{
    return Ndx >= 0 && Ndx < int32_t(FProdUnits.size()) ? FProdUnits[size_t(Ndx)] : nullptr;
}

// Plant counts within EUType only. The type test stands before k++, so other units do not advance
// the count: for production, rejection, production, Plant 1 of eptProdUnit is the third handle.
TEnergyPlantRes* TEnergyPlantCalc::GetEnergyPlantRes(int32_t Plant, TEnergyPlantType EUType) const
{
    if (Plant < 0) return nullptr;
    int32_t k = 0;
    for (const auto& r : FEnergyPlantRes)
        if (r->InData()->EnergyPlantType() == EUType && k++ == Plant) return r.get();
    return nullptr;
}

TEnergyPlantRes* TEnergyPlantCalc::GetEnergyPlantResSite(int32_t Plant, TEnergyPlantType EUType,
                                                         int32_t ASiteNdx) const
{
    if (Plant < 0) return nullptr;
    int32_t k = 0;
    for (int32_t i = 0; i < GetDataCount(); ++i) {
        TEnergyPlantRes* r = FEnergyPlantRes[size_t(i)].get();
        // The site test gets i, the position among all units, while k counts the units that match
        // both type and site. The increment must stay behind both tests.
        if (r->InData()->EnergyPlantType() == EUType && CheckSiteOKNoType(i, ASiteNdx) && k++ == Plant) return r;
    }
    return nullptr;
}

// Gives the position among production units, since only those are entered in the dictionary, or -1
// for an unknown UID.
int32_t TEnergyPlantCalc::UIDToNdx(uint32_t UID) const
{
    return UIDtoNdxDic.value(UID, -1);
}

TEnergyPlant* TEnergyPlantCalc::UIDToEnergyPlantData(double AUID) const
{
    // Written as a negated comparison so that NaN is rejected too. The range has to be checked
    // before the cast, because converting a double outside the uint32_t range is undefined.
    if (!(AUID >= 0) || AUID > 4294967295.0) return nullptr;
    const int32_t ndx = UIDToNdx(uint32_t(AUID));
    TEnergyPlant* u = GetProdUnit(ndx);
    // Comparing as double rejects fractions that the cast cut off: 7.5 finds unit 7, but 7.0
    // differs from 7.5 and the result is null.
    return u && double(u->UniqueID()) == AUID ? u : nullptr;
}

TEnergyPlantType TEnergyPlantCalc::UIDToEnergyPlantType(double AUID) const
{
    const TEnergyPlant* u = UIDToEnergyPlantData(AUID);
    return u ? u->EnergyPlantType() : eptProdUnit;
}

// Searches units of all types, unlike UIDToEnergyPlantData, so names of rejection units are found
// as well.
QString TEnergyPlantCalc::UIDToDataName(uint32_t UID) const
{
    for (const auto& r : FEnergyPlantRes)
        if (r->InData()->UniqueID() == UID) return r->InData()->GetDataName();
    return QString();
}

// Ignores case and surrounding blanks and covers all unit types. With equal names the first unit
// in the list wins.
TEnergyPlant* TEnergyPlantCalc::DataNameEnergyPlantData(const QString& ADataName) const
{
    const QString key = EpcNameKey(ADataName);
    for (const auto& r : FEnergyPlantRes)
        if (EpcNameKey(r->InData()->GetDataName()) == key) return r->InData();
    return nullptr;
}

// Unknown names give -1.0, which UIDToEnergyPlantData answers with null. A 32-bit UID fits a
// double exactly, so nothing is lost in the conversion.
double TEnergyPlantCalc::DataNameToUid(const QString& ADataName) const
{
    const TEnergyPlant* u = DataNameEnergyPlantData(ADataName);
    return u ? double(u->UniqueID()) : -1.0;
}

// Looks at production units only and reports an unknown name as 0, not as -1 like DataNameToUid.
uint32_t TEnergyPlantCalc::ProductionUnitNameToId(const QString& ADataName) const
{
    const QString key = ADataName.trimmed();
    for (const TEnergyPlant* u : FProdUnits)
        if (u->GetDataName().trimmed().compare(key, Qt::CaseInsensitive) == 0) return u->UniqueID();
    return 0;
}

QString TEnergyPlantCalc::ProductionUnitIDToName(uint32_t AId) const
{
    for (const TEnergyPlant* u : FProdUnits)
        if (u->UniqueID() == AId) return u->GetDataName();
    // An unknown ID yields the text "0", not an empty string; callers testing for emptiness would
    // miss it.
    return QStringLiteral("0");
}

QString TEnergyPlantCalc::EnergyPlantName(int32_t Ndx) const
{
    const TEnergyPlant* u = GetProdUnit(Ndx);
    return u ? u->GetDataName() : QString();
}

QString TEnergyPlantCalc::BlowOffName(int32_t Ndx) const
{
    return Ndx >= 0 && Ndx < int32_t(FBlowOffUnits.size()) ? FBlowOffUnits[size_t(Ndx)]->GetDataName() : QString();
}

int32_t TEnergyPlantCalc::NeededNameLength() const
{
    int32_t n = 0;
    for (const auto& r : FEnergyPlantRes) n = std::max(n, int32_t(r->InData()->GetDataName().size()));
    return n;
}

namespace {
// Keeps the order of Ids but drops repeats and IDs the fuel data does not know: 4, 9, 4 with 9
// unknown becomes just 4. Without a fuel object the result is empty.
std::vector<uint32_t> EpcExistingFuels(const TLongWordAr& Ids)
{
    std::vector<uint32_t> l;
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    for (int32_t i = 0; i < Ids.Count(); ++i) {
        const uint32_t id = Ids.GetItem(i);
        if (fuels && fuels->GetDataUID(id) && std::find(l.begin(), l.end(), id) == l.end()) l.push_back(id);
    }
    return l;
}
}  // namespace

// The lookup goes through the production units, so a rejection unit's UID gives an empty list, as
// does a unit without a first state.
std::vector<uint32_t> TEnergyPlantCalc::InputFuelsFromUID(uint32_t UID) const
{
    const TEnergyPlant* u = UIDToEnergyPlantData(UID);
    return u && u->State0() ? EpcExistingFuels(u->State0()->FuelInputIDs()) : std::vector<uint32_t>();
}

std::vector<uint32_t> TEnergyPlantCalc::OutputFuelsFromUID(uint32_t UID) const
{
    const TEnergyPlant* u = UIDToEnergyPlantData(UID);
    return u && u->State0() ? EpcExistingFuels(u->State0()->FuelOutputIDs()) : std::vector<uint32_t>();
}

// --- lists for selectors --------------------------------------------------------------------------------

void TEnergyPlantCalc::EnergyPlantNames(TObjectStringList& SL, int32_t SiteNo) const
{
    for (const TEnergyPlant* u : FProdUnits)
        if (EpcUnitAtSite(*u, SiteNo)) SL.Add(u->GetDataName(), u->UniqueID());
}

void TEnergyPlantCalc::EnergyPlantNamesWithObject(TObjectStringList& SL) const
{
    // The number stored with the name is the unit's address. It may be cast back only to
    // TEnergyPlant and only while the unit exists.
    for (TEnergyPlant* u : FProdUnits) SL.Add(u->GetDataName(), reinterpret_cast<quintptr>(u));
}

void TEnergyPlantCalc::EnergyPlantNamesWithElecMarketNdx(TObjectStringList& SL, int32_t SiteNo) const
{
    const IMarketsCalc* markets = GetMarketsCalc();
    for (const TEnergyPlant* u : FProdUnits) {
        if (!EpcUnitAtSite(*u, SiteNo)) continue;
        // The entry carries the market's address, not the unit's. Units without a market object
        // are still listed, with a null pointer.
        TPriorityPeriods* m = markets ? markets->UidToData(u->ElectricityMarketID()) : nullptr;
        SL.Add(u->GetDataName(), reinterpret_cast<quintptr>(m));
    }
}

// The number stored with each name is the site ID, not the unit's UID as in EnergyPlantNames.
void TEnergyPlantCalc::EnergyPlantNameSiteIDs(bool ProdOnly, TObjectStringList& SL) const
{
    for (const auto& r : FEnergyPlantRes) {
        const TEnergyPlant* u = r->InData();
        if (!ProdOnly || u->EnergyPlantType() == eptProdUnit) SL.Add(u->GetDataName(), u->GetSiteID());
    }
}

void TEnergyPlantCalc::EnergyPlantHeatBlowoffSiteIDs(TObjectStringList& SL) const
{
    for (const TEnergyPlant* u : FBlowOffUnits) SL.Add(u->GetDataName(), u->GetSiteID());
}

// --- site tests -------------------------------------------------------------------------------------------

bool TEnergyPlantCalc::CheckSiteOK(int32_t I, int32_t SiteNdx, TEnergyPlantType EUType) const
{
    if (SiteNdx == -1) return true;
    const int32_t n = EpcSiteListCount();
    if (n < 2) return n == 1;
    const TEnergyPlantRes* r = GetEnergyPlantRes(I, EUType);
    return r && r->InData()->GetSiteID() == EpcSiteNdxToUID(SiteNdx);
}

bool TEnergyPlantCalc::CheckSiteOKNoType(int32_t I, int32_t SiteNdx) const
{
    if (SiteNdx == -1) return true;
    const int32_t n = EpcSiteListCount();
    if (n < 2) return n == 1;
    return I >= 0 && I < GetDataCount() && GetData(I)->GetSiteID() == EpcSiteNdxToUID(SiteNdx);
}

int32_t TEnergyPlantCalc::GetProductionUnitSiteCount(int32_t SiteNdx) const
{
    // For all sites, or when just one exists, each production unit counts without comparing site
    // IDs.
    const bool all = SiteNdx == -1 || EpcSiteListCount() == 1;
    const uint32_t site = all ? 0u : EpcSiteNdxToUID(SiteNdx);
    return int32_t(std::count_if(FProdUnits.begin(), FProdUnits.end(),
                                 [&](const TEnergyPlant* u) { return all || u->GetSiteID() == site; }));
}

// --- operational tests ----------------------------------------------------------------------------------------

namespace {
// Turns the null result of GetEnergyPlantRes into an EListError, so the callers below can use the
// handle directly. The reference lasts until the handles are cleared or rebuilt.
const TEnergyPlantRes& EpcHandle(const TEnergyPlantCalc& C, int32_t Ndx, TEnergyPlantType T)
{
    const TEnergyPlantRes* r = C.GetEnergyPlantRes(Ndx, T);
    if (!r) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Ndx));
    return *r;
}
}  // namespace

bool TEnergyPlantCalc::PlantOperational(int32_t Ndx, TEnergyPlantType PlantType, TDateTime Time) const
{
    return EpcHandle(*this, Ndx, PlantType).PlantOperational(Time);
}

bool TEnergyPlantCalc::PlantOperationalInPeriod(int32_t Ndx, TEnergyPlantType PlantType, TDateTime AStartTime,
                                                TDateTime AEndTime) const
{
    return EpcHandle(*this, Ndx, PlantType).PlantOperationalInPeriod(AStartTime, AEndTime);
}

float TEnergyPlantCalc::StartUpTime(int32_t Ndx, TEnergyPlantType PlantType) const
{
    // The stored period is divided by 60 as a float, so 90 gives 1.5 rather than 1.
    return float(EpcHandle(*this, Ndx, PlantType).InData()->StartUpPeriod()) / 60.0f;
}

float TEnergyPlantCalc::ShutDownTime(int32_t Ndx, TEnergyPlantType PlantType) const
{
    return float(EpcHandle(*this, Ndx, PlantType).InData()->ShutDownPeriod()) / 60.0f;
}

// CT is handed to each unit in turn and is neither emptied nor sorted here, so entries the caller
// already put in are passed along.
void TEnergyPlantCalc::ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const
{
    for (const auto& r : FEnergyPlantRes) r->InData()->ChangeTimes(StartTime, EndTime, CT);
}

}  // namespace kx
