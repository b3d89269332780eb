// The unit's result members: their sizing before a calculation, the per-year and
// per-fuel series, and the times at which the unit's own inputs change.
#include <stdexcept>

#include "sites/FuelDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/UnitsServices.h"

namespace kx {

namespace {
// Sizes and clears the result members that fit the unit's type before a calculation, then gives
// checked access to the per-year and per-fuel series and collects the times at which the unit's
// inputs change. InitializeResultArrays has to run before a per-year series can be stored, because
// it gives each family its year slots, which start out null. The year accessors work on those
// slots, while the fuel accessors look a series up by fuel name in dictionaries whose series are
// emptied but kept. ChangeTimes stands apart from the results and passes one time list through
// several sources.
void SizeResultArray(TDoubleAr& A, int32_t N)
{
    A.SetCount(N);
    A.Clear();
}
void SizeResultMatrix(TDoubleMat& M, int32_t Rows, int32_t Cols)
{
    M.SetRows(uint32_t(Rows));
    M.SetCols(uint32_t(Cols));
    M.Clear();
}
// Clears the contents of each series but keeps the dictionary, its keys and the series objects, so
// the year lists keep their length. A missing dictionary or a null year slot is passed over.
void EmptyFuelSeries(TFuelSeriesDic* D)
{
    if (!D) return;
    for (auto& [name, list] : *D)
        for (auto& s : list)
            if (s) s->Clear();
}
}  // namespace

void TEnergyPlant::InitializeResultArrays(int32_t NMonth)
{
    // Rounds up to started years: 12 months give 1, 13 give 2. Zero months still give 1, since -1
    // / 12 is 0 in integer division.
    const int32_t years = (NMonth - 1) / 12 + 1;
    TFuelDataCalc* fuels = GetFuelDataCalc();
    // At least one fuel column is kept, so the matrices have a column even without fuel data or
    // with no fuels.
    const int32_t F = std::max(fuels ? fuels->FuelCount() : 0, 1);
    int32_t G = 1;
    const auto& svc = UnitsServices();
    // Both count services must be set, but an unset WholesaleMarketKnown lets the market through.
    // If a condition fails, G stays 1 and each month has a single column.
    if (svc.WholesaleMarketCount && svc.WholesaleMarketCount() > 0 && svc.PriorityGroupCount &&
        (!svc.WholesaleMarketKnown || svc.WholesaleMarketKnown(FElectricityMarketID)))
        G = std::max(svc.PriorityGroupCount(FElectricityMarketID), 1);  // a market without periods: one column
    switch (FEnergyPlantType) {
        case eptHeatStorage: InitializePartsResultArrays(NMonth); break;
        case eptStorage:
            SizeResultArray(FMStorageInput, NMonth);
            SizeResultArray(FMStorageOutput, NMonth);
            break;
        case eptRejection:
            for (TDoubleAr* a : {&FMHeatBlowOff, &FMProcHeatBlowOff, &FMCoolingBlowOff, &FMHeatBlowOffElecCons})
                SizeResultArray(*a, NMonth);
            for (TDoubleMat* m :
                 {&FMHeatBlowOffElecConsNew, &FMProcHeatBlowOffElecCons, &FMCoolingBlowOffElecCons, &FMElecConsumption})
                SizeResultMatrix(*m, NMonth, G);
            break;
        case eptHeatBlowOff: break;
        case eptProdUnit: {
            // Clearing before the resize destroys the series of the previous run. A resize alone
            // would keep the old ones in the years that remain.
            for (TYearSeries& ys : FYearSeries) {
                ys.clear();
                ys.resize(size_t(years));
            }
            SizeResultMatrix(FMFuelConsumption2, NMonth, F);
            SizeResultMatrix(FMFuelProduction2, NMonth, F);
            EmptyFuelSeries(PowerInputTimeSeries.get());
            EmptyFuelSeries(PowerOutputTimeSeries.get());
            EmptyFuelSeries(CapInputTimeSeries.get());
            EmptyFuelSeries(CapOutputTimeSeries.get());
            for (TDoubleAr* a : {&FMFuelProduction, &FMHeatProduction, &FMProcHeatProduction}) SizeResultArray(*a, NMonth);
            SizeResultMatrix(FMElecProduction, NMonth, G);
            SizeResultMatrix(FMElecConsumption, NMonth, G);
            for (TDoubleAr* a : {&FMHeatConsumption, &FMProcHeatConsumption, &FMCoolingProduction})
                SizeResultArray(*a, NMonth);
            SizeResultMatrix(FMOperTime, NMonth, G);
            for (TDoubleAr* a : {&FMTurnOns, &FMStops, &FMLoadChanges, &FMFullLoadHours, &FMFuelConsumptionPeak,
                                 &FMFuelConsumptionCap})
                SizeResultArray(*a, NMonth);
            for (TDoubleMat* m : {&FMFuelConsumptionCap2, &FMFuelProductionPeak2, &FMFuelProdCap2})
                SizeResultMatrix(*m, NMonth, F);
            for (TDoubleAr* a : {&FMFuelProdCap, &FMHeatProductionPeak, &FMHeatProductionCap, &FMProcHeatProductionPeak,
                                 &FMProcHeatProductionCap})
                SizeResultArray(*a, NMonth);
            SizeResultMatrix(FMElecProductionPeakP, NMonth, G);
            SizeResultArray(FMElecProductionCap, NMonth);
            SizeResultMatrix(FMElecConsumptionPeakP, NMonth, G);
            for (TDoubleAr* a :
                 {&FMElecConsumptionCap, &FMHeatConsumptionPeak, &FMHeatConsumptionCap, &FMProcHeatConsumptionPeak,
                  &FMProcHeatConsumptionCap, &FMCoolingProductionPeak, &FMCoolingProductionCap, &FMCO2Prod,
                  &FMCO2Consum, &FMEEGNetUmlage, &FMEEGNetUmlage2018, &FMEEGFullUmlage, &FMEEGCoveringOwnDemand,
                  &FMEEGExport, &FMEEGExport2018, &FMEEGFullLoadHours, &FMImport, &FMUsedOwnProd,
                  &FMEEGFullLoadHoursWithSpotPriceRestriction})
                SizeResultArray(*a, NMonth);
            // Holds one element per whole year, rounded down but at least 1: 6 months give 1 and
            // 24 give 2.
            SizeResultArray(AEEGFullLoadSaldoEigenStromUsed, std::max(NMonth / 12, 1));
            SizeResultArray(LastDeltas, NMonth);
            break;
        }
    }
    // The clamp matters because a negative month count cast to size_t would ask for an enormous
    // size.
    ElProgvalueAr.resize(size_t(std::max(NMonth, 0)));
    NPCElecPeriodAr.resize(size_t(std::max(NMonth, 0)));
}

// --- per-year series ------------------------------------------------------------------------------

TTimeValue* TEnergyPlant::GetYearSeries(int32_t Family, int32_t Y) const
{
    // An unknown family fails in at(), and a year outside the sized range raises ERangeError. A
    // year inside it may still return null if no series has been stored there.
    const TYearSeries& ys = FYearSeries.at(size_t(Family));
    if (Y < 0 || size_t(Y) >= ys.size()) throw ERangeError();
    return ys[size_t(Y)].get();
}

// Takes ownership of Value and destroys the series it replaces, so a pointer fetched earlier for
// that year is no longer valid. It never grows the family: before sizing, each year is out of
// range.
void TEnergyPlant::SetYearSeries(int32_t Family, int32_t Y, std::unique_ptr<TTimeValue> Value)
{
    TYearSeries& ys = FYearSeries.at(size_t(Family));
    if (Y < 0 || size_t(Y) >= ys.size()) throw ERangeError();
    ys[size_t(Y)] = std::move(Value);
}

TTimeValue* TEnergyPlant::GetAImportTimeSeries(int32_t Y) const { return GetYearSeries(yfImport, Y); }
void TEnergyPlant::SetAImportTimeSeries(int32_t Y, std::unique_ptr<TTimeValue> Value)
{
    SetYearSeries(yfImport, Y, std::move(Value));
}

// Unlike the import getter, this one answers null while the family has no years yet. Once sized, a
// year out of range raises ERangeError as usual.
TTimeValue* TEnergyPlant::GetAEEGExportTimeSeries2018(int32_t Y) const
{
    if (FYearSeries[yfEEGExport2018].empty()) return nullptr;
    return GetYearSeries(yfEEGExport2018, Y);
}

TTimeValue* TEnergyPlant::GetAEEGFullLoadWithSpotPriceRestricTS(int32_t Y) const
{
    if (FYearSeries[yfEEGFullLoadWithSpotPriceRestric].empty()) return nullptr;
    return GetYearSeries(yfEEGFullLoadWithSpotPriceRestric, Y);
}

namespace {
// Returns null when the dictionary, the fuel data or the fuel's entry is missing, so callers must
// test the result. A fuel that is found with a year outside its list throws std::out_of_range
// instead, not ERangeError.
TTimeValue* FuelYearSeries(const TFuelSeriesDic* D, int32_t Year, uint32_t aFuelId)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!D || !fuels) return nullptr;
    const auto it = D->find(fuels->UidToDataName(aFuelId));
    if (it == D->end()) return nullptr;
    if (Year < 0 || size_t(Year) >= it->second.size()) throw std::out_of_range("year outside the fuel series");
    return it->second[size_t(Year)].get();
}
}  // namespace

TTimeValue* TEnergyPlant::AEnergyTypeConsumptionTimeSeries(int32_t Year, uint32_t aFuelId) const
{
    return FuelYearSeries(PowerInputTimeSeries.get(), Year, aFuelId);
}

TTimeValue* TEnergyPlant::AEnergyTypeProductionTimeSeries(int32_t Year, uint32_t aFuelId) const
{
    return FuelYearSeries(PowerOutputTimeSeries.get(), Year, aFuelId);
}

// --- change times ------------------------------------------------------------------------------------

void TEnergyPlant::ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT)
{
    // The scratch series exists only to produce change times. The values 1, 0, -1 and -2 are local
    // markers and are not handed on as quantities.
    TTimeValue tv;
    tv.InsertPeriodValue(StartTime, EndTime, 1);
    for (int32_t i = 0; i < FNonOperTimes.Count(); ++i)
        tv.InsertPeriodValue(FNonOperTimes.Items(i).StartTime, FNonOperTimes.Items(i).EndTime, 0);
    const TDateTime from = GetOperationalFrom();
    // The window is half open: a start of operation equal to StartTime is inserted, one equal to
    // EndTime is not. A date of 0 or less inserts nothing.
    if (from > 0 && StartTime <= from && from < EndTime) tv.InsertTimeValue(from, -1);
    const TDateTime to = GetOperationalTo();
    if (to > 0 && StartTime <= to && to < EndTime) tv.InsertTimeValue(to, -2);
    // Times count in days, so minutes are scaled by 1/1440: a start-up period of 36 minutes adds
    // 0.025.
    constexpr double kMinute = 1.0 / 1440.0;
    // Plan rows with a negative load are left out. The others mark start and stop, and also the
    // end of the start-up and shut-down periods when these are above zero.
    for (const TProdPlan& p : ProdPlan) {
        if (p._Load < 0) continue;
        tv.InsertTimeValue(p.StartTime, -2);
        if (FStartUpPeriod > 0) tv.InsertTimeValue(p.StartTime + FStartUpPeriod * kMinute, -2);
        tv.InsertTimeValue(p.StopTime, -2);
        if (FShutDownPeriod > 0) tv.InsertTimeValue(p.StopTime + FShutDownPeriod * kMinute, -2);
    }
    tv.ChangeTimes(StartTime, EndTime, CT);
    if (FEnergyPlantType == eptHeatStorage) PartsChangeTimes(StartTime, EndTime, CT);
    TExtCondCalc* ext = GetExtCondCalc();
    // Weather series matter only to a production unit whose formulas are enabled, and then only
    // those whose symbol occurs in the power curve.
    if (IsProdUnit() && State0() && State0()->EnableFormulars() && ext)
        for (int32_t i = 0; i < ext->GetWeatherCount(); ++i)
            // The symbol test looks for the symbol with its time argument itself.
            if (IsSymbolUsedInPowerCurve(ext->GetWeatherSymbol(i))) ext->WeatherChangeTimes(i, StartTime, EndTime, CT);
    // Runs for each plant type, and FNonAvailableTimes must exist by then, as it is used without a
    // null test.
    FNonAvailableTimes->ChangeTimes(StartTime, EndTime, CT);
}

}  // namespace kx
