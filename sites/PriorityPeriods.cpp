/*
 * Holds one energy market: its tariff or price settings, capacity limits, CO2 factors and the
 * stores for calculated results. UpdateInternal turns the table of tariff periods into a time
 * series of element indexes, and the result tables are split by month and by element. The yearly
 * CO2 series need InitializeResultTimeSeries to make room before a year can be set. Formulas are
 * kept as text, which GetStatus tests and MaxCapacityValue evaluates over the calculation period.
 * Project, time series and site data are looked up anew on each call, with a fallback where they
 * are absent.
 */
#include "sites/PriorityPeriods.h"

#include <QtCore/QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/SysUtils.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/KXPropertyAttributes.h"
#include "sites/MarketServices.h"
#include "sites/SitesDataCalc.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TPriorityPeriods, TEnergyTypeUnitData)

namespace {
QString MarketText(const char* S)
{
    // Messages are looked up in this one translation context, so renaming it would lose their
    // existing translations.
    return QCoreApplication::translate("PriorityPeriods", S);
}

TProjectID* MarketProjectID()
{
    // The result may be nullptr. Callers here then fall back to a step of 60 minutes, an interest
    // rate of 0, no MILP solver and no market module.
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc ? calc->GetData() : nullptr;
}

void SetUpMarketExpression(TKXArtExpression& Expr)
{
    // Lets the registered service add the time series variables to the expression. This has to
    // come before Compile or Test, since a formula may name such a series. Without the service
    // nothing is added.
    if (SitesServices().CreateVariableListExternCond) SitesServices().CreateVariableListExternCond(Expr);
}

// The time of day of a period boundary; an end of 00:00 is the end of the day.
double MarketEndOfDay(TDateTime T)
{
    // 18:00 gives 0.75 and 00:00 gives 1.0, so a row from 22:00 to 00:00 spans 0.917 to 1.0 and
    // does not appear to end before it starts.
    const double f = T - std::floor(T);
    return f == 0 ? 1.0 : f;
}
double MarketTimeOfDay(TDateTime T)
{
    // Here 00:00 stays 0, because a start at midnight is the beginning of the day. Use this for
    // starts and MarketEndOfDay for ends.
    return T - std::floor(T);
}
}  // namespace

void TPriorityPeriods::DeclareProperties(TPropertyDecl<TPriorityPeriods>& p)
{
    using T = TPriorityPeriods;
    p.Prop("Name", &T::FName, &T::SetName);
    p.Prop("MarketType", &T::FMarketType, &T::SetMarketType);
    p.Prop("MainMarketType", &T::FMainMarketType, &T::SetMainMarketType);
    p.Prop("SpotAutoType", &T::FSpotAutoType, &T::SetSpotAutoType);
    p.Prop("PeriodNames", &T::FPeriodNames);
    p.Prop("Periods", &T::FPeriods);
    p.Prop("ExternID", &T::FExternID, &T::SetExternID);
    p.Prop("RegulationID", &T::FRegulationID, &T::SetRegulationID);
    // Read through the getter, so the value handed out is the site after the fallback in
    // GetSiteID, not the raw field.
    p.Prop("SiteID", &T::GetSiteID, &T::SetSiteID);
    // Also a computed read: the switch reads as false while neither list of markets holds an id
    // other than 0.
    p.Prop("OperationDependencies", &T::GetOperationDependencies, &T::SetOperationDependencies);
    p.Prop("ImportDependsOnMarkets", &T::FImportDependsOnMarkets);
    p.Prop("ExportDependsOnMarkets", &T::FExportDependsOnMarkets);
    p.Prop("PreventSimultaneousOperation", &T::FPreventSimultaneousOperation, &T::SetPreventSimultaneousOperation);
    p.Prop("MElecPurchase", &T::FMElecPurchase);
    p.Prop("MElecPurchasePeak", &T::FMElecPurchasePeak);
    p.Prop("MElecSale", &T::FMElecSale);
    p.Prop("MElecSalePeak", &T::FMElecSalePeak);
    p.Prop("MElDelivXPOPTimeS", &T::FMElDelivXPOPTimeS);
    p.Prop("MElReceiXPOPTimeS", &T::FMElReceiXPOPTimeS);
    p.Prop("FullPeriodCalculated", &T::FullPeriodCalculated);
    p.Prop("muCO2Str", &T::FmuCO2Str, &T::SetmuCO2Str);
    p.Prop("euCO2perEnergyStr", &T::FeuCO2perEnergyStr, &T::SeteuCO2perEnergyStr).Marker(EnergyUnitAttr);
    p.Prop("CO2ImportFactorEx", &T::FCO2ImportFactorEx, &T::SetCO2ImportFactorEx);
    p.Prop("CO2ExportFactorEx", &T::FCO2ExportFactorEx, &T::SetCO2ExportFactorEx);
    p.Prop("GateClosure", &T::FGateClosure, &T::SetGateClosure);
    p.Prop("IsMarketRestrictionsPresent", &T::FIsMarketRestrictionsPresent, &T::SetIsMarketRestrictionsPresent);
    p.Prop("MarketOrganization", &T::FMarketOrganization, &T::SetMarketOrganization);
    p.Prop("MaxExportCapacityEX", &T::FMaxExportCapacityEX, &T::SetMaxExportCapacityEX);
    p.Prop("MaxImportCapacityEX", &T::FMaxImportCapacityEX, &T::SetMaxImportCapacityEX);
    p.Prop("MElecDownWardRegulation", &T::FMElecDownWardRegulation);
    p.Prop("MElSoldXSpotTimeS", &T::FMElSoldXSpotTimeS);
    p.Prop("MElecPurchaseLong", &T::FMElecPurchaseLong);
    p.Prop("MElecPurchaseShort", &T::FMElecPurchaseShort);
    p.Prop("MElecSaleTraded", &T::FMElecSaleTraded);
    p.Prop("MElecPurchaseTraded", &T::FMElecPurchaseTraded);
    p.Prop("MElecSaleLong", &T::FMElecSaleLong);
    p.Prop("MElecSaleShort", &T::FMElecSaleShort);
    p.Prop("MElPurchasedXSpotTimeS", &T::FMElPurchasedXSpotTimeS);
    p.Prop("MinIntervalsInBlock", &T::FMinIntervalsInBlock, &T::SetMinIntervalsInBlock);
    p.Prop("MElecUpwardRegulation", &T::FMElecUpwardRegulation);
    p.Prop("MCO2Imported", &T::FMCO2Imported);
    p.Prop("MCO2Exported", &T::FMCO2Exported);
    // The monthly peaks (MImportPeak, MExportPeak) are arrays of records, which the
    // object stream has no form for: they are recalculated with every calculation.
    p.Prop("MEEGElecStorage", &T::FMEEGElecStorage);
    p.Prop("puMaxExportCapacityAsStr", &T::FpuMaxExportCapacityAsStr, &T::SetpuMaxExportCapacityAsStr)
        .Marker(PowerUnitAttr);
    p.Prop("puMaxImportCapacityAsStr", &T::FpuMaxImportCapacityAsStr, &T::SetpuMaxImportCapacityAsStr)
        .Marker(PowerUnitAttr);
    p.Prop("SpotMarketType", &T::FSpotMarketType, &T::SetSpotMarketType);
    p.Prop("TimeIntervalOfMarket", &T::TimeIntervalOfMarket).Stored(false);
    // The interval in minutes is the form that is kept with the project, and the one GetStatus
    // checks. TimeIntervalOfMarket is declared as not stored.
    p.Prop("TimeIntervalOfMarketMinutes", &T::FTimeIntervalOfMarketMinutes, &T::SetTimeIntervalOfMarketMinutes);
    p.Prop("AdvancedSpot", &T::AdvancedSpot).Stored(false);
    p.Prop("AdvSpotPeakPercentage", &T::AdvSpotPeakPercentage).Stored(false);
    p.Prop("AdvSpotIntervalsRough", &T::AdvSpotIntervalsRough).Stored(false);
    p.Prop("AdvSpotIntervalsDetailed", &T::AdvSpotIntervalsDetailed).Stored(false);
    p.Prop("ElSpotPrognosisID", &T::FElSpotPrognosisID, &T::SetElSpotPrognosisID).Stored(false);
    p.Prop("FilteredValues", &T::FilteredValues).Stored(false);
    p.Prop("SplitIntoYears", &T::SplitIntoYears).Stored(false);
    p.Prop("ExternDependent", &T::ExternDependent).Stored(false);
    p.Prop("LibImportVersion", &T::LibImportVersion).Stored(false);
    p.Prop("TimeSeriesSymbol", &T::TimeSeriesSymbol).Stored(false);
    p.Prop("PeriodLevels", &T::FPeriodLevels).Stored(false);
    p.Prop("ShowCO2Factor", &T::FShowCO2Factor, &T::SetShowCO2Factor);
    p.Prop("OptiUsed", &T::OptiUsed);
    p.Prop("OptiLifeTime", &T::OptiLifeTime);
    p.Prop("OptiUpperValue", &T::OptiUpperValue);
    p.Prop("OptiSpecInvestmentPerUnit", &T::OptiSpecInvestmentPerUnit);
    p.Prop("OptiCapacityDir", &T::OptiCapacityDir);
    p.Prop("OptiResultDelta", &T::OptiResultDelta);
}

// The mass unit is taken as translated text, in the language in force when the market is made.
// Initialize may later replace the energy unit and both power units with those of the carrier.
TPriorityPeriods::TPriorityPeriods()
    : FmuCO2Str(MarketText("Grams")),
      FeuCO2perEnergyStr(QStringLiteral("kWh")),
      FCO2ImportFactorEx(QStringLiteral("0\t0")),
      FCO2ExportFactorEx(QStringLiteral("0\t0")),
      FMaxExportCapacityEX(QStringLiteral("0")),
      FMaxImportCapacityEX(QStringLiteral("0"))
{
    // Settings may be absent, in which case both power units keep the defaults of their members.
    if (const TSettings* s = Settings()) {
        FpuMaxExportCapacityAsStr = s->puElectricityStr;
        FpuMaxImportCapacityAsStr = s->puElectricityStr;
    }
    SetChanged(true);
}

TPriorityPeriods::~TPriorityPeriods() = default;

// --- setters -------------------------------------------------------------------------------------


void TPriorityPeriods::SetName(const QString& Value)
{
    // Writing the name it already has returns early, so an edit without effect does not mark the
    // market as changed.
    if (FName == Value) return;
    FName = Value;
    SetChanged(true);
}
void TPriorityPeriods::SetMarketType(TMarketType Value)
{
    // Like most one-line setters here this goes through StoreCalc, which also takes care of
    // marking the market. Code that must not mark it, such as AssignTo, writes the field directly.
    StoreCalc(FMarketType, Value);
}
void TPriorityPeriods::SetSpotAutoType(TSpotDetail Value)
{
    StoreCalc(FSpotAutoType, Value);
}
void TPriorityPeriods::SetPeriodNames(const QStringList& Value)
{
    if (FPeriodNames == Value) return;
    FPeriodNames = Value;
    SetChanged(true);
}
void TPriorityPeriods::SetPeriods(const TPrioTypeColl& Value)
{
    // Guards against assigning the table to itself. Tables are not compared by content, so an
    // equal but separate table still marks the calculation as changed.
    if (&Value == &FPeriods) return;
    FPeriods.Assign(Value);
    SetCalcChanged(true);
}
void TPriorityPeriods::SetExternID(uint32_t Value)
{
    StoreCalc(FExternID, Value);
}
void TPriorityPeriods::SetRegulationID(uint32_t Value)
{
    StoreCalc(FRegulationID, Value);
}
void TPriorityPeriods::SetOperationDependencies(bool Value)
{
    StoreCalc(FOperationDependencies, Value);
}
void TPriorityPeriods::SetPreventSimultaneousOperation(bool Value)
{
    StoreCalc(FPreventSimultaneousOperation, Value);
}
void TPriorityPeriods::SetmuCO2Str(const QString& Value)
{
    StoreCalc(FmuCO2Str, Value);
}
void TPriorityPeriods::SeteuCO2perEnergyStr(const QString& Value)
{
    StoreCalc(FeuCO2perEnergyStr, Value);
}
void TPriorityPeriods::SetCO2ImportFactorEx(const QString& Value)
{
    StoreCalc(FCO2ImportFactorEx, Value);
}
void TPriorityPeriods::SetCO2ExportFactorEx(const QString& Value)
{
    StoreCalc(FCO2ExportFactorEx, Value);
}
void TPriorityPeriods::SetGateClosure(TDateTime Value)
{
    StoreCalc(FGateClosure, Value);
}
void TPriorityPeriods::SetIsMarketRestrictionsPresent(bool Value)
{
    StoreCalc(FIsMarketRestrictionsPresent, Value);
}
void TPriorityPeriods::SetMarketOrganization(TMarketOrganization Value)
{
    StoreCalc(FMarketOrganization, Value);
}
void TPriorityPeriods::SetMaxExportCapacityEX(const QString& Value)
{
    StoreCalc(FMaxExportCapacityEX, Value);
}
void TPriorityPeriods::SetMaxImportCapacityEX(const QString& Value)
{
    StoreCalc(FMaxImportCapacityEX, Value);
}
void TPriorityPeriods::SetMinIntervalsInBlock(int32_t Value)
{
    StoreCalc(FMinIntervalsInBlock, Value);
}
void TPriorityPeriods::SetpuMaxExportCapacityAsStr(const QString& Value)
{
    StoreCalc(FpuMaxExportCapacityAsStr, Value);
}
void TPriorityPeriods::SetpuMaxImportCapacityAsStr(const QString& Value)
{
    StoreCalc(FpuMaxImportCapacityAsStr, Value);
}
void TPriorityPeriods::SetSpotMarketType(TSpotMarketType Value)
{
    StoreCalc(FSpotMarketType, Value);
}
void TPriorityPeriods::SetTimeIntervalOfMarketMinutes(int32_t Value)
{
    StoreCalc(FTimeIntervalOfMarketMinutes, Value);
}
void TPriorityPeriods::SetElSpotPrognosisID(uint32_t Value)
{
    StoreCalc(FElSpotPrognosisID, Value);
}
void TPriorityPeriods::SetShowCO2Factor(bool Value)
{
    StoreCalc(FShowCO2Factor, Value);
}

uint32_t TPriorityPeriods::GetSiteID() const
{
    const TSitesDataCalc* sites = GetSitesDataCalc();
    // The stored id is returned as it stands when it is 0, when there is no sites object to ask,
    // or when the site is known.
    if (FSiteID == 0 || !sites || sites->UIDToSiteNdx(FSiteID) >= 0) return FSiteID;
    // The stored site does not exist in this alternative, so the first site below the sites node
    // stands in. With sites 3 and 5 present, a stored 7 reads as 3. The field itself keeps 7.
    TKVMain* alt = CurrentKVMain();
    const TKVSubData* node = alt ? alt->SubDataById(ridSitesDataCalc) : nullptr;
    if (node && node->SubData().Count() > 0)
        if (const TKVBaseData* first = node->SubData().Items(0).BaseData()) return first->UniqueID();
    // No site to fall back on: the unknown id is returned unchanged.
    return FSiteID;
}

void TPriorityPeriods::SetSiteID(uint32_t Value)
{
    // Compares with the raw field, not with GetSiteID. Writing the id that the getter falls back
    // to therefore still replaces a stored id that no longer exists.
    if (FSiteID == Value) return;
    FSiteID = Value;
    SetCalcChanged(true);
    // A market of a carrier restricted to its sites is drawn on its site.
    const TFuels* fuel = GetFuelData();
    // Only the first graph component is moved. For a carrier without the restriction, the drawing
    // stays where it is.
    TKVGraphComponentCollection& comps = GetPrimaryGraphComponents();
    if (fuel && fuel->RestrictedTransmission() && comps.Count() > 0) comps.Items(0).SiteID = Value;
}

bool TPriorityPeriods::GetOperationDependencies() const
{
    // An id of 0 is an empty slot: a list of 0, 0 counts as no markets, a list of 0, 12 as one.
    const auto anyId = [](const TLongWordAr& A) {
        for (int32_t i = 0; i < A.Count(); ++i)
            if (A.GetItem(i) != 0) return true;
        return false;
    };
    // The switch alone is not enough. FOperationDependencies keeps its value, so the dependency
    // comes into force as soon as an id is entered in either list.
    return FOperationDependencies && (anyId(FImportDependsOnMarkets) || anyId(FExportDependsOnMarkets));
}

// --- tariff elements -----------------------------------------------------------------------------

QString TPriorityPeriods::GetPeriodName(int32_t Ndx) const
{
    // An index outside the list gives an empty name instead of an error.
    return Ndx >= 0 && Ndx < PeriodNamesCount() ? FPeriodNames[Ndx] : QString();
}

// Grows the list up to Ndx, filling the gap with empty names. Writing element 3 of a list with one
// name adds empty names at 1 and 2, which GetStatus refuses for a fixed tariff until they are
// filled in.
void TPriorityPeriods::SetPeriodName(int32_t Ndx, const QString& Value)
{
    if (Ndx < 0) throw ERangeError(QStringLiteral("Tariff element %1 out of range").arg(Ndx));
    while (PeriodNamesCount() <= Ndx) FPeriodNames.append(QString());
    if (FPeriodNames[Ndx] == Value) return;
    FPeriodNames[Ndx] = Value;
    SetCalcChanged(true);
}

double TPriorityPeriods::GetPeriodLevel(int32_t Ndx) const
{
    // -1 stands for no level, for a negative index as well as for one past the end.
    return Ndx >= 0 && Ndx < FPeriodLevels.Count() ? FPeriodLevels.GetItem(Ndx) : -1;
}

void TPriorityPeriods::SetPeriodlevel(int32_t Ndx, double Value)
{
    // Unlike SetPeriodName this does not grow the list: the level must exist already, otherwise
    // the call throws.
    if (Ndx < 0 || Ndx >= FPeriodLevels.Count())
        throw ERangeError(QStringLiteral("Tariff element level %1 out of range").arg(Ndx));
    if (FPeriodLevels.GetItem(Ndx) == Value) return;
    FPeriodLevels.SetItem(Ndx, Value);
    SetCalcChanged(true);
}

// Rebuilds the series of element indexes between StartTime and EndTime from the names and the
// period table. It has to run again after either of them or the time range changes, since the
// setters do not refresh the series.
void TPriorityPeriods::UpdateInternal(TDateTime StartTime, TDateTime EndTime)
{
    FPriorityGroupNdxTV.Clear();
    const int32_t n = PeriodNamesCount();
    // With no element or just one there is nothing to choose between, so a single 0 at the start
    // is enough.
    if (StartTime > 0 && n < 2) {
        FPriorityGroupNdxTV.InsertTimeValue(StartTime, 0);
        return;
    }
    // Without elements every time is in the one group 0.
    const int32_t last = std::max(n, 1) - 1;
    // The whole range first gets the last element, and the rows are then laid over it. Any time
    // that no row covers thus belongs to the last element, which is also what the warning from
    // TariffGap tells the user.
    FPriorityGroupNdxTV.InsertTimeValue(StartTime, last);
    FPriorityGroupNdxTV.InsertTimeValue(EndTime, last);
    TExtCondCalc* ext = GetExtCondCalc();
    // From the highest element down, so that a lower index overwrites a higher one
    // where periods overlap.
    for (int32_t k = n - 2; k >= 0; --k)
        for (int32_t p = 0; p < FPeriods.Count(); ++p) {
            const TPrioType& period = FPeriods.Items(p);
            // Rows of the last element are never laid down, as the loop stops at n - 2. With Peak,
            // High, Low and the rows High 06:00 to 22:00 and Peak 08:00 to 12:00, a day reads 2
            // from midnight, 1 from 06:00, 0 from 08:00, 1 from 12:00 and 2 from 22:00.
            if (period.Priority(FPeriodNames) != k) continue;
            const double from = MarketTimeOfDay(period.TimeStart());
            const double to = MarketEndOfDay(period.TimeEnd());
            // Steps over whole days from the midnight at or before StartTime, so a range that
            // begins during a day still gets the rest of that day's rows.
            for (double day = std::floor(StartTime); day < EndTime; day += 1) {
                // Without time series data no day counts as a holiday.
                if (!period.DateIncluded(day, ext && ext->DateIsHolyday(day))) continue;
                // Cuts the row to the range. If the range starts at noon on day 10, a row from
                // 08:00 to 18:00 becomes 10.5 to 10.75. A row that lies wholly outside ends up
                // with s >= e and is dropped.
                const double s = std::max(StartTime, day + from);
                const double e = std::min(EndTime, day + to);
                if (s < e) FPriorityGroupNdxTV.InsertPeriodValue(s, e, k);
            }
        }
    FPriorityGroupNdxTV.RemoveDublicatedValues(true);
}

// Tells whether a given time falls between two calculation steps, so that a tariff change there
// would not meet a step boundary. An empty list gives false.
bool TPriorityPeriods::PriorityWarning(const TDateTimeAr& APeriodDTAr) const
{
    const TProjectID* pid = MarketProjectID();
    const int32_t step = pid && pid->CalcPeriodLengthMinutes() > 0 ? pid->CalcPeriodLengthMinutes() : 60;
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime start = ext ? ext->CalcStartTime() : 0;
    // One day of steps is enough because only times of day are compared.
    const int32_t steps = int32_t(std::lround(1440.0 / step));
    for (TDateTime t : APeriodDTAr) {
        const double tod = MarketTimeOfDay(t);
        bool onStep = false;
        // The grid starts at the calculation start, not at midnight. With a start at 00:00 and
        // steps of 60 minutes, 06:30 gives a warning; with 30 minutes it does not. The tolerance
        // of 1e-4 days, about 9 seconds, absorbs the rounding of date values.
        for (int32_t i = 0; i <= steps && !onStep; ++i)
            onStep = std::fabs(tod - MarketTimeOfDay(start + i * double(step) / 1440)) < 1e-4;
        if (!onStep) return true;
    }
    return false;
}

// --- carrier, names, units -----------------------------------------------------------------------

QString TPriorityPeriods::getEnergyTypeName() const
{
    // A market without a carrier counts as an electricity market and takes the name of the
    // built-in carrier, or an empty name when that cannot be found.
    if (FuelId() != 0) return GetEnergyTypeName();
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* elec = fuels ? fuels->GetDataUID(DemandTypeFuelID(dtElectricity)) : nullptr;
    return elec ? elec->GetDataName() : QString();
}

QString TPriorityPeriods::getExportName() const
{
    const TProjectID* pid = MarketProjectID();
    // With the MILP solver a market named Spot gives _Elec_Export_Spot, so that markets can be
    // told apart. Otherwise the name is the same for all markets.
    return QStringLiteral("_Elec_Export") + (pid && pid->UseMilpSolver() ? QLatin1Char('_') + GetDataName() : QString());
}

QString TPriorityPeriods::getImportName() const
{
    const TProjectID* pid = MarketProjectID();
    return QStringLiteral("_Elec_Import") + (pid && pid->UseMilpSolver() ? QLatin1Char('_') + GetDataName() : QString());
}

uint32_t TPriorityPeriods::GetPrognosisID(int32_t AWeatherNdx) const
{
    // AWeatherNdx is a position in the list of series, not an id. A position outside the list, or
    // no list at all, gives 0.
    TExtCondCalc* ext = GetExtCondCalc();
    const TExtCondWeather* w = ext && AWeatherNdx >= 0 && AWeatherNdx < ext->GetWeatherCount()
                                   ? ext->GetWeather(AWeatherNdx)
                                   : nullptr;
    return w ? w->PrognosisID() : 0;
}

bool TPriorityPeriods::IsPrivateWireMarket() const
{
    // The callbacks may be empty. A demand on the market settles the question at once, and the
    // units are asked only when there is none.
    const TMarketServices& ms = MarketServices();
    if (ms.ElectricityDemandOnMarket && ms.ElectricityDemandOnMarket(UniqueID())) return true;
    if (!ms.UnitsOnElectricityMarket) return false;
    // Two different units, one producing and one consuming electricity on the market.
    const std::vector<TMarketUnitUse> units = ms.UnitsOnElectricityMarket(UniqueID());
    // Since j starts after i, a unit is never paired with itself: a single unit that both produces
    // and consumes does not make a private wire market, while two such units do.
    for (size_t i = 0; i < units.size(); ++i)
        for (size_t j = i + 1; j < units.size(); ++j)
            if ((units[i].ProducesElectricity && units[j].ConsumesElectricity) ||
                (units[i].ConsumesElectricity && units[j].ProducesElectricity))
                return true;
    return false;
}

// --- CO2 factors ---------------------------------------------------------------------------------

void TPriorityPeriods::InitializeResultTimeSeries(int32_t NMonth)
{
    // Counts started years: 12 months give 1 and 13 give 2. 0 months also give 1, because -1 / 12
    // is cut to 0.
    const size_t years = size_t(std::max(0, (NMonth - 1) / 12 + 1));
    FCO2ImportFill = TCO2Fill{};
    FCO2ExportFill = TCO2Fill{};
    // Emptying before the resize matters, as a resize alone would keep the series of the previous
    // calculation. Afterwards each year is a null pointer, and pointers handed out earlier by the
    // getters are no longer valid.
    FACO2ImportTV.clear();
    FACO2ExportTV.clear();
    FACO2ImportTV.resize(years);
    FACO2ExportTV.resize(years);
}

TTimeValue* TPriorityPeriods::GetACO2ImportTV(int32_t AYndx) const
{
    // The market keeps ownership of the series. The result is nullptr outside the years and also
    // for a year that has not been set yet.
    return AYndx >= 0 && AYndx < CO2YearCount() ? FACO2ImportTV[size_t(AYndx)].get() : nullptr;
}

TTimeValue* TPriorityPeriods::GetACO2ExportTV(int32_t AYndx) const
{
    return AYndx >= 0 && AYndx < int32_t(FACO2ExportTV.size()) ? FACO2ExportTV[size_t(AYndx)].get() : nullptr;
}

void TPriorityPeriods::SetACO2ImportTV(int32_t AYndx, std::unique_ptr<TTimeValue> Value)
{
    // Takes over the series and destroys the one it replaces. The list does not grow here, so
    // InitializeResultTimeSeries must have made room for the year.
    if (AYndx < 0 || AYndx >= CO2YearCount()) throw ERangeError(QStringLiteral("CO2 year %1 out of range").arg(AYndx));
    // The fill state belongs to the series being replaced, so it starts afresh with the new one.
    FCO2ImportFill = TCO2Fill{};
    FACO2ImportTV[size_t(AYndx)] = std::move(Value);
}

void TPriorityPeriods::SetACO2ExportTV(int32_t AYndx, std::unique_ptr<TTimeValue> Value)
{
    // Checked against the export list's own size, as in GetACO2ExportTV.
    if (AYndx < 0 || AYndx >= int32_t(FACO2ExportTV.size()))
        throw ERangeError(QStringLiteral("CO2 year %1 out of range").arg(AYndx));
    FCO2ExportFill = TCO2Fill{};
    FACO2ExportTV[size_t(AYndx)] = std::move(Value);
}

double TPriorityPeriods::CO2ValueAt(const std::vector<std::unique_ptr<TTimeValue>>& Years, TDateTime DT)
{
    // A time below 1 is not taken as a real date and gets the neutral factor 1. This test comes
    // first, so it holds even when no series exist.
    if (DT < 1) return 1;
    TExtCondCalc* ext = GetExtCondCalc();
    // Without time series data all times are read from the first year.
    const int32_t y = ext ? ext->YearNdx(DT) : 0;
    // A year without a series (before the calculation prepared it) has no factor.
    return y >= 0 && y < int32_t(Years.size()) && Years[size_t(y)] ? Years[size_t(y)]->Value(DT) : 0;
}

double TPriorityPeriods::GetCO2ImportValue(TDateTime DT) const
{
    return CO2ValueAt(FACO2ImportTV, DT);
}

double TPriorityPeriods::GetCO2ExportValue(TDateTime DT) const
{
    return CO2ValueAt(FACO2ExportTV, DT);
}

// Gives the same values as CO2ValueAt for a whole run of times, with fewer year lookups. Times
// must hold at least as many entries as Out, because the loop runs over the size of Out.
void TPriorityPeriods::CO2ValuesAt(bool Import, std::span<const TDateTime> Times, std::span<double> Out) const
{
    const std::vector<std::unique_ptr<TTimeValue>>& years = Import ? FACO2ImportTV : FACO2ExportTV;
    TExtCondCalc* ext = GetExtCondCalc();
    TTimeValue::TValueWalk walk;
    // The year index per time, as CO2ValueAt asks it: again only outside the span of times
    // of its last answer.
    TDateTime from = 0, to = 0;
    int32_t y = 0;
    for (size_t i = 0; i < Out.size(); ++i) {
        const TDateTime DT = Times[i];
        if (DT < 1) {
            Out[i] = 1;
            continue;
        }
        // The span starts as 0 to 0, which contains no time, so the first real date always asks
        // for its year. Without time series data the span stays empty and the year stays 0.
        if (!(DT >= from && DT < to)) y = ext ? ext->YearNdx(DT, from, to) : 0;
        const TTimeValue* s = y >= 0 && y < int32_t(years.size()) ? years[size_t(y)].get() : nullptr;
        Out[i] = s ? walk.Value(*s, DT) : 0;
    }
}

// --- results ------------------------------------------------------------------------------------------

void TPriorityPeriods::InitializeResultArrays(int32_t NMonth)
{
    // The stores need one row and one column at least (a market without tariff
    // elements keeps its results in group 0).
    const uint32_t rows = uint32_t(std::max(NMonth, 1));
    // The column count follows the tariff elements, so the stores have to be set up again when
    // elements are added or removed, or a group index could lie outside them.
    const uint32_t cols = uint32_t(ResultGroupCount());
    for (TDoubleMat* m : {&FMElecPurchase, &FMElecPurchasePeak, &FMElecSale, &FMElecSalePeak, &FMElecDownWardRegulation,
                          &FMElecPurchaseLong, &FMElecPurchaseShort, &FMElecSaleTraded, &FMElecPurchaseTraded,
                          &FMElecSaleLong, &FMElecSaleShort, &FMElecUpwardRegulation}) {
        m->SetRows(rows);
        m->SetCols(cols);
        m->Clear();
    }
    for (TDoubleAr* a : {&FMElDelivXPOPTimeS, &FMElReceiXPOPTimeS, &FMElSoldXSpotTimeS, &FMElPurchasedXSpotTimeS,
                         &FMCO2Imported, &FMCO2Exported, &FMEEGElecStorage}) {
        a->SetCount(int32_t(rows));
        a->Clear();
    }
    const size_t groups = size_t(ResultGroupCount());
    // Unlike the stores above, the peaks may have no month at all. The export side has one row
    // more than the import side: 12 months give 12 and 13 rows. Do not index both by one shared
    // count.
    FMImportPeak.assign(size_t(std::max(NMonth, 0)), TTimeValueAr(groups));
    FMExportPeak.assign(size_t(std::max(NMonth, 0)) + 1, TTimeValueAr(groups));
}

namespace {
// Compares exactly, without tolerance. Sizes are checked before the entries, so that the second
// table is never read past its end.
bool SamePeaks(const TTimeValueArofAr& A, const TTimeValueArofAr& B)
{
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i) {
        if (A[i].size() != B[i].size()) return false;
        for (size_t j = 0; j < A[i].size(); ++j)
            if (A[i][j].Time != B[i][j].Time || A[i][j].Value != B[i][j].Value || A[i][j].Tags != B[i][j].Tags)
                return false;
    }
    return true;
}
}  // namespace

void TPriorityPeriods::SetMImportPeak(const TTimeValueArofAr& Value)
{
    // Equal peaks return early, so writing back the same results does not mark the calculation as
    // changed.
    if (SamePeaks(FMImportPeak, Value)) return;
    FMImportPeak = Value;
    SetCalcChanged(true);
}

void TPriorityPeriods::SetMExportPeak(const TTimeValueArofAr& Value)
{
    if (SamePeaks(FMExportPeak, Value)) return;
    FMExportPeak = Value;
    SetCalcChanged(true);
}

// --- optimisation ------------------------------------------------------------------------------------

double TPriorityPeriods::optiAnnuitizedSpecInvestCost() const
{
    // Without a project the annuity factor is worked out with an interest rate of 0.
    const TProjectID* pid = MarketProjectID();
    return OptiSpecInvestmentPerUnit * AnnuityFactor(pid ? pid->OptiAnnuityInterestRate() : 0, OptiLifeTime);
}

// The largest value of a capacity formula. A plain number is returned as it is, even when
// negative. Any other formula is evaluated at each step of the calculation period, and as the
// search starts from 0 the result is never below 0.
double TPriorityPeriods::MaxCapacityValue(const QString& Formula) const
{
    if (IsNumericFormula(Formula)) return NumericFormulaValue(Formula);
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return 0;
    const TProjectID* pid = MarketProjectID();
    const int32_t step = pid && pid->CalcPeriodLengthMinutes() > 0 ? pid->CalcPeriodLengthMinutes() : 60;
    const TDateTime start = ext->CalcStartTime(), end = ext->CalcEndTime();
    TKXArtExpression expr;
    SetUpMarketExpression(expr);
    expr.SetEvalTime(start);
    expr.Compile(Formula);
    double result = 0;
    for (int64_t i = 0;; ++i) {
        // Worked out from the step count instead of adding up, so rounding errors do not build up
        // over a long period.
        const TDateTime t = start + double(i) * step / 1440.0;
        // The end itself is left out: one day in steps of 60 minutes gives 24 values, 00:00 to
        // 23:00. The test on i makes sure the start is evaluated even when the period is empty.
        if (i > 0 && t >= end) break;
        result = std::max(result, expr.ComputeN(t));
    }
    return result;
}

double TPriorityPeriods::OptiGetMaxExportValue() const
{
    return MaxCapacityValue(FMaxExportCapacityEX);
}

double TPriorityPeriods::OptiGetMaxImportValue() const
{
    return MaxCapacityValue(FMaxImportCapacityEX);
}

bool TPriorityPeriods::FormularOK(const QString& Astr, bool Silent)
{
    TKXArtExpression expr;
    SetUpMarketExpression(expr);
    // GetStatus passes true here because it reports a bad formula itself, with a message that
    // names the field.
    expr.SetSilent(Silent);
    return expr.Test(Astr);
}

// --- item hooks -------------------------------------------------------------------------------------------

QString TPriorityPeriods::TariffGap() const
{
    // Only where the table gives the last element periods of its own: then the user
    // meant the table to cover the week, and an hour no row covers is a gap. Yearly date
    // windows make coverage a matter of the season, which this does not follow.
    if (PeriodNamesCount() < 2) return {};
    bool namesLast = false;
    for (int32_t p = 0; p < FPeriods.Count(); ++p) {
        const TPrioType& period = FPeriods.Items(p);
        // One row with a yearly date window, both dates set, ends the check for the whole tariff.
        if (period.PeriodStart() != 0 && period.PeriodEnd() != 0) return {};
        namesLast = namesLast || period.Name() == FPeriodNames.last();
    }
    if (!namesLast) return {};
    static const char* const days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int day = 0; day < 7; ++day) {
        std::vector<std::pair<double, double>> spans;
        for (int32_t p = 0; p < FPeriods.Count(); ++p) {
            const TPrioType& period = FPeriods.Items(p);
            // Days count from 0 for Monday, and the last day of a row is included: 0 to 4 is
            // Monday to Friday.
            if (day >= period.DayStart() && day <= period.DayEnd())
                spans.emplace_back(MarketTimeOfDay(period.TimeStart()), MarketEndOfDay(period.TimeEnd()));
        }
        // The sweep below needs the spans in order of their start. It then only has to remember
        // how far the day is covered without a break.
        std::sort(spans.begin(), spans.end());
        double covered = 0;
        const double minute = 1.0 / 1440;
        for (const auto& [from, to] : spans) {
            // Half a minute of slack keeps rounded times from showing up as gaps between rows that
            // meet.
            if (from > covered + minute / 2) break;
            // The maximum is needed for nested rows: after 06:00 to 22:00, a row from 08:00 to
            // 12:00 must not pull the covered time back to 12:00.
            covered = std::max(covered, to);
        }
        if (covered < 1 - minute / 2) {
            // The gap lasts until the next row starts, or until the day ends. Rows 00:00 to 06:00
            // and 08:00 to 00:00 give 06:00 to 08:00; without the second row it is 06:00 to 24:00.
            // Only the first gap of the week is reported.
            double next = 1;
            for (const auto& [from, to] : spans)
                if (from > covered + minute / 2) {
                    next = from;
                    break;
                }
            const auto hhmm = [](double f) {
                // Rounds to whole minutes before splitting, so that 0.25 prints as 06:00 and the
                // end of the day, 1.0, as 24:00.
                const int m = int(std::lround(f * 1440));
                return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
            };
            // All four values go in with one call of arg, so an element name that happens to
            // contain %1 is not itself replaced.
            return MarketText("No period of the tariff covers %1 %2 to %3: those hours belong to \"%4\", the last element")
                .arg(QLatin1String(days[day]), hhmm(covered), hhmm(next), FPeriodNames.last());
        }
    }
    return {};
}

// Stops at the first error, so the user sees one at a time. The checks follow the market type and
// the solver: settings that are not in use for them are mostly not tested.
TStatus TPriorityPeriods::GetStatus()
{
    const TStatus base = TKVBaseData::GetStatus();
    if (base != stOk) return base;
    const auto fail = [this](const char* Msg, const QString& Detail = QString()) {
        ErrorlistAdd(GetDataName(), MarketText(Msg), Detail);
        return stError;
    };
    if (!NameOrSymbolError.isEmpty()) {
        ErrorlistAdd(GetDataName(), NameOrSymbolError);
        return stError;
    }
    if (IsFixedTariffMarket(FMarketType)) {
        if (FPeriodNames.isEmpty()) return fail("There must be at least one tariff element name present");
        // Starts at 1: the first element may be left without a name.
        for (int32_t i = 1; i < PeriodNamesCount(); ++i)
            if (FPeriodNames[i].isEmpty()) return fail("Tariff element names must not be empty");
        for (int32_t i = 0; i < PeriodNamesCount(); ++i)
            for (int32_t j = i + 1; j < PeriodNamesCount(); ++j)
                if (FPeriodNames[i] == FPeriodNames[j])
                    return fail("Duplicated tariff element names not allowed", FPeriodNames[j]);
        for (int32_t p = 0; p < FPeriods.Count(); ++p) {
            const TPrioType& period = FPeriods.Items(p);
            // A row may not run over midnight: 22:00 to 06:00 is refused and has to be entered as
            // two rows. 00:00 to 00:00 passes, as its end counts as 1.0 and it covers the whole
            // day.
            if (MarketEndOfDay(period.TimeEnd()) <= MarketTimeOfDay(period.TimeStart()))
                return fail("\"From time\" is after \"To time\" in the table of periods");
        }
        // A gap is only a warning, because UpdateInternal still gives those hours a defined
        // element, the last one.
        if (const QString gap = TariffGap(); !gap.isEmpty()) WarninglistAdd(GetDataName(), gap);
    }
    // The regulating power markets need a price series whatever their market type is.
    if (IsSpotMarket(FMarketType) || FMainMarketType == mmtRegPowerUp || FMainMarketType == mmtRegPowerDown) {
        TExtCondCalc* ext = GetExtCondCalc();
        if (!ext || ext->GetWeatherCount() == 0)
            return fail("There are no time series or time series functions present in the project");
        // An id can be set and still fail here, when its series is no longer in the project.
        if (!ext->GetWeatherUID(FExternID))
            return fail("There is not selected a spot market time series/time series functions in project");
    }
    const TProjectID* pid = MarketProjectID();
    if (IsSpotMarket(FMarketType) && pid && pid->MarketModuleSelected() && FTimeIntervalOfMarketMinutes == 0)
        return fail("Time interval of market is not set");
    // The CO2 formulas are tested for every type of market, whether or not the factor is shown.
    if (!FormularOK(FCO2ImportFactorEx, true)) return fail("CO2 emission factor Import");
    if (!FormularOK(FCO2ExportFactorEx, true)) return fail("Replaced CO2 emission factor Export");
    // The limits matter only with the MILP solver and the restrictions switched on, so a faulty
    // formula left in an unused field does not block the calculation.
    if (pid && pid->UseMilpSolver() && FIsMarketRestrictionsPresent) {
        if (!FormularOK(FMaxExportCapacityEX, true)) return fail("Error in export restriction function");
        if (!FormularOK(FMaxImportCapacityEX, true)) return fail("Error in import restriction function");
    }
    return stOk;
}

void TPriorityPeriods::Initialize(int32_t DType)
{
    TKVBaseData::Initialize(DType);
    // A positive DType is taken as the carrier id; anything else makes an electricity market. The
    // carrier has to be set before GetFuelData is asked for its units.
    SetFuelId(DType > 0 ? uint32_t(DType) : DemandTypeFuelID(dtElectricity));
    FSiteID = 0;
    if (const TFuels* fuel = GetFuelData()) {
        // Replaces the units from the constructor with those of the carrier. If the carrier is not
        // found, the earlier units stay.
        FpuMaxExportCapacityAsStr = fuel->GetDefaultPowerUnit();
        FpuMaxImportCapacityAsStr = fuel->GetDefaultPowerUnit();
        FeuCO2perEnergyStr = fuel->GetUnitName();
    }
}

void TPriorityPeriods::HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                                 const QString& newSymbol)
{
    // The market knows its price series by id, but formulas know a series by its symbol, so both
    // have to follow the change.
    if (FExternID == oldUID) SetExternID(newUID);
    // Goes through the setters, not the fields, so that a rewritten formula is noted as a change
    // to the calculation.
    SetMaxExportCapacityEX(RenameSymbolInFormula(FMaxExportCapacityEX, oldSymbol, newSymbol));
    SetMaxImportCapacityEX(RenameSymbolInFormula(FMaxImportCapacityEX, oldSymbol, newSymbol));
    SetCO2ImportFactorEx(RenameSymbolInFormula(FCO2ImportFactorEx, oldSymbol, newSymbol));
    SetCO2ExportFactorEx(RenameSymbolInFormula(FCO2ExportFactorEx, oldSymbol, newSymbol));
}

bool TPriorityPeriods::IsCopyRestricted() const
{
    const TProjectID* pid = MarketProjectID();
    // Without a project the market counts as restricted too.
    return !(pid && pid->MarketModuleSelected());
}

// Lists the time series this market depends on, first those chosen by id and then those named in
// its formulas. The pointers remain the property of their container.
QList<TKVBaseData*> TPriorityPeriods::GetReferencesToOtherBaseData()
{
    QList<TKVBaseData*> refs;
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return refs;
    if (FExternID != 0)
        if (TExtCondWeather* spot = ext->GetWeatherUID(FExternID)) {
            refs << spot;
            if (TExtCondWeather* prognosis = ext->GetWeatherUID(spot->PrognosisID())) refs << prognosis;
        }
    // The regulating price and the spot price prognosis are series the market uses too.
    for (const uint32_t id : {FRegulationID, FElSpotPrognosisID})
        if (id != 0)
            if (TExtCondWeather* w = ext->GetWeatherUID(id); w && !refs.contains(w)) refs << w;
    for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
        TExtCondWeather* w = ext->GetWeather(i);
        // A series without a symbol cannot be named in a formula, and one that is listed already
        // need not be searched for again.
        if (!w || refs.contains(w) || w->Symbol().isEmpty()) continue;
        for (const QString* f : {&FMaxExportCapacityEX, &FMaxImportCapacityEX, &FCO2ImportFactorEx, &FCO2ExportFactorEx})
            if (FormulaUsesSymbol(*f, w->Symbol())) {
                // One formula that uses the series is enough. Leaving the loop keeps it from being
                // listed once per formula.
                refs << w;
                break;
            }
    }
    return refs;
}

// Copies the fields one by one, so a new field has to be added here by hand or copies will lose
// it. The yearly CO2 series and the series of element indexes are not among them: the copy gets
// its own from the calculation and from UpdateInternal.
void TPriorityPeriods::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TPriorityPeriods*>(&Dest);
    // A destination of another class is left to the base class.
    if (!d) {
        TEnergyTypeUnitData::AssignTo(Dest);
        return;
    }
    d->FName = FName;
    d->SplitIntoYears = SplitIntoYears;
    d->ExternDependent = ExternDependent;
    d->FPeriodNames = FPeriodNames;
    d->FPeriodLevels.Assign(FPeriodLevels);
    d->FPeriods.Assign(FPeriods);
    d->TimeSeriesSymbol = TimeSeriesSymbol;
    d->FExternID = FExternID;
    d->FRegulationID = FRegulationID;
    d->FElSpotPrognosisID = FElSpotPrognosisID;
    d->LibImportVersion = LibImportVersion;
    d->FPrintPeriodNames.assign(FPrintPeriodNames.size(), false);  // the size, not the selection
    d->FMarketType = FMarketType;
    d->FSpotAutoType = FSpotAutoType;
    d->AdvSpotPeakPercentage = AdvSpotPeakPercentage;
    d->AdvSpotIntervalsRough = AdvSpotIntervalsRough;
    d->AdvSpotIntervalsDetailed = AdvSpotIntervalsDetailed;
    d->FMarketOrganization = FMarketOrganization;
    d->FGateClosure = FGateClosure;
    d->TimeIntervalOfMarket = TimeIntervalOfMarket;
    // The stored form of the interval travels too, so that a copy validates as the
    // original does.
    d->FTimeIntervalOfMarketMinutes = FTimeIntervalOfMarketMinutes;
    d->FSpotMarketType = FSpotMarketType;
    d->FMainMarketType = FMainMarketType;
    d->FMinIntervalsInBlock = FMinIntervalsInBlock;
    // A new monthly table by element belongs in this list as well as in InitializeResultArrays and
    // DeclareProperties.
    for (auto [to, from] :
         {std::pair{&d->FMElecPurchase, &FMElecPurchase}, {&d->FMElecPurchasePeak, &FMElecPurchasePeak},
          {&d->FMElecSale, &FMElecSale}, {&d->FMElecSalePeak, &FMElecSalePeak},
          {&d->FMElecDownWardRegulation, &FMElecDownWardRegulation}, {&d->FMElecPurchaseLong, &FMElecPurchaseLong},
          {&d->FMElecPurchaseShort, &FMElecPurchaseShort}, {&d->FMElecSaleTraded, &FMElecSaleTraded},
          {&d->FMElecPurchaseTraded, &FMElecPurchaseTraded}, {&d->FMElecSaleLong, &FMElecSaleLong},
          {&d->FMElecSaleShort, &FMElecSaleShort}, {&d->FMElecUpwardRegulation, &FMElecUpwardRegulation}})
        to->Assign(*from);
    for (auto [to, from] :
         {std::pair{&d->FMElDelivXPOPTimeS, &FMElDelivXPOPTimeS}, {&d->FMElReceiXPOPTimeS, &FMElReceiXPOPTimeS},
          {&d->FMElSoldXSpotTimeS, &FMElSoldXSpotTimeS}, {&d->FMElPurchasedXSpotTimeS, &FMElPurchasedXSpotTimeS},
          {&d->FMCO2Imported, &FMCO2Imported}, {&d->FMCO2Exported, &FMCO2Exported},
          {&d->FMEEGElecStorage, &FMEEGElecStorage}})
        to->Assign(*from);
    d->FMImportPeak = FMImportPeak;
    d->FMExportPeak = FMExportPeak;
    d->FullPeriodCalculated = FullPeriodCalculated;
    d->FIsMarketRestrictionsPresent = FIsMarketRestrictionsPresent;
    d->FMaxExportCapacityEX = FMaxExportCapacityEX;
    d->FMaxImportCapacityEX = FMaxImportCapacityEX;
    d->FpuMaxExportCapacityAsStr = FpuMaxExportCapacityAsStr;
    d->FpuMaxImportCapacityAsStr = FpuMaxImportCapacityAsStr;
    d->FmuCO2Str = FmuCO2Str;
    d->FCO2ImportFactorEx = FCO2ImportFactorEx;
    d->FCO2ExportFactorEx = FCO2ExportFactorEx;
    d->FeuCO2perEnergyStr = FeuCO2perEnergyStr;
    d->FShowCO2Factor = FShowCO2Factor;
    d->OptiLifeTime = OptiLifeTime;
    d->OptiSpecInvestmentPerUnit = OptiSpecInvestmentPerUnit;
    d->OptiUpperValue = OptiUpperValue;
    d->OptiUsed = OptiUsed;
    d->OptiCapacityDir = OptiCapacityDir;
    d->OptiResultDelta = OptiResultDelta;
    // Takes the site after the fallback, so a copy does not inherit the id of a site that no
    // longer exists.
    d->FSiteID = GetSiteID();
    // The raw switch, not the getter: a switch that is on while its market lists are empty stays
    // on in the copy.
    d->FOperationDependencies = FOperationDependencies;
    d->FImportDependsOnMarkets.Assign(FImportDependsOnMarkets);
    d->FExportDependsOnMarkets.Assign(FExportDependsOnMarkets);
    d->FPreventSimultaneousOperation = FPreventSimultaneousOperation;
    d->SetFuelId(FuelId());
    // The generic property copy of the base would run the setters on computed reads
    // (SiteID, OperationDependencies) and mark the copy.
    AssignBaseFieldsTo(*d);
}

// The user-defined and automatic variants share one caption, so the text cannot be turned back
// into a type. For a type not listed here Text is left as it was, so the caller should set it
// beforehand.
void MarketTypeCaption(QString& Text, TMarketType MarketType)
{
    switch (MarketType) {
    case mtNone: Text = MarketText("No Market"); break;
    case mtFixedTariffsUserDef:
    case mtFixedTariffsAuto: Text = MarketText("Fixed Tariffs"); break;
    case mtSpotMarketUserDef:
    case mtSpotMarketAuto: Text = MarketText("Day-ahead market, marginal price"); break;
    case mtFuelMarket: Text = MarketText("Fuel market"); break;
    default: break;
    }
}

}  // namespace kx
