/*
 * Implements storages that are charged and discharged by capacity formulas: a shared base plus a
 * hydro reservoir, a battery and an electric car fleet, which differ mainly in how they work out
 * their capacity. InitializeResultArray sizes the month arrays and year slots before a
 * calculation, Record then fills the year series, and the annual figures are summed from the month
 * arrays. CalcMaxInletAndOutLet has to run before the capacities in project units are read.
 * Formulas refer to time series by symbol and some fields by id, so each class passes renames and
 * reference queries to its base and then handles its own fields.
 */
#include "units/StStorageInletOutletData.h"

#include <QtCore/QCoreApplication>
#include <cmath>

#include "document/ProjectIDData.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "sites/EnergyCarrierIds.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/StStorageFuelResultData.h"
#include "units/StorageDataCalc.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TStStorageInletOutletData, TStStorageBaseData)
KX_DEFINE_PERSISTENT_CLASS(TStStorageHydroData, TStStorageInletOutletData)
KX_DEFINE_PERSISTENT_CLASS(TStStorageBatteryData, TStStorageInletOutletData)
KX_DEFINE_PERSISTENT_CLASS(TStStorageECarsData, TStStorageInletOutletData)

namespace {

// The first argument of translate is the context under which Qt looks the text up. It is shared by
// the four classes; with a changed context the lookup misses and the source text appears
// untranslated.
QString InletOutletText(const char* S)
{
    return QCoreApplication::translate("StStorageInletOutletData", S);
}

// Megawatt-hours in the settings' electricity energy unit.
double InletOutletMWhToSettings(double Value)
{
    // For example, with GWh as the settings' unit 500 MWh become 0.5.
    return StorageConvert(Value, QStringLiteral("MWh"), StorageSettingUnit(&TSettings::euElectricityStr, "MWh"));
}

// Appends the series whose symbol one of the formulas uses (or whose id is Id), once.
void InletOutletSeriesRefs(QList<TKVBaseData*>& Refs, std::initializer_list<const QString*> Formulas, uint32_t Id,
                           bool Once)
{
    TExtCondCalc* ext = GetExtCondCalc();
    // Without calculation conditions there are no series to search, and the list stays as the
    // caller passed it.
    if (!ext) return;
    for (int32_t w = 0; w < ext->GetWeatherCount(); ++w) {
        TExtCondWeather* item = ext->GetWeather(w);
        // Id 0 means that no series is chosen, so it must not match an item. A match by id
        // suffices even if no formula names the symbol.
        bool uses = Id != 0 && item->UniqueID() == Id;
        for (const QString* f : Formulas) uses = uses || FormulaUsesSymbol(*f, ext->GetWeatherSymbol(w));
        // Within one call an item comes up once. Once matters across calls: when false, an item
        // that an earlier call put into Refs is appended again, so the list can hold duplicates.
        if (uses && (!Once || !Refs.contains(item))) Refs << item;
    }
}

}  // namespace

// --- inlet/outlet base ----------------------------------------------------------------------------------------------

void TStStorageInletOutletData::DeclareProperties(TPropertyDecl<TStStorageInletOutletData>& p)
{
    using T = TStStorageInletOutletData;
    // Stored(false) keeps this number out of the project file; what is saved is the formula text
    // declared next. The quoted names are the keys in the file, so renaming one cuts off the
    // values saved under it.
    p.Prop("InletCapacity", &T::InletCapacity, &T::InletCapacity).Stored(false);
    // Reading takes the field itself, while loading goes through the setter, so a loaded value
    // takes the same way as one set by code.
    p.Prop("InletCapacityEx", &T::FInletCapacityEx, [](T& o, const QString& v) { o.SetInletCapacityEx(v); });
    p.Prop("InletEfficiency", &T::FInletEfficiency, [](T& o, double v) { o.SetInletEfficiency(v); });
    p.Prop("OutletCapacity", &T::OutletCapacity, &T::OutletCapacity).Stored(false);
    p.Prop("OutletCapacityEx", &T::FOutletCapacityEx, [](T& o, const QString& v) { o.SetOutletCapacityEx(v); });
    p.Prop("OutletEfficiency", &T::FOutletEfficiency, [](T& o, double v) { o.SetOutletEfficiency(v); });
    p.Prop("ElectricityMarketID", &T::FElectricityMarketID, [](T& o, uint32_t v) { o.SetElectricityMarketID(v); });
    // The streaming gets a pointer to the existing array, which is why the constructor creates
    // them all. The month arrays declared here are saved; the year series in FA are not declared.
    p.Object("MInput", [](T& o) { return o.FM[iovInput].get(); });
    p.Object("MOutput", [](T& o) { return o.FM[iovOutput].get(); });
    p.Prop("InflowTimeSeries", &T::FInflowTimeSeries, [](T& o, uint32_t v) { o.SetInflowTimeSeries(v); });
    p.Prop("OutflowTimeSeries", &T::FOutflowTimeSeries, [](T& o, uint32_t v) { o.SetOutflowTimeSeries(v); });
    p.Prop("ChargingRestrictions", &T::FChargingRestrictions,
           [](T& o, TChargingRestrictions v) { o.SetChargingRestrictions(v); });
    p.Prop("RestrictionTimeSeries", &T::FRestrictionTimeSeries, [](T& o, uint32_t v) { o.SetRestrictionTimeSeries(v); });
    p.Object("MInternalInput", [](T& o) { return o.FM[iovInternalInput].get(); });
    p.Object("MInternalOutput", [](T& o) { return o.FM[iovInternalOutput].get(); });
    p.Object("MOfferedInlet", [](T& o) { return o.FM[iovOfferedInlet].get(); });
    p.Object("MUsedInlet", [](T& o) { return o.FM[iovUsedInlet].get(); });
    p.Object("MOutflow", [](T& o) { return o.FM[iovOutFlow].get(); });
    p.Object("MCycles", [](T& o) { return o.FM[iovCycles].get(); });
}

TStStorageInletOutletData::TStStorageInletOutletData()
{
    FIsSimpleEnergyStorage = false;
    FElectricityMarketID = StorageFirstWholesaleMarketID();
    // One month and one year slot from the start: asking for year 0 before the first calculation
    // then gives nullptr instead of ERangeError, and the declared arrays are ready for loading.
    for (auto& m : FM) m = std::make_unique<TDoubleAr>(1);
    for (auto& a : FA) a.resize(1);
    // The formula "0" rather than an empty text, so that a new storage starts with formulas
    // stating no inlet and no outlet capacity.
    FInletCapacityEx = QStringLiteral("0");
    FOutletCapacityEx = QStringLiteral("0");
    SetPrimoStorageEx(QStringLiteral("FullContent(_)"));
    SetUltimoStorageEx(QStringLiteral("FullContent(_)"));
}

TStStorageInletOutletData::~TStStorageInletOutletData() = default;

void TStStorageInletOutletData::AssignTo(TPersistent& Dest) const
{
    // With a target of another class the cast gives nullptr and the fields here are skipped, while
    // the base below still copies what it can. A new field needs a line in this block, or copies
    // lose it.
    if (auto* d = dynamic_cast<TStStorageInletOutletData*>(&Dest)) {
        d->InletCapacity = InletCapacity;
        d->FInletCapacityEx = FInletCapacityEx;
        d->FInletEfficiency = FInletEfficiency;
        d->FOutletEfficiency = FOutletEfficiency;
        d->OutletCapacity = OutletCapacity;
        d->FOutletCapacityEx = FOutletCapacityEx;
        d->FElectricityMarketID = FElectricityMarketID;
        d->FInflowTimeSeries = FInflowTimeSeries;
        d->FOutflowTimeSeries = FOutflowTimeSeries;
        d->FChargingRestrictions = FChargingRestrictions;
        d->FRestrictionTimeSeries = FRestrictionTimeSeries;
        // Both objects have all month arrays from construction on, so no null check is needed. The
        // year series in FA are not copied: the target keeps the ones it had.
        for (size_t k = 0; k < FM.size(); ++k) d->FM[k]->Assign(*FM[k]);
    }
    TStStorageBaseData::AssignTo(Dest);
}

// --- results ------------------------------------------------------------------------------------------------------------

TTimeValue* TStStorageInletOutletData::YearSeries(TInletOutletValue K, int32_t Y) const
{
    const TStorageYearSeries& a = FA[size_t(K)];
    // The negative case must be tested before the cast to size_t, which would turn -1 into a huge
    // index. A valid year without values passes and returns nullptr.
    if (Y < 0 || Y >= int32_t(a.size())) throw ERangeError(QStringLiteral("Range check error"));
    return a[size_t(Y)].get();
}

void TStStorageInletOutletData::PutYearSeries(TInletOutletValue K, int32_t Y, TTimeValue* V)
{
    TStorageYearSeries& a = FA[size_t(K)];
    if (Y < 0 || Y >= int32_t(a.size())) throw ERangeError(QStringLiteral("Range check error"));
    // Takes ownership of V and deletes the series it replaces; nullptr empties the slot. The
    // comparison is needed because reset with the pointer already held would delete the object and
    // keep its address.
    if (a[size_t(Y)].get() != V) a[size_t(Y)].reset(V);
}

void TStStorageInletOutletData::Record(TInletOutletValue K, int32_t Y, TDateTime Dt, double V)
{
    // YearSeries checks the range before anything is allocated, so a bad year throws without
    // leaking a new series, and PutYearSeries below cannot fail on the same year.
    TTimeValue* tv = YearSeries(K, Y);
    if (!tv) {
        tv = new TTimeValue;
        PutYearSeries(K, Y, tv);
    }
    tv->InsertTimeValue(Dt, V);
}

void TStStorageInletOutletData::SetAStorageContent(int32_t aYearNdx, TDateTime aDt, double aValue)
{
    // Same pattern as Record, but through the accessor pair for the content, because that series
    // is not kept in FA.
    TTimeValue* tv = GetAStorageContentTimeSeries(aYearNdx);
    if (!tv) {
        tv = new TTimeValue;
        SetAStorageContentTimeSeries(aYearNdx, tv);
    }
    tv->InsertTimeValue(aDt, aValue);
}

double TStStorageInletOutletData::Annual(int32_t Y, TInletOutletValue K)
{
    TExtCondCalc* ext = GetExtCondCalc();
    // The month index of the calculation start moved on by Y years: if the start has index 0, year
    // 1 covers months 12 to 23. Without calculation conditions months are counted from 0 in the
    // same way.
    const int32_t m0 = ext ? ext->MonthNdx(IncMonth(ext->CalcStartTime(), 12 * Y)) : 12 * Y;
    double sum = 0;
    // Negative months are skipped: with m0 = -3 the sum runs over months 0 to 8.
    for (int32_t m = std::max(m0, 0); m <= m0 + 11; ++m) sum += Monthly(K).GetItem(m);
    return sum;
}

double TStStorageInletOutletData::GetACycles(int32_t Y)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return 0;
    const int32_t m0 = ext->MonthNdx(IncMonth(ext->CalcStartTime(), 12 * Y));
    // The last year may be cut short. With 18 months in the calculation and m0 = 12, last is
    // min(23, 17) = 17, so six months are summed.
    const int32_t last = std::min(m0 + 11, ext->MonthsInCalculationNew() - 1);
    double sum = 0;
    for (int32_t m = std::max(m0, 0); m <= last; ++m) sum += Monthly(iovCycles).GetItem(m);
    return sum;
}

double TStStorageInletOutletData::GetACyclesAccumulated(int32_t Y)
{
    double sum = 0;
    // Year Y itself is included: Y = 2 adds years 0, 1 and 2. A negative Y gives 0.
    for (int32_t y = 0; y <= Y; ++y) sum += GetACycles(y);
    return sum;
}

void TStStorageInletOutletData::InitializeResultArray(int32_t NMonth)
{
    TStStorageBaseData::InitializeResultArray(NMonth);
    for (auto& m : FM) {
        // At least one month is kept, as after construction, even when NMonth is 0.
        m->SetCount(std::max(NMonth, 1));
        m->Clear();
    }
    for (auto& a : FA) {
        // Clearing first destroys the series of the previous calculation; resize alone would keep
        // them in the years that remain.
        a.clear();
        // 12 months give 11 / 12 + 1 = 1 slot and 13 give 2. For 0 months the division truncates
        // -1 / 12 to 0, so one slot remains.
        a.resize(size_t((NMonth - 1) / 12 + 1));
    }
}

// --- names, units and values -------------------------------------------------------------------------------------------

QString TStStorageInletOutletData::GetInletName() const
{
    // The suffix is fixed text, not translated, so that part of the name does not change with the
    // language; it is also what tells the inlet from the outlet of the same storage.
    return GetDataName() + QLatin1Char(' ') + GetEnergyTypeStr() + QStringLiteral("_Inlet");
}

QString TStStorageInletOutletData::GetOutletName() const
{
    return GetDataName() + QLatin1Char(' ') + GetEnergyTypeStr() + QStringLiteral("_Outlet");
}

QString TStStorageInletOutletData::GetInletProducing() const { return InletOutletText("Charging"); }
QString TStStorageInletOutletData::GetOutletConsuming() const { return InletOutletText("Discharging"); }
QString TStStorageInletOutletData::GetOutflowStr() const { return InletOutletText("Outflow"); }
QString TStStorageInletOutletData::GetInflowStr() const { return InletOutletText("Inflow"); }

QString TStStorageInletOutletData::GetMyElecEnergyType() const
{
    return StorageMarketEnergyType(FElectricityMarketID);
}

uint32_t TStStorageInletOutletData::GetStoreFuelID() const
{
    return DemandTypeFuelID(dtElectricity);
}

double TStStorageInletOutletData::GetInletCapacityInProjectUnits() const
{
    // Converts the maximum that CalcMaxInletAndOutLet left behind; before that call it does not
    // reflect the current formula.
    return StorageConvert(FMaxInletCalculated, QStringLiteral("MW"), StorageSettingUnit(&TSettings::puElectricityStr, "MW"));
}

double TStStorageInletOutletData::GetOutletCapacityInProjectUnits() const
{
    return StorageConvert(FMaxOutletCalculated, QStringLiteral("MW"), StorageSettingUnit(&TSettings::puElectricityStr, "MW"));
}

void TStStorageInletOutletData::CalcMaxInletAndOutLet()
{
    // Both maxima are in MW, the unit from which the two getters above convert. Call this again
    // after changing a capacity formula, since the setters do not run it here.
    FMaxInletCalculated = StorageFormulaMaximum(FInletCapacityEx);
    FMaxOutletCalculated = StorageFormulaMaximum(FOutletCapacityEx);
}

double TStStorageInletOutletData::EvaluateInletOutletFunction(const QString& EvalStr, TDateTime DT)
{
    return StorageEvaluateCapacityFormula(*this, EvalStr, DT);
}

bool TStStorageInletOutletData::EvaluateInletOutletFunctionOK(const QString& EvalStr)
{
    return StorageCapacityFormulaOK(*this, EvalStr);
}

bool TStStorageInletOutletData::TestFormulaOK(const QString& Str, bool ASilent)
{
    TKXArtExpression expr;
    // The expression needs the external conditions before the test, so that formulas naming their
    // series can be resolved.
    StorageSetupExtCond(expr);
    expr.SetSilent(ASilent);
    try {
        return expr.Test(Str);
    } catch (const std::exception&) {
        // A formula that makes the parser throw counts as not OK; the exception does not reach the
        // caller.
        return false;
    }
}

double TStStorageInletOutletData::FlowMean(uint32_t SeriesId, TDateTime dt, TDateTime dt1, int32_t lYear)
{
    // Outside its operating time the storage has no inflow or outflow. With dt = 0 this check is
    // skipped, and the mean is still looked up.
    if (dt != 0 && !InOperation(dt, true)) return 0;
    if (SeriesId == 0) return 0;
    TExtCondCalc* ext = GetExtCondCalc();
    // Each link may be missing: the conditions, the series with this id, or its data for the year.
    // Any gap ends in a mean of 0 rather than an error.
    TExtCondWeather* w = ext ? ext->GetWeatherUID(SeriesId) : nullptr;
    TTimeValue* tv = w ? w->GetACalcWeatherData(lYear) : nullptr;
    return tv ? tv->MeanValue(dt, dt1) : 0.0;
}

double TStStorageInletOutletData::GetInFlowMeanValue(TDateTime dt, TDateTime dt1, int32_t lYear)
{
    return FlowMean(FInflowTimeSeries, dt, dt1, lYear);
}

double TStStorageInletOutletData::GetOutFlowMeanValue(TDateTime dt, TDateTime dt1, int32_t lYear)
{
    return FlowMean(FOutflowTimeSeries, dt, dt1, lYear);
}

double TStStorageInletOutletData::optiAnnuitizedSpecInvestCost()
{
    const TProjectID* p = StorageProjectID();
    // The size of one settings unit in MWh: 0.001 for kWh, 1000 for GWh.
    const double unitInMWh =
        StorageConvert(1, StorageSettingUnit(&TSettings::euElectricityStr, "MWh"), QStringLiteral("MWh"));
    return unitInMWh * OptiSpecInvestmentPerUnit() * AnnuityFactor(p ? p->OptiAnnuityInterestRate() : 0.0, OptiLifeTime());
}

double TStStorageInletOutletData::optiAnnuitizedInvestCost()
{
    return OptiUsed() ? optiAnnuitizedSpecInvestCost() : 0.0;
}

// --- references and renames -------------------------------------------------------------------------------------------

QList<TKVBaseData*> TStStorageInletOutletData::GetReferencesToOtherBaseData()
{
    QList<TKVBaseData*> refs;
    // The formulas are passed by address and used only during the call. Id 0 leaves the flow
    // series to the derived classes: hydro adds its inflow series and the cars their outflow
    // series.
    InletOutletSeriesRefs(refs, {&FInletCapacityEx, &FOutletCapacityEx, &PrimoStorageEx(), &UltimoStorageEx()}, 0,
                          true);
    return refs;
}

void TStStorageInletOutletData::HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                                          const QString& newSymbol)
{
    TStStorageBaseData::HandleWeatherDataIdChange(oldUID, newUID, oldSymbol, newSymbol);
    // Id 0 stands for no series. Without the second test a change from 0 to a new id would give a
    // series to each storage that has none chosen.
    if (oldUID != newUID && oldUID != 0) {
        if (FInflowTimeSeries == oldUID) SetInflowTimeSeries(newUID);
        if (FOutflowTimeSeries == oldUID) SetOutflowTimeSeries(newUID);
        if (FRestrictionTimeSeries == oldUID) SetRestrictionTimeSeries(newUID);
    }
    // Done even when the id is unchanged, because a series can get a new symbol and keep its id;
    // formulas know it by symbol.
    FInletCapacityEx = RenameSymbolInFormula(FInletCapacityEx, oldSymbol, newSymbol);
    FOutletCapacityEx = RenameSymbolInFormula(FOutletCapacityEx, oldSymbol, newSymbol);
}

void TStStorageInletOutletData::HandleElMarketDataIdChange(uint32_t oldUID, uint32_t newUID, const QString&,
                                                           const QString&)
{
    // The market is held by id, so a change of its name needs no action and the two texts are
    // ignored.
    if (FElectricityMarketID == oldUID) SetElectricityMarketID(newUID);
}

// --- hydro reservoir ---------------------------------------------------------------------------------------------------

void TStStorageHydroData::DeclareProperties(TPropertyDecl<TStStorageHydroData>& p)
{
    using T = TStStorageHydroData;
    p.Prop("HeightDiff", &T::FHeightDiff, &T::SetHeightDiff);
    p.Prop("WaterReservoirMax", &T::FWaterReservoirMax, &T::SetWaterReservoirMax);
    p.Prop("InflowUnit", &T::FInflowUnit, &T::SetInflowUnit);
}

TStStorageHydroData::TStStorageHydroData()
{
    SetDemandType(dtElectricity);
    SetInflowUnit(shiuMW);
}

void TStStorageHydroData::AssignTo(TPersistent& Dest) const
{
    TStStorageInletOutletData::AssignTo(Dest);
    if (auto* d = dynamic_cast<TStStorageHydroData*>(&Dest)) {
        d->FHeightDiff = FHeightDiff;
        d->FWaterReservoirMax = FWaterReservoirMax;
        d->FInflowUnit = FInflowUnit;
    }
}

double TStStorageHydroData::StorageCapacity(TDateTime Time, bool)
{
    // Time 0 asks for the capacity regardless of operation. The second parameter is ignored;
    // non-availability is never included here.
    if (Time != 0 && !InOperation(Time, false)) return 0;
    const double h = StorageConvert(FHeightDiff, StorageSettingUnit(&TSettings::duLargeStr, "Meters"),
                                    QStringLiteral("Meters"));
    const double v = StorageConvert(FWaterReservoirMax, StorageSettingUnit(&TSettings::vuVolumeStr, "CubicMeters"),
                                    QStringLiteral("CubicMeters"));
    // Metres times cubic metres times N/m3 gives joules, and 3.6 * 10^9 J are one MWh. At full
    // utilization 100 m and 1,000,000 m3, with water at about 9,800 N/m3, give 9.8 * 10^11 J,
    // about 272 MWh.
    const double mwh = h * v * StorageUtilization() / 100 * kWaterSpecificWeightNm3 / (std::pow(10.0, 9) * 3.6);
    return InletOutletMWhToSettings(mwh);
}

double TStStorageHydroData::GetInFlowMeanValue(TDateTime dt, TDateTime dt1, int32_t lYear)
{
    // The zero cases of FlowMean (out of operation, no series, no data) pass through here, as a
    // scaled 0 stays 0.
    const double mean = TStStorageInletOutletData::GetInFlowMeanValue(dt, dt1, lYear);
    switch (FInflowUnit) {
        case shiuMW: return mean;
        case shiuM3H: return mean * kWaterSpecificWeightNm3 * FHeightDiff / (std::pow(10.0, 9) * 3.6);
    }
    return 0;
}

QList<TKVBaseData*> TStStorageHydroData::GetReferencesToOtherBaseData()
{
    QList<TKVBaseData*> refs = TStStorageInletOutletData::GetReferencesToOtherBaseData();
    // The inflow series is chosen by id and not named in a formula, so the base's formula search
    // would not find it.
    InletOutletSeriesRefs(refs, {}, GetInflowTimeSeries(), false);
    return refs;
}

QString TStStorageHydroData::GetStorageGraphTitle() const { return InletOutletText("Hydro storage [MWh]"); }
QString TStStorageHydroData::GetInflowStr() const { return InletOutletText("Water inlet as energy"); }
QString TStStorageHydroData::GetInletPotentialStr() const { return InletOutletText("Potential water inlet"); }
QString TStStorageHydroData::GetInletBypassedStr() const { return InletOutletText("Bypassed water inlet"); }

// --- battery -----------------------------------------------------------------------------------------------------------

void TStStorageBatteryData::DeclareProperties(TPropertyDecl<TStStorageBatteryData>& p)
{
    using T = TStStorageBatteryData;
    // Again the number is not saved; the formula text in MaxBatteryCapacityEx is.
    p.Prop("MaxBatteryCapacity", &T::MaxBatteryCapacity, &T::MaxBatteryCapacity).Stored(false);
    p.Prop("MaxBatteryCapacityEx", &T::FMaxBatteryCapacityEx, &T::SetMaxBatteryCapacityEx);
}

TStStorageBatteryData::TStStorageBatteryData()
{
    SetDemandType(dtElectricity);
    SetMaxBatteryCapacityEx(QStringLiteral("0"));
}

void TStStorageBatteryData::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TStStorageBatteryData*>(&Dest)) {
        d->MaxBatteryCapacity = MaxBatteryCapacity;
        d->FMaxBatteryCapacityEx = FMaxBatteryCapacityEx;
    }
    TStStorageInletOutletData::AssignTo(Dest);
}

double TStStorageBatteryData::StorageCapacity(TDateTime Time, bool)
{
    if (Time != 0 && !InOperation(Time, false)) return 0;
    // The utilization is a percentage: a formula value of 10 MWh at 80 % gives 8 MWh, which is
    // then converted to the settings' unit.
    return InletOutletMWhToSettings(StorageUtilization() / 100.0 * EvaluateInletOutletFunction(FMaxBatteryCapacityEx, Time));
}

double TStStorageBatteryData::getStartCapacity()
{
    // The formula is evaluated at the start of the calculation; neither the utilization nor the
    // InOperation test of StorageCapacity takes part.
    return InletOutletMWhToSettings(EvaluateInletOutletFunction(FMaxBatteryCapacityEx, StorageCalcStart()));
}

TStatus TStStorageBatteryData::GetStatus()
{
    TStatus result = TStStorageInletOutletData::GetStatus();
    // Skipped when the base already found an error, so the list gets no further message from here.
    // Any milder status is raised to stError if the formula fails.
    if (result != stError && !EvaluateInletOutletFunctionOK(FMaxBatteryCapacityEx)) {
        ErrorlistAdd(GetDataName(), InletOutletText("Error in function maximal battery capacity"));
        result = stError;
    }
    return result;
}

bool TStStorageBatteryData::SymbolUsed(const QString& S) const
{
    return FormulaUsesSymbol(FMaxBatteryCapacityEx, S);
}

void TStStorageBatteryData::HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                                      const QString& newSymbol)
{
    TStStorageInletOutletData::HandleWeatherDataIdChange(oldUID, newUID, oldSymbol, newSymbol);
    // The base has renamed the inlet and outlet formulas; this one is known only here. Left out,
    // it would keep naming a symbol that no longer exists.
    FMaxBatteryCapacityEx = RenameSymbolInFormula(FMaxBatteryCapacityEx, oldSymbol, newSymbol);
}

QList<TKVBaseData*> TStStorageBatteryData::GetReferencesToOtherBaseData()
{
    QList<TKVBaseData*> refs = TStStorageInletOutletData::GetReferencesToOtherBaseData();
    InletOutletSeriesRefs(refs, {&FMaxBatteryCapacityEx}, 0, false);
    return refs;
}

QString TStStorageBatteryData::GetStorageGraphTitle() const { return InletOutletText("Battery storage [MWh]"); }

// --- electric cars -----------------------------------------------------------------------------------------------------

void TStStorageECarsData::DeclareProperties(TPropertyDecl<TStStorageECarsData>& p)
{
    using T = TStStorageECarsData;
    p.Prop("ECarsCapacity", &T::ECarsCapacity, &T::ECarsCapacity).Stored(false);
    p.Prop("ECarsCapacityEX", &T::FECarsCapacityEX, &T::SetECarsCapacityEX);
}

TStStorageECarsData::TStStorageECarsData()
{
    SetDemandType(dtElectricity);
    // Set in the constructor, so a value loaded later from "ChargingRestrictions" replaces it.
    SetChargingRestrictions(crOutflowOnOff);
    SetECarsCapacityEX(QStringLiteral("0"));
}

void TStStorageECarsData::AssignTo(TPersistent& Dest) const
{
    TStStorageInletOutletData::AssignTo(Dest);
    if (auto* d = dynamic_cast<TStStorageECarsData*>(&Dest)) {
        d->ECarsCapacity = ECarsCapacity;
        d->FECarsCapacityEX = FECarsCapacityEX;
    }
}

double TStStorageECarsData::StorageCapacity(TDateTime Time, bool AIncludeNonAvailability)
{
    // Unlike hydro and battery, the caller decides whether non-availability counts; no utilization
    // percentage is applied to the fleet either.
    if (Time != 0 && !InOperation(Time, AIncludeNonAvailability)) return 0;
    return InletOutletMWhToSettings(EvaluateInletOutletFunction(FECarsCapacityEX, Time));
}

double TStStorageECarsData::getStartCapacity()
{
    return EvaluateInletOutletFunction(FECarsCapacityEX, StorageCalcStart());
}

// A capacity formula that fails counts 0: the fleet would look valid without capacity.
TStatus TStStorageECarsData::GetStatus()
{
    TStatus result = TStStorageInletOutletData::GetStatus();
    if (result != stError && !EvaluateInletOutletFunctionOK(FECarsCapacityEX)) {
        ErrorlistAdd(GetDataName(), InletOutletText("Error in function defining the storage capacity"));
        result = stError;
    }
    return result;
}

void TStStorageECarsData::HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                                    const QString& newSymbol)
{
    TStStorageInletOutletData::HandleWeatherDataIdChange(oldUID, newUID, oldSymbol, newSymbol);
    FECarsCapacityEX = RenameSymbolInFormula(FECarsCapacityEX, oldSymbol, newSymbol);
}

QList<TKVBaseData*> TStStorageECarsData::GetReferencesToOtherBaseData()
{
    QList<TKVBaseData*> refs = TStStorageInletOutletData::GetReferencesToOtherBaseData();
    // Covers both ways a series can be used: by symbol in the capacity formula, or by id as the
    // outflow, which for cars is the driving demand.
    InletOutletSeriesRefs(refs, {&FECarsCapacityEX}, GetOutflowTimeSeries(), false);
    return refs;
}

QString TStStorageECarsData::GetStorageGraphTitle() const { return InletOutletText("EVs storage [MWh]"); }
QString TStStorageECarsData::GetOutflowStr() const { return InletOutletText("Driving demand"); }

}  // namespace kx
