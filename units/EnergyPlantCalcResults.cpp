// The monthly and annual results of the units as the units' calculation object
// collates them, the derived figures, the per-unit series and the blow-off series.
#include <algorithm>
#include <cmath>

#include "document/ProjectIDData.h"
#include "document/Setting.h"
#include "platform/rtl/SysUtils.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/MarketsCalc.h"
#include "sites/SitesDataCalc.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/EnergyPlantCalcSupport.h"
#include "units/SolarFieldRating.h"

namespace kx {

// The factor that a value in From is multiplied by to get it in To: from MWh to kWh it is 1000, so
// 2 becomes 2000. A conversion that fails is logged and gives 0, which drops the amount from a
// caller's sum instead of stopping the calculation.
double EpcConversionFactor(TConvType From, TConvType To)
{
    // Equal units need no lookup. Two illegal units are equal as well, but they are excluded here
    // so that they do not pass as a valid factor of 1.
    if (From == To && From != CIllegalConvType) return 1.0;
    InitKXConvUnits();
    try {
        return Convert(1.0, From, To);
    } catch (const std::exception&) {
        SitesCalcLogWarning(QStringLiteral("Conversion error: %1 %2").arg(ConvTypeToDescription(From),
                                                                           ConvTypeToDescription(To)));
        return 0.0;
    }
}

double EpcToHeatEnergy(double Value, const TFuels& Fuel)
{
    // A zero amount returns before the conversion is tried, so a carrier whose unit cannot be
    // converted causes no warning as long as nothing of it flows.
    if (Value == 0) return 0;
    const TSettings* s = Settings();
    // Without settings there is no target unit, and the value stays in the carrier's own unit.
    if (!s) return Value;
    return Value * EpcConversionFactor(Fuel.euFuelEnergy(), KXConvType(s->euHeatStr));
}

namespace {

int32_t EpcFuelCount()
{
    // Without the fuel object the count is 0, so the loops over carriers in the callers simply do
    // not run.
    const TFuelDataCalc* f = GetFuelDataCalc();
    return f ? f->FuelCount() : 0;
}

bool EpcFuelPasses(const TFuelDataCalc* f, int32_t FuelNdx, TFuelCollateType T)
{
    // fctAll passes before the carrier is looked up, so it holds even for an index without a
    // carrier. The other types need the carrier and fail without it.
    if (T == fctAll) return true;
    const TFuels* fuel = f ? f->GetData(FuelNdx) : nullptr;
    if (!fuel) return false;
    // Comparing two booleans covers both remaining cases: fctEnergy passes carriers with a checked
    // heat value, and the other type passes those without one, since false == false is true.
    return (T == fctEnergy) == fuel->GetHeatValueChecked();
}

void EpcCheckIndex(int32_t Ndx)
{
    // Tests the lower bound, which has to happen before the callers cast to uint32_t: -1 would
    // become 4294967295 there. The upper bound is not tested here.
    if (Ndx < 0) throw ERangeError(QStringLiteral("Index out of range (%1)").arg(Ndx));
}

// The priority groups of the unit's own electricity market (1 without markets).
int32_t EpcOwnGroupCount(const TEnergyPlant& U)
{
    const IMarketsCalc* m = GetMarketsCalc();
    // The unit stores its market's unique id, while the group count is asked for by index, hence
    // the translation in between.
    return m ? m->PriorityGroupCount(m->UidToIndex(U.ElectricityMarketID())) : 1;
}

int32_t EpcOwnMarketNdx(const TEnergyPlant& U)
{
    // -1 stands for no market object. GetMEEGCoveringOwnDemand compares this index with the one
    // its caller asks for.
    const IMarketsCalc* m = GetMarketsCalc();
    return m ? m->UidToIndex(U.ElectricityMarketID()) : -1;
}

// For callers that cannot go on without the carrier: a missing one raises instead of giving null.
// The reference points into the fuel object and is not a copy.
const TFuels& EpcFuelAt(int32_t Ndx)
{
    const TFuelDataCalc* f = GetFuelDataCalc();
    const TFuels* fuel = f ? f->GetData(Ndx) : nullptr;
    if (!fuel) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Ndx));
    return *fuel;
}

}  // namespace

// --- month reduction and the annual window -----------------------------------------------------------------

bool TEnergyPlantCalc::FullPeriodCalculated() const
{
    // One unit result without the full period makes the answer false for the whole object. With no
    // unit results at all it is true, as std::all_of is for an empty range.
    return std::all_of(FEnergyPlantRes.begin(), FEnergyPlantRes.end(),
                       [](const auto& r) { return r->InData()->FullPeriodCalculated(); });
}

void TEnergyPlantCalc::SetFullPeriodCalculated(bool Value)
{
    for (auto& r : FEnergyPlantRes) r->InData()->SetFullPeriodCalculated(Value);
}

// Maps a month of the calculation to the month under which the results are stored. If the full
// period was calculated, month 14 stays 14; otherwise one year stands for them all and 14 becomes
// 14 % 12 = 2. A negative month raises, because % would keep its sign.
int32_t TEnergyPlantCalc::ReducedMonth(int32_t M) const
{
    EpcCheckIndex(M);
    return FullPeriodCalculated() ? M : M % 12;
}

// A year here starts at the month in which the calculation starts, which need not be January: year
// 2 begins 24 months after the start time. Without the external conditions the plain index 12 * Y
// is used, so year 2 begins at month 24.
int32_t TEnergyPlantCalc::FirstMonthOfYear(int32_t Y)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return 12 * Y;
    return ext->MonthNdx(IncMonth(ext->CalcStartTime(), 12 * Y));
}

// --- monthly getters ------------------------------------------------------------------------------------------

namespace {

// One unit's matrix entry summed over the carriers that pass (AFuelNdx < 0) or of one.
double EpcFuelCell(TDoubleMat& Mat, int32_t M, int32_t AFuelNdx, TFuelCollateType T)
{
    // M must already be reduced by the caller. The values are added as they stand, with no
    // conversion between the carriers' units; a caller that needs a common unit fetches the
    // carriers one by one, as EpcConvertedFlows does.
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    if (AFuelNdx >= 0)
        return EpcFuelPasses(fuels, AFuelNdx, T) ? Mat.GetItem(uint32_t(M), uint32_t(AFuelNdx)) : 0.0;
    // With stored values 5, 3 and 2, of which the second carrier fails the filter, the sum is 7.
    double s = 0;
    const int32_t n = fuels ? fuels->FuelCount() : 0;
    for (int32_t f = 0; f < n; ++f)
        if (EpcFuelPasses(fuels, f, T)) s += Mat.GetItem(uint32_t(M), uint32_t(f));
    return s;
}

}  // namespace

double TEnergyPlantCalc::GetMFuelConsumption2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx,
                                              TFuelCollateType AFuelColType) const
{
    const int32_t m = ReducedMonth(M);
    // -1 means the sum over the units and has to be caught before GetProdUnit, which is asked for
    // one unit. A unit that is not found counts as 0, not as an error.
    if (ProdUnit == -1) {
        double s = 0;
        for (TEnergyPlant* u : FProdUnits) s += EpcFuelCell(u->MFuelConsumption2(), m, AFuelNdx, AFuelColType);
        return s;
    }
    TEnergyPlant* u = GetProdUnit(ProdUnit);
    return u ? EpcFuelCell(u->MFuelConsumption2(), m, AFuelNdx, AFuelColType) : 0.0;
}

// Follows the same index rules as the consumption getter, on the production matrix: -1 sums over
// units, and a negative carrier index sums over the carriers that pass the type.
double TEnergyPlantCalc::GetMFuelProduction2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx,
                                             TFuelCollateType AFuelColType) const
{
    const int32_t m = ReducedMonth(M);
    if (ProdUnit == -1) {
        double s = 0;
        for (TEnergyPlant* u : FProdUnits) s += EpcFuelCell(u->MFuelProduction2(), m, AFuelNdx, AFuelColType);
        return s;
    }
    TEnergyPlant* u = GetProdUnit(ProdUnit);
    return u ? EpcFuelCell(u->MFuelProduction2(), m, AFuelNdx, AFuelColType) : 0.0;
}

// Here -1 is not turned into a sum over units; GetAFuelConsumptionCap2 runs through the units
// itself for that reason. A negative carrier index still sums over the carriers.
double TEnergyPlantCalc::GetMFuelConsumptionCap2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx) const
{
    const int32_t m = ReducedMonth(M);
    TEnergyPlant* u = GetProdUnit(ProdUnit);
    return u ? EpcFuelCell(u->MFuelConsumptionCap2(), m, AFuelNdx, fctAll) : 0.0;
}

double TEnergyPlantCalc::GetMFuelProdCap2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx) const
{
    const int32_t m = ReducedMonth(M);
    TEnergyPlant* u = GetProdUnit(ProdUnit);
    return u ? EpcFuelCell(u->MFuelProdCap2(), m, AFuelNdx, fctAll) : 0.0;
}

double TEnergyPlantCalc::GetMFuelConsumptionPeak2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx) const
{
    const int32_t m = ReducedMonth(M);
    TEnergyPlant* u = GetProdUnit(ProdUnit);
    if (!u) return 0;
    // A peak is read for one carrier, so a negative index raises here instead of meaning a sum.
    // The test follows the unit test: a missing unit gives 0 whatever the carrier index is.
    EpcCheckIndex(AFuelNdx);
    return u->MFuelConsumptionPeak2().GetItem(uint32_t(m), uint32_t(AFuelNdx));
}

double TEnergyPlantCalc::GetMFuelProductionPeak(int32_t M, int32_t ProdUnit, int32_t AFuelNdx) const
{
    const int32_t m = ReducedMonth(M);
    TEnergyPlant* u = GetProdUnit(ProdUnit);
    if (!u) return 0;
    // The same order as for the consumption peak, so a negative carrier index raises just when the
    // unit exists.
    EpcCheckIndex(AFuelNdx);
    return u->MFuelProductionPeak2().GetItem(uint32_t(m), uint32_t(AFuelNdx));
}

double TEnergyPlantCalc::GetMOperTime(int32_t M, int32_t ProdUnit, int32_t PrioPer) const
{
    const int32_t m = ReducedMonth(M);
    // The sum for one unit, shared by the single-unit and the all-units path. With PrioPer -1 it
    // adds up the priority groups; a given group is read directly, and another negative value
    // raises.
    auto one = [&](TEnergyPlant& u) {
        if (PrioPer != -1) {
            EpcCheckIndex(PrioPer);
            return u.MOperTime().GetItem(uint32_t(m), uint32_t(PrioPer));
        }
        double s = 0;
        // The group count is taken per unit, inside the lambda, because the units may be on
        // different markets with different numbers of groups.
        const int32_t g = EpcOwnGroupCount(u);
        for (int32_t p = 0; p < g; ++p) s += u.MOperTime().GetItem(uint32_t(m), uint32_t(p));
        return s;
    };
    if (ProdUnit == -1) {
        double s = 0;
        for (TEnergyPlant* u : FProdUnits) s += one(*u);
        return s;
    }
    TEnergyPlant* u = GetProdUnit(ProdUnit);
    return u ? one(*u) : 0.0;
}

namespace {
// Shared reader of the results that have one value per month. Arr picks the array from a unit; the
// callers' lambdas spell out a reference as return type, since without it the whole array would be
// copied for one value. m must already be reduced.
template <class F>
double EpcMonthlyVector(const std::vector<TEnergyPlant*>& Units, int32_t ProdUnit, int32_t m, bool AllowAll, F Arr)
{
    // AllowAll decides whether -1 means the sum over the units. Where it is false, -1 falls
    // through to the range test below and gives 0.
    if (ProdUnit == -1 && AllowAll) {
        double s = 0;
        for (TEnergyPlant* u : Units) s += Arr(*u).GetItem(m);
        return s;
    }
    // An index outside the list reads as 0 and does not raise. The test for a negative value comes
    // first, as the cast to size_t would turn it into a huge index.
    if (ProdUnit < 0 || ProdUnit >= int32_t(Units.size())) return 0;
    return Arr(*Units[size_t(ProdUnit)]).GetItem(m);
}
}  // namespace

double TEnergyPlantCalc::GetMTurnOns(int32_t M, int32_t ProdUnit) const
{
    return EpcMonthlyVector(FProdUnits, ProdUnit, ReducedMonth(M), true,
                            [](TEnergyPlant& u) -> TDoubleAr& { return u.MTurnOns(); });
}

double TEnergyPlantCalc::GetMStops(int32_t M, int32_t ProdUnit) const
{
    return EpcMonthlyVector(FProdUnits, ProdUnit, ReducedMonth(M), true,
                            [](TEnergyPlant& u) -> TDoubleAr& { return u.MStops(); });
}

double TEnergyPlantCalc::GetMLoadChanges(int32_t M, int32_t ProdUnit) const
{
    return EpcMonthlyVector(FProdUnits, ProdUnit, ReducedMonth(M), true,
                            [](TEnergyPlant& u) -> TDoubleAr& { return u.MLoadChanges(); });
}

double TEnergyPlantCalc::GetMFullLoadHours(int32_t M, int32_t ProdUnit) const
{
    return EpcMonthlyVector(FProdUnits, ProdUnit, ReducedMonth(M), true,
                            [](TEnergyPlant& u) -> TDoubleAr& { return u.MFullLoadHours(); });
}

double TEnergyPlantCalc::GetMCO2Consum(int32_t M, int32_t ProdUnit) const
{
    // With false for AllowAll, unit -1 gives 0 here. The total over the units is made in
    // GetACO2Consum, which calls this getter once per unit.
    return EpcMonthlyVector(FProdUnits, ProdUnit, ReducedMonth(M), false,
                            [](TEnergyPlant& u) -> TDoubleAr& { return u.MCO2Consum(); });
}

double TEnergyPlantCalc::GetMCO2Prod(int32_t M, int32_t ProdUnit) const
{
    return EpcMonthlyVector(FProdUnits, ProdUnit, ReducedMonth(M), false,
                            [](TEnergyPlant& u) -> TDoubleAr& { return u.MCO2Prod(); });
}

double TEnergyPlantCalc::GetMEEGCoveringOwnDemand(int32_t M, int32_t ProdUnit, int32_t aMarketNdx) const
{
    const int32_t m = ReducedMonth(M);
    TEnergyPlant* u = GetProdUnit(ProdUnit);
    // The unit keeps one series of values, for the market it is on. A question about another
    // market gets 0, so a sum over markets counts the unit once.
    if (!u || EpcOwnMarketNdx(*u) != aMarketNdx) return 0;
    return u->MEEGCoveringOwnDemand().GetItem(m);
}

namespace {
// The consumption (production) of one carrier in the carrier's own unit. A thermal
// value of 0 cannot be divided by: it is reported, not turned into an infinite amount.
double EpcInFuelUnit(double Value, int32_t FuelNdx)
{
    const TFuels& fuel = EpcFuelAt(FuelNdx);
    // A carrier without a checked heat value is not measured as energy, so its amount is already
    // in its own unit and is returned unchanged.
    if (!fuel.GetHeatValueChecked()) return Value;
    const TFuelDataCalc* f = GetFuelDataCalc();
    // EpcFuelAt has raised by now if there is no fuel object, so f is not null here. With a
    // thermal value of 10, an energy of 250 gives an amount of 25.
    const double tv = f->ThermalValueByNdx(FuelNdx);
    if (tv == 0) throw EDivByZero(QStringLiteral("The thermal value of %1 is 0").arg(fuel.GetDataName()));
    return Value / tv;
}
}  // namespace

double TEnergyPlantCalc::GetMFuelConsumptionFuelUnit2(int32_t M, int32_t ProdUnit, int32_t, int32_t AFuelNdx) const
{
    // The name is fetched before the loop, so a missing carrier raises even when there are no
    // units to sum.
    const QString name = EpcFuelAt(AFuelNdx).GetDataName();
    double s = 0;
    for (int32_t u = 0; u < ProductionUnitCount(); ++u) {
        // A negative ProdUnit lets the loop take the units one by one, otherwise a single index
        // passes. Units that cannot use the carrier as input are skipped before the division, so
        // they cannot raise for a zero thermal value.
        if ((ProdUnit >= 0 && u != ProdUnit) || !CanUseThisInputEnergyType(u, name)) continue;
        s += EpcInFuelUnit(GetMFuelConsumption2(M, u, AFuelNdx, fctAll), AFuelNdx);
    }
    return s;
}

double TEnergyPlantCalc::GetMFuelProductionFuelUnit2(int32_t M, int32_t ProdUnit, int32_t, int32_t AFuelNdx) const
{
    const QString name = EpcFuelAt(AFuelNdx).GetDataName();
    double s = 0;
    for (int32_t u = 0; u < ProductionUnitCount(); ++u) {
        // The counterpart of the consumption test, asking for the output side: a unit that just
        // consumes the carrier adds nothing here.
        if ((ProdUnit >= 0 && u != ProdUnit) || !CanUseThisOutputEnergyType(u, name)) continue;
        s += EpcInFuelUnit(GetMFuelProduction2(M, u, AFuelNdx, fctAll), AFuelNdx);
    }
    return s;
}

// --- monthly setters ------------------------------------------------------------------------------------------

namespace {
// The month is stored as given, while the getters reduce it before reading. With the full period
// not calculated, a value written at month 14 is not what the getter returns for 14, since that
// reads month 2; a writer has to use the stored months 0 to 11.
void EpcSetCell(TDoubleMat& Mat, int32_t M, int32_t J, double Value)
{
    EpcCheckIndex(M);
    EpcCheckIndex(J);
    Mat.SetItem(uint32_t(M), uint32_t(J), Value);
}
// The same rule as for the matrices: a negative month raises and the month is not reduced.
void EpcSetMonth(TDoubleAr& Ar, int32_t M, double Value)
{
    EpcCheckIndex(M);
    Ar.SetItem(M, Value);
}
}  // namespace

void TEnergyPlantCalc::SetMFuelConsumption2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx, TFuelCollateType,
                                            double Value)
{
    // A unit that is not found is passed over without an error. The collate type has no part in
    // writing, because a value is stored for one carrier, and a negative carrier index raises.
    if (TEnergyPlant* u = GetProdUnit(ProdUnit)) EpcSetCell(u->MFuelConsumption2(), M, AFuelNdx, Value);
}

void TEnergyPlantCalc::SetMFuelProduction2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx, TFuelCollateType,
                                           double Value)
{
    if (TEnergyPlant* u = GetProdUnit(ProdUnit)) EpcSetCell(u->MFuelProduction2(), M, AFuelNdx, Value);
}

void TEnergyPlantCalc::SetMOperTime(int32_t M, int32_t ProdUnit, int32_t PrioPer, double Value)
{
    // One priority group is written at a time. The -1 that means the sum when reading raises here.
    if (TEnergyPlant* u = GetProdUnit(ProdUnit)) EpcSetCell(u->MOperTime(), M, PrioPer, Value);
}

void TEnergyPlantCalc::SetMTurnOns(int32_t M, int32_t ProdUnit, double Value)
{
    if (TEnergyPlant* u = GetProdUnit(ProdUnit)) EpcSetMonth(u->MTurnOns(), M, Value);
}

void TEnergyPlantCalc::SetMStops(int32_t M, int32_t ProdUnit, double Value)
{
    if (TEnergyPlant* u = GetProdUnit(ProdUnit)) EpcSetMonth(u->MStops(), M, Value);
}

void TEnergyPlantCalc::SetMLoadChanges(int32_t M, int32_t ProdUnit, double Value)
{
    if (TEnergyPlant* u = GetProdUnit(ProdUnit)) EpcSetMonth(u->MLoadChanges(), M, Value);
}

void TEnergyPlantCalc::SetMFullLoadHours(int32_t M, int32_t ProdUnit, double Value)
{
    if (TEnergyPlant* u = GetProdUnit(ProdUnit)) EpcSetMonth(u->MFullLoadHours(), M, Value);
}

void TEnergyPlantCalc::SetMEEGCoveringOwnDemand(int32_t M, int32_t ProdUnit, int32_t aMarketNdx, double Value)
{
    TEnergyPlant* u = GetProdUnit(ProdUnit);
    if (!u) return;
    const IMarketsCalc* markets = GetMarketsCalc();
    // The caller gives an index and the unit holds a unique id, so the index is translated first;
    // without markets the id is taken as 0.
    const uint32_t id = markets ? markets->IndexToUId(aMarketNdx) : 0u;
    // Mirrors the getter: the value is kept just when the market is the unit's own, so writing for
    // another market cannot overwrite it.
    if (u->ElectricityMarketID() == id) EpcSetMonth(u->MEEGCoveringOwnDemand(), M, Value);
}

void TEnergyPlantCalc::SetMCO2Consum(int32_t M, int32_t ProdUnit, double Value)
{
    // Without units the call is ignored, and that has to be settled before ProdAt, which returns a
    // reference and so has no null to report a missing unit with.
    if (FProdUnits.empty()) return;
    EpcSetMonth(ProdAt(ProdUnit).MCO2Consum(), M, Value);
}

void TEnergyPlantCalc::SetMCO2Prod(int32_t M, int32_t ProdUnit, double Value)
{
    if (FProdUnits.empty()) return;
    EpcSetMonth(ProdAt(ProdUnit).MCO2Prod(), M, Value);
}

void TEnergyPlantCalc::SetMFuelConsumptionCap2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx, double Value)
{
    // The index goes straight to ProdAt, also when there are no units, so this and the other
    // capacity and peak setters must be given the index of an existing unit.
    EpcSetCell(ProdAt(ProdUnit).MFuelConsumptionCap2(), M, AFuelNdx, Value);
}

void TEnergyPlantCalc::SetMFuelProdCap2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx, double Value)
{
    EpcSetCell(ProdAt(ProdUnit).MFuelProdCap2(), M, AFuelNdx, Value);
}

void TEnergyPlantCalc::SetMFuelConsumptionPeak2(int32_t M, int32_t ProdUnit, int32_t AFuelNdx, double Value)
{
    EpcSetCell(ProdAt(ProdUnit).MFuelConsumptionPeak2(), M, AFuelNdx, Value);
}

void TEnergyPlantCalc::SetMFuelProductionPeak(int32_t M, int32_t ProdUnit, int32_t AFuelNdx, double Value)
{
    EpcSetCell(ProdAt(ProdUnit).MFuelProductionPeak2(), M, AFuelNdx, Value);
}

// --- annual getters -------------------------------------------------------------------------------------------

namespace {
// Adds the twelve months from m0 on. The monthly getters reduce the month themselves, so the
// window may cross the end of the stored year: with m0 = 27 the months 27 to 38 are read as 3 to
// 11 and then 0 to 2, each stored month once.
template <class F>
double EpcYearSum(int32_t m0, F Monthly)
{
    double s = 0;
    for (int32_t m = m0; m < m0 + 12; ++m) s += Monthly(m);
    return s;
}
}  // namespace

double TEnergyPlantCalc::GetAFuelConsumption2(int32_t Y, int32_t ProdUnit, int32_t AFuelNdx,
                                              TFuelCollateType AFuelColType) const
{
    // The unit, carrier and type go unchanged to the monthly getter, so its meanings of -1 hold
    // for the year as well.
    return EpcYearSum(FirstMonthOfYear(Y),
                      [&](int32_t m) { return GetMFuelConsumption2(m, ProdUnit, AFuelNdx, AFuelColType); });
}

double TEnergyPlantCalc::GetAFuelProduction2(int32_t Y, int32_t ProdUnit, int32_t AFuelNdx,
                                             TFuelCollateType AFuelColType) const
{
    return EpcYearSum(FirstMonthOfYear(Y),
                      [&](int32_t m) { return GetMFuelProduction2(m, ProdUnit, AFuelNdx, AFuelColType); });
}

double TEnergyPlantCalc::GetAFuelConsumptionCap2(int32_t Y, int32_t ProdUnit, int32_t AFuelNdx) const
{
    const int32_t m0 = FirstMonthOfYear(Y);
    // The monthly capacity getter knows no sum over units, so -1 is resolved here by adding the
    // year of each unit.
    if (ProdUnit != -1)
        return EpcYearSum(m0, [&](int32_t m) { return GetMFuelConsumptionCap2(m, ProdUnit, AFuelNdx); });
    double s = 0;
    for (int32_t u = 0; u < ProductionUnitCount(); ++u)
        s += EpcYearSum(m0, [&](int32_t m) { return GetMFuelConsumptionCap2(m, u, AFuelNdx); });
    return s;
}

double TEnergyPlantCalc::GetAFuelConsumptionFuelUnit2(int32_t Y, int32_t ProdUnit, int32_t SiteNdx,
                                                      int32_t AFuelNdx) const
{
    // Converting month by month gives the year's amount in the carrier's own unit; a zero thermal
    // value raises from inside the sum.
    return EpcYearSum(FirstMonthOfYear(Y),
                      [&](int32_t m) { return GetMFuelConsumptionFuelUnit2(m, ProdUnit, SiteNdx, AFuelNdx); });
}

double TEnergyPlantCalc::GetAFuelProductionFuelUnit2(int32_t Y, int32_t ProdUnit, int32_t SiteNdx,
                                                     int32_t AFuelNdx) const
{
    return EpcYearSum(FirstMonthOfYear(Y),
                      [&](int32_t m) { return GetMFuelProductionFuelUnit2(m, ProdUnit, SiteNdx, AFuelNdx); });
}

double TEnergyPlantCalc::GetAOperTime(int32_t Y, int32_t ProdUnit, int32_t PrioPer) const
{
    // PrioPer -1 passes through and gives the hours of the unit's own priority groups together.
    // With ProdUnit -1 the hours of the units are added, so the result can exceed the hours in a
    // year.
    return EpcYearSum(FirstMonthOfYear(Y), [&](int32_t m) { return GetMOperTime(m, ProdUnit, PrioPer); });
}

double TEnergyPlantCalc::GetATurnOns(int32_t Y, int32_t ProdUnit) const
{
    return EpcYearSum(FirstMonthOfYear(Y), [&](int32_t m) { return GetMTurnOns(m, ProdUnit); });
}

double TEnergyPlantCalc::GetAStops(int32_t Y, int32_t ProdUnit) const
{
    return EpcYearSum(FirstMonthOfYear(Y), [&](int32_t m) { return GetMStops(m, ProdUnit); });
}

double TEnergyPlantCalc::GetAFullLoadHours(int32_t Y, int32_t ProdUnit) const
{
    return EpcYearSum(FirstMonthOfYear(Y), [&](int32_t m) { return GetMFullLoadHours(m, ProdUnit); });
}

double TEnergyPlantCalc::GetACO2Consum(int32_t Y, int32_t APUndx) const
{
    const int32_t m0 = FirstMonthOfYear(Y);
    // -1 must not reach GetMCO2Consum, which would answer 0 for it; the total is built from the
    // single units below.
    if (APUndx != -1) return EpcYearSum(m0, [&](int32_t m) { return GetMCO2Consum(m, APUndx); });
    double s = 0;
    for (int32_t u = 0; u < ProductionUnitCount(); ++u)
        s += EpcYearSum(m0, [&](int32_t m) { return GetMCO2Consum(m, u); });
    return s;
}

double TEnergyPlantCalc::GetACO2Prod(int32_t Y, int32_t APUndx) const
{
    const int32_t m0 = FirstMonthOfYear(Y);
    // The production follows the same split between one unit and the total as the consumption.
    if (APUndx != -1) return EpcYearSum(m0, [&](int32_t m) { return GetMCO2Prod(m, APUndx); });
    double s = 0;
    for (int32_t u = 0; u < ProductionUnitCount(); ++u)
        s += EpcYearSum(m0, [&](int32_t m) { return GetMCO2Prod(m, u); });
    return s;
}

double TEnergyPlantCalc::GetAEEGCoveringOwnDemand(int32_t Y, int32_t ProdUnit, int32_t, int32_t MarketNdx) const
{
    const int32_t m0 = FirstMonthOfYear(Y);
    // In the total below, a unit on another market than MarketNdx adds 0, because the monthly
    // getter compares the markets.
    if (ProdUnit != -1)
        return EpcYearSum(m0, [&](int32_t m) { return GetMEEGCoveringOwnDemand(m, ProdUnit, MarketNdx); });
    double s = 0;
    for (int32_t u = 0; u < ProductionUnitCount(); ++u)
        s += EpcYearSum(m0, [&](int32_t m) { return GetMEEGCoveringOwnDemand(m, u, MarketNdx); });
    return s;
}

double TEnergyPlantCalc::GetAFuelConsumptionPeak2(int32_t Y, int32_t ProdUnit, int32_t AFuelNdx) const
{
    const int32_t m0 = FirstMonthOfYear(Y);
    const int32_t n = EpcFuelCount();
    // The search starts at 0, so a year without peaks gives 0 and a negative value does not show.
    double best = 0;
    for (int32_t m = m0; m < m0 + 12; ++m) {
        double v = 0;
        if (AFuelNdx >= 0) {
            v = GetMFuelConsumptionPeak2(m, ProdUnit, AFuelNdx);
        } else {
            // For a negative carrier index the carriers' peaks are added within the month before
            // the months are compared. With peaks of 5 and 1 in one month and 2 and 6 in the next,
            // the sums are 6 and 8 and the result is 8, not 5 + 6 = 11.
            for (int32_t f = 0; f < n; ++f) v += GetMFuelConsumptionPeak2(m, ProdUnit, f);
        }
        best = std::max(best, v);
    }
    return best;
}

double TEnergyPlantCalc::GetAFuelProductionPeak(int32_t Y, int32_t ProdUnit, int32_t AFuelNdx) const
{
    const int32_t m0 = FirstMonthOfYear(Y);
    double best = 0;
    // There is no sum over carriers on this side: a negative carrier index reaches the monthly
    // getter and raises if the unit exists.
    for (int32_t m = m0; m < m0 + 12; ++m) best = std::max(best, GetMFuelProductionPeak(m, ProdUnit, AFuelNdx));
    return best;
}

double TEnergyPlantCalc::AEnergyTypeConsumption(int32_t Year, int32_t ProdUnit, int32_t, int32_t,
                                                uint32_t aFuelId) const
{
    const TFuelDataCalc* f = GetFuelDataCalc();
    const int32_t ndx = f ? f->UIDToNdx(aFuelId) : -1;
    // An unknown carrier has no consumption (its index -1 would sum every carrier).
    if (ndx < 0) return 0;
    // For one unit the carrier must be allowed as its input; for -1 the test is left out, since it
    // is asked per unit.
    if (ProdUnit != -1 && !CanUseThisInputEnergyType(ProdUnit, f->IndexToDataName(ndx))) return 0;
    // fctEnergy makes a carrier without a checked heat value count as 0, even when the unit
    // consumes an amount of it.
    return GetAFuelConsumption2(Year, ProdUnit, ndx, fctEnergy);
}

double TEnergyPlantCalc::AEnergyTypeProduction(int32_t Year, int32_t ProdUnit, int32_t, int32_t,
                                               uint32_t aFuelId) const
{
    const TFuelDataCalc* f = GetFuelDataCalc();
    const int32_t ndx = f ? f->UIDToNdx(aFuelId) : -1;
    if (ndx < 0) return 0;
    // Asks for the output side, so a carrier that the unit just consumes gives 0 here.
    if (ProdUnit != -1 && !CanUseThisOutputEnergyType(ProdUnit, f->IndexToDataName(ndx))) return 0;
    return GetAFuelProduction2(Year, ProdUnit, ndx, fctEnergy);
}

// --- derived figures --------------------------------------------------------------------------------------------

namespace {
// Consumption and production of the carriers that the unit consumes (produces), in the
// settings' heat energy unit, from a getter of one carrier.
template <class Cons, class Prod>
void EpcConvertedFlows(const TEnergyPlant& U, Cons C, Prod P, double& SumC, double& SumP, bool& AnyProduced)
{
    // The outputs are cleared first, so the callers need not set them. The getters are called just
    // for the carriers flagged on the unit, and the amounts are converted one by one because the
    // carriers may have different energy units.
    SumC = SumP = 0;
    AnyProduced = false;
    const int32_t n = EpcFuelCount();
    for (int32_t f = 0; f < n; ++f) {
        const TFuels& fuel = EpcFuelAt(f);
        if (U.FuelConsumptionByNdx(f)) SumC += EpcToHeatEnergy(C(f), fuel);
        if (U.FuelProductionByNdx(f)) {
            // Records that a produced carrier exists, even if its amount is 0.
            // GetAUtilzationFactor uses this to decide whether the output capacity counts.
            AnyProduced = true;
            SumP += EpcToHeatEnergy(P(f), fuel);
        }
    }
}
}  // namespace

double TEnergyPlantCalc::GetMTotalEfficiency(int32_t M, int32_t ProdUnit) const
{
    // ProdAt needs one real unit, so -1 does not stand for the whole plant here.
    const TEnergyPlant& u = ProdAt(ProdUnit);
    double c = 0, p = 0;
    bool any = false;
    EpcConvertedFlows(
        u, [&](int32_t f) { return GetMFuelConsumption2(M, ProdUnit, f, fctAll); },
        [&](int32_t f) { return GetMFuelProduction2(M, ProdUnit, f, fctAll); }, c, p, any);
    // A percentage: 170 produced from 200 consumed gives 85. Without consumption the result is 0
    // and there is no division.
    return c > 0 ? 100.0 * p / c : 0.0;
}

double TEnergyPlantCalc::GetATotalEfficiency(int32_t Y, int32_t ProdUnit) const
{
    const TEnergyPlant& u = ProdAt(ProdUnit);
    double c = 0, p = 0;
    bool any = false;
    EpcConvertedFlows(
        u, [&](int32_t f) { return GetAFuelConsumption2(Y, ProdUnit, f, fctAll); },
        [&](int32_t f) { return GetAFuelProduction2(Y, ProdUnit, f, fctAll); }, c, p, any);
    // The ratio of the year's sums, not the mean of the monthly percentages, so months with large
    // flows weigh more.
    return c > 0 ? 100.0 * p / c : 0.0;
}

namespace {
// A plain factor, not a percentage: 300 from 100 gives 3. With nothing consumed the answer is 0
// instead of a division by zero.
double EpcRatio(double P, double C)
{
    return C > 0 ? P / C : 0.0;
}
bool EpcIsChiller(const TEnergyPlant& U)
{
    // A unit without a state 0 fails before its type is looked at, and its coefficient of
    // performance is then 0.
    return U.State0() && (U.PUType() == puAbsorpCool || U.PUType() == puElectricalCool);
}
bool EpcIsHeatPump(const TEnergyPlant& U)
{
    return U.State0() && U.PUType() == puElHeatPump;
}
}  // namespace

double TEnergyPlantCalc::GetMCOPCooling(int32_t M, int32_t ProdUnit) const
{
    if (!EpcIsChiller(ProdAt(ProdUnit))) return 0;
    // Carrier index -1 sums the unit's carriers. fctEnergy leaves out those without a checked heat
    // value, whose amounts are not energies and would distort the ratio.
    return EpcRatio(GetMFuelProduction2(M, ProdUnit, -1, fctEnergy), GetMFuelConsumption2(M, ProdUnit, -1, fctEnergy));
}

double TEnergyPlantCalc::GetACOPCooling(int32_t Y, int32_t ProdUnit) const
{
    if (!EpcIsChiller(ProdAt(ProdUnit))) return 0;
    return EpcRatio(GetAFuelProduction2(Y, ProdUnit, -1, fctEnergy), GetAFuelConsumption2(Y, ProdUnit, -1, fctEnergy));
}

double TEnergyPlantCalc::GetMCOPHeat(int32_t M, int32_t ProdUnit) const
{
    if (!EpcIsHeatPump(ProdAt(ProdUnit))) return 0;
    // Unlike the cooling figure this one takes in every carrier of the unit, with or without a
    // checked heat value.
    return EpcRatio(GetMFuelProduction2(M, ProdUnit, -1, fctAll), GetMFuelConsumption2(M, ProdUnit, -1, fctAll));
}

double TEnergyPlantCalc::GetACOPHeat(int32_t Y, int32_t ProdUnit) const
{
    if (!EpcIsHeatPump(ProdAt(ProdUnit))) return 0;
    return EpcRatio(GetAFuelProduction2(Y, ProdUnit, -1, fctAll), GetAFuelConsumption2(Y, ProdUnit, -1, fctAll));
}

namespace {

// One "Fuel" entry of a power-curve point that the capacity sums add.
struct TEpcCapacityCell {
    // Points into the unit's power curve and does not own the element, so a cell is valid just as
    // long as the curve is not rebuilt.
    const TPowerCurveElement* Element = nullptr;
    double Factor = 0;  // to the settings' heat power unit
};

// The capacity of the month from power-curve point 0, in the settings' heat power
// unit times hours.
double EpcMonthCapacity(TEnergyPlantCalc& Calc, TEnergyPlant& U, int32_t M, bool Output)
{
    // Walks through the month in calculation steps, adds what the curve point could deliver or
    // take in each step, and turns the sum into power times hours. If the state, curve, external
    // conditions or fuels are missing, the capacity is 0.
    TOperState* st = U.State0();
    TExtCondCalc* ext = GetExtCondCalc();
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TProjectID* pid = EpcProjectID();
    if (!st || st->PowerCurve().Count() == 0 || !ext || !fuels) return 0;
    // Such curves have no output capacity by this method. The input side is still calculated, and
    // GetMUtilzationFactor then falls back on it.
    if (Output && st->AnyPowercurvesWithPaP()) return 0;
    TPowerCurve& pc = st->PowerCurve().Items(0);
    // The refresh must precede the collecting of cells: the cells keep pointers into the curve and
    // factors taken from its power units, and the formulas have to be compiled before they are
    // evaluated in the loop.
    pc.UpDateGetpuUnits();
    Calc.UpdatePowerUnitsInAllPowercurves(&U, false);
    const TSettings* s = Settings();
    const TConvType heatPower = s ? KXConvType(s->puHeatStr) : CIllegalConvType;
    std::vector<TEpcCapacityCell> cells;
    TEnergyTypesColl& et = pc.energyTypes();
    for (int32_t i = 0; i < et.Count(); ++i) {
        const TenergyType& e = et.Items(i);
        if (e.eType() != kEnergyTypeFuel) continue;
        const TFuels* fuel = fuels->DataNameToData(e.eName());
        if (!fuel) continue;
        const int32_t ndx = fuels->UIDToNdx(fuel->UniqueID());
        // An entry of the curve counts just when the unit consumes or produces the carrier on the
        // side asked for.
        if (Output ? !U.FuelProductionByNdx(ndx) : !U.FuelConsumptionByNdx(ndx)) continue;
        const TPowerCurveElement& el = Output ? e.Output() : e.Input();
        // An element with its own power unit is converted from that unit. Otherwise its value is
        // an amount of the carrier, and the carrier's thermal value turns it into heat power.
        const double factor = el.UsepuAsString() ? EpcConversionFactor(el.GetpuPowerUnit(), heatPower)
                                                 : double(fuel->ThermalValueInSettingUnitCalculated);
        cells.push_back({&el, factor});
    }
    // Without a project identification hourly steps are assumed.
    const int32_t stepMinutes = pid ? pid->CalcPeriodLengthMinutes() : 60;
    // A step length of 0 or less must leave here, because the time in the loop below would then
    // not advance to the end of the month and the loop would not finish.
    if (cells.empty() || stepMinutes <= 0) return 0;
    const TDateTime begin = ext->MonthNdxToTime(M);
    // The last month is cut off where the calculation ends: if that is halfway through the month,
    // just the steps of the first half count.
    const TDateTime end = std::min(ext->CalcEndTime(), ext->MonthNdxToTime(M + 1));
    // Times are counted in days, and a day has 1440 minutes: a step of 60 minutes is 1/24 of a
    // day.
    const double step = stepMinutes / 1440.0;
    // A collector's output cell gives the hour's yield, all of which it delivers: its
    // capacity is its rating (MW) in every step.
    const bool collector = Output && (U.PUType() == puSolarCollector || U.PUType() == puTubeSolarCollector);
    // Worked out once, as the rating does not depend on the time. It is added once per step
    // however many output cells there are; a collector without an output cell has already returned
    // 0.
    const double rated =
        collector ? SolarCollectorRatedPowerMW(U.SolarUnit()) * EpcConversionFactor(KXConvType(QStringLiteral("MW")), heatPower)
                  : 0.0;
    double sum = 0;
    // Times from a step count, not by repeated addition, so that long months do not drift.
    for (int64_t k = 0;; ++k) {
        const TDateTime t = begin + double(k) * step;
        // The end is excluded, so a step that starts exactly at the month's end belongs to the
        // next month and is not counted twice.
        if (!(t < end)) break;
        if (collector) {
            sum += rated;
            continue;
        }
        for (const TEpcCapacityCell& c : cells) {
            // An element with an expression can change from step to step and is evaluated at the
            // time t; a fixed one gives the same value throughout.
            const double v =
                c.Element->UseEX() ? pc.GetPowerValue(*c.Element, t, c.Element->PCElemExpr.get()) : c.Element->Value();
            sum += v * c.Factor;
        }
    }
    // Each step lasts stepMinutes / 60 hours. Four steps of 15 minutes at a power of 10 add up to
    // 40, and 40 * 15 / 60 = 10, the capacity of that one hour.
    return sum * stepMinutes / 60.0;
}

}  // namespace

double TEnergyPlantCalc::CalcMFuelInputCapacity(int32_t M, int32_t Plant) const
{
    // The cast is needed because the calculation refreshes the unit's curves and formulas, so this
    // const method does change the unit's compiled state. M is not reduced: it is turned into real
    // dates, on which the number of steps and the time-dependent values rest.
    return EpcMonthCapacity(const_cast<TEnergyPlantCalc&>(*this), ProdAt(Plant), M, false);
}

double TEnergyPlantCalc::CalcMFuelOutputCapacity(int32_t M, int32_t Plant) const
{
    return EpcMonthCapacity(const_cast<TEnergyPlantCalc&>(*this), ProdAt(Plant), M, true);
}

double TEnergyPlantCalc::GetMUtilzationFactor(int32_t M, int32_t ProdUnit) const
{
    // The result is production over output capacity in percent, for example 600 of 1000 gives 60.
    // Consumption over input capacity takes its place when there is no output capacity or nothing
    // was produced.
    const double cout = CalcMFuelOutputCapacity(M, ProdUnit);
    const double cin = CalcMFuelInputCapacity(M, ProdUnit);
    const int32_t n = EpcFuelCount();
    double a = 0, b = 0;
    if (cout > 0) {
        for (int32_t f = 0; f < n; ++f) a += EpcToHeatEnergy(GetMFuelProduction2(M, ProdUnit, f, fctAll), EpcFuelAt(f));
        b = cout;
    }
    // True also when the block above was skipped, as a is still 0 then. The small limit treats
    // rounding remains as no production, and numerator and denominator are replaced together so
    // that both describe the input side.
    if (std::fabs(a) < 1e-12) {
        a = 0;
        for (int32_t f = 0; f < n; ++f)
            a += EpcToHeatEnergy(GetMFuelConsumption2(M, ProdUnit, f, fctAll), EpcFuelAt(f));
        b = cin;
    }
    // Without a capacity on the chosen side the figure is 0.
    return std::fabs(b) < 1e-12 ? 0.0 : 100.0 * a / b;
}

double TEnergyPlantCalc::GetAUtilzationFactor(int32_t Y, int32_t ProdUnit) const
{
    TEnergyPlant& u = ProdAt(ProdUnit);
    // For these curves the annual figure is 0 as a whole, while the monthly one still uses the
    // input side.
    if (u.State0() && u.State0()->AnyPowercurvesWithPaP()) return 0;
    const int32_t m0 = FirstMonthOfYear(Y);
    double sumOut = 0, sumIn = 0;
    // The months are not reduced here, so each capacity is calculated for its real dates, as the
    // two capacity methods need.
    for (int32_t m = m0; m < m0 + 12; ++m) {
        sumOut += CalcMFuelOutputCapacity(m, ProdUnit);
        sumIn += CalcMFuelInputCapacity(m, ProdUnit);
    }
    double c = 0, p = 0;
    bool anyProduced = false;
    EpcConvertedFlows(
        u, [&](int32_t f) { return GetAFuelConsumption2(Y, ProdUnit, f, fctAll); },
        [&](int32_t f) { return GetAFuelProduction2(Y, ProdUnit, f, fctAll); }, c, p, anyProduced);
    // Sums are divided, not monthly percentages averaged: 100 of 200 and 300 of 400 give 400 /
    // 600, about 66.7, and not the mean of 50 and 75.
    double a = p, b = anyProduced ? sumOut : 0.0;
    // As in the monthly figure, a unit that produced nothing is judged by its input side.
    if (std::fabs(a) < 1e-12) {
        a = c;
        b = sumIn;
    }
    return std::fabs(b) < 1e-12 ? 0.0 : 100.0 * a / b;
}

// --- per-unit series ----------------------------------------------------------------------------------------------

namespace {
TTimeValue* EpcUnitSeries(TEnergyPlant* U, int32_t Family, int32_t Y)
{
    // The negative year is rejected before the cast to size_t below, where it would become a huge
    // index.
    if (!U || Y < 0) return nullptr;
    const TYearSeries& ys = U->YearSeries(Family);
    // A year beyond the stored ones gives nullptr. The pointer is borrowed: the unit's list keeps
    // the series, so callers must not delete it.
    return size_t(Y) < ys.size() ? ys[size_t(Y)].get() : nullptr;
}
}  // namespace

TTimeValue* TEnergyPlantCalc::GetAHoursOfOperationTimeSeries(int32_t Y, int32_t ProdUnit) const
{
    // This getter and those after it differ just in the family they name; a missing unit, year or
    // series gives nullptr, which the caller has to test.
    return EpcUnitSeries(GetProdUnit(ProdUnit), TEnergyPlant::yfHoursOfOperation, Y);
}
TTimeValue* TEnergyPlantCalc::GetALoadChangeTimeSeries(int32_t Y, int32_t ProdUnit) const
{
    return EpcUnitSeries(GetProdUnit(ProdUnit), TEnergyPlant::yfLoadChange, Y);
}
TTimeValue* TEnergyPlantCalc::GetAStartTimeSeries(int32_t Y, int32_t ProdUnit) const
{
    return EpcUnitSeries(GetProdUnit(ProdUnit), TEnergyPlant::yfStart, Y);
}
TTimeValue* TEnergyPlantCalc::GetAStopTimeSeries(int32_t Y, int32_t ProdUnit) const
{
    return EpcUnitSeries(GetProdUnit(ProdUnit), TEnergyPlant::yfStop, Y);
}
TTimeValue* TEnergyPlantCalc::GetFullLoadHourTimeSeries(int32_t Y, int32_t ProdUnit) const
{
    return EpcUnitSeries(GetProdUnit(ProdUnit), TEnergyPlant::yfFullLoadHour, Y);
}
TTimeValue* TEnergyPlantCalc::GetFullLoadHourAccTimeSeries(int32_t Y, int32_t ProdUnit) const
{
    return EpcUnitSeries(GetProdUnit(ProdUnit), TEnergyPlant::yfFullLoadHourAcc, Y);
}
TTimeValue* TEnergyPlantCalc::GetAEEGCoveringOwnDemandTimeSeries2018(int32_t Y, int32_t ProdUnit) const
{
    return EpcUnitSeries(GetProdUnit(ProdUnit), TEnergyPlant::yfEEGCoveringOwnDemand, Y);
}

void TEnergyPlantCalc::SetAHoursOfOperationTimeSeries(int32_t Y, int32_t ProdUnit, std::unique_ptr<TTimeValue> Value)
{
    // Ownership moves to the unit. While the getters answer nullptr for a missing unit, the
    // setters go through ProdAt and need an existing one.
    ProdAt(ProdUnit).SetYearSeries(TEnergyPlant::yfHoursOfOperation, Y, std::move(Value));
}
void TEnergyPlantCalc::SetALoadChangeTimeSeries(int32_t Y, int32_t ProdUnit, std::unique_ptr<TTimeValue> Value)
{
    ProdAt(ProdUnit).SetYearSeries(TEnergyPlant::yfLoadChange, Y, std::move(Value));
}
void TEnergyPlantCalc::SetAStartTimeSeries(int32_t Y, int32_t ProdUnit, std::unique_ptr<TTimeValue> Value)
{
    ProdAt(ProdUnit).SetYearSeries(TEnergyPlant::yfStart, Y, std::move(Value));
}
void TEnergyPlantCalc::SetAStopTimeSeries(int32_t Y, int32_t ProdUnit, std::unique_ptr<TTimeValue> Value)
{
    ProdAt(ProdUnit).SetYearSeries(TEnergyPlant::yfStop, Y, std::move(Value));
}
void TEnergyPlantCalc::SetFullLoadHourTimeSeries(int32_t Y, int32_t ProdUnit, std::unique_ptr<TTimeValue> Value)
{
    ProdAt(ProdUnit).SetYearSeries(TEnergyPlant::yfFullLoadHour, Y, std::move(Value));
}
void TEnergyPlantCalc::SetFullLoadHourAccTimeSeries(int32_t Y, int32_t ProdUnit, std::unique_ptr<TTimeValue> Value)
{
    ProdAt(ProdUnit).SetYearSeries(TEnergyPlant::yfFullLoadHourAcc, Y, std::move(Value));
}
void TEnergyPlantCalc::SetAEEGCoveringOwnDemandTimeSeries2018(int32_t Y, int32_t ProdUnit,
                                                              std::unique_ptr<TTimeValue> Value)
{
    ProdAt(ProdUnit).SetYearSeries(TEnergyPlant::yfEEGCoveringOwnDemand, Y, std::move(Value));
}

// --- power and capacity series per energy type --------------------------------------------------------------------

namespace {
// What a year outside the stored list does. The choice differs between the getters below, so a
// caller must know which of them can raise.
enum class TEpcOutside { Nil, Raise };

// The series of the energy type and year; nullptr without an entry; a year outside the
// list gives nullptr or raises.
TTimeValue* EpcTypeSeries(const TFuelSeriesDic* D, const QString& AEnergyType, int32_t YNdx, TEpcOutside Outside)
{
    // Neither a missing dictionary nor a missing energy type raises, whatever Outside says; it
    // governs the year alone.
    if (!D) return nullptr;
    const auto it = D->find(AEnergyType);
    if (it == D->end()) return nullptr;
    if (YNdx < 0 || size_t(YNdx) >= it->second.size()) {
        if (Outside == TEpcOutside::Raise)
            throw ERangeError(QStringLiteral("Year index %1 outside the series of %2").arg(YNdx).arg(AEnergyType));
        return nullptr;
    }
    return it->second[size_t(YNdx)].get();
}

double EpcTypeValue(const TFuelSeriesDic* D, const QString& AEnergyType, int32_t YNdx, TDateTime Adt,
                    TEpcOutside Outside)
{
    // A missing series reads as 0, so the caller cannot tell it from a stored value of 0.
    const TTimeValue* ts = EpcTypeSeries(D, AEnergyType, YNdx, Outside);
    return ts ? ts->Value(Adt) : 0.0;
}
}  // namespace

TTimeValue* TEnergyPlantCalc::AGetPowerInputTimeSeries2(int32_t AProdUnitNdx, const QString& AEnergyType,
                                                        int32_t YNdx) const
{
    const TEnergyPlant* u = GetProdUnit(AProdUnitNdx);
    // A year outside the list gives nullptr for this power series, although
    // AGetPowerInputTimeSeriesValue raises for the same year.
    return u ? EpcTypeSeries(u->PowerInputTimeSeries.get(), AEnergyType, YNdx, TEpcOutside::Nil) : nullptr;
}

TTimeValue* TEnergyPlantCalc::AGetPowerOutputTimeSeries2(int32_t AProdUnitNdx, const QString& AEnergyType,
                                                         int32_t YNdx) const
{
    const TEnergyPlant* u = GetProdUnit(AProdUnitNdx);
    return u ? EpcTypeSeries(u->PowerOutputTimeSeries.get(), AEnergyType, YNdx, TEpcOutside::Nil) : nullptr;
}

TTimeValue* TEnergyPlantCalc::AGetCapInputTimeSeries2(int32_t AProdUnitNdx, const QString& AEnergyType,
                                                      int32_t YNdx) const
{
    const TEnergyPlant* u = GetProdUnit(AProdUnitNdx);
    // For capacities a wrong year raises once the energy type has an entry; without an entry the
    // answer is still nullptr.
    return u ? EpcTypeSeries(u->CapInputTimeSeries.get(), AEnergyType, YNdx, TEpcOutside::Raise) : nullptr;
}

TTimeValue* TEnergyPlantCalc::AGetCapOutputTimeSeries2(int32_t AProdUnitNdx, const QString& AEnergyType,
                                                       int32_t YNdx) const
{
    const TEnergyPlant* u = GetProdUnit(AProdUnitNdx);
    return u ? EpcTypeSeries(u->CapOutputTimeSeries.get(), AEnergyType, YNdx, TEpcOutside::Raise) : nullptr;
}

double TEnergyPlantCalc::AGetPowerInputTimeSeriesValue(int32_t AProdUnitNdx, const QString& AEnergyType,
                                                       int32_t YNdx, TDateTime Adt) const
{
    const TEnergyPlant* u = GetProdUnit(AProdUnitNdx);
    // Raises for a year outside the list, whereas the output counterpart below returns 0.
    return u ? EpcTypeValue(u->PowerInputTimeSeries.get(), AEnergyType, YNdx, Adt, TEpcOutside::Raise) : 0.0;
}

double TEnergyPlantCalc::AGetPowerOutputTimeSeriesValue(int32_t AProdUnitNdx, const QString& AEnergyType,
                                                        int32_t YNdx, TDateTime Adt) const
{
    const TEnergyPlant* u = GetProdUnit(AProdUnitNdx);
    return u ? EpcTypeValue(u->PowerOutputTimeSeries.get(), AEnergyType, YNdx, Adt, TEpcOutside::Nil) : 0.0;
}

double TEnergyPlantCalc::AGetCapInputTimeSeriesValue(int32_t AProdUnitNdx, const QString& AEnergyType, int32_t YNdx,
                                                     TDateTime Adt) const
{
    const TEnergyPlant* u = GetProdUnit(AProdUnitNdx);
    return u ? EpcTypeValue(u->CapInputTimeSeries.get(), AEnergyType, YNdx, Adt, TEpcOutside::Raise) : 0.0;
}

double TEnergyPlantCalc::AGetCapOutputTimeSeriesValue(int32_t AProdUnitNdx, const QString& AEnergyType,
                                                      int32_t YNdx, TDateTime Adt) const
{
    const TEnergyPlant* u = GetProdUnit(AProdUnitNdx);
    // Returns 0 for a year outside the list, though AGetCapOutputTimeSeries2 raises there.
    return u ? EpcTypeValue(u->CapOutputTimeSeries.get(), AEnergyType, YNdx, Adt, TEpcOutside::Nil) : 0.0;
}

bool TEnergyPlantCalc::AnyInputOutPowerTimeseriesPresent() const
{
    return std::any_of(FProdUnits.begin(), FProdUnits.end(), [](const TEnergyPlant* u) {
        // Tests whether the dictionaries exist, not whether they hold a series; an empty
        // dictionary counts as present.
        return u->PowerInputTimeSeries != nullptr || u->PowerOutputTimeSeries != nullptr;
    });
}

bool TEnergyPlantCalc::AnyProductionCostTimeseriesPresent() const
{
    return std::any_of(FProdUnits.begin(), FProdUnits.end(),
                       [](const TEnergyPlant* u) { return u->ProductionCostTimeSeries != nullptr; });
}

bool TEnergyPlantCalc::AnyPowerTimeseriesPresent() const
{
    // The answer is read from the first unit's output series of year 0, so there must be a first
    // unit.
    if (FProdUnits.empty()) return false;
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const int32_t n = fuels ? fuels->FuelCount() : 0;
    for (int32_t f = 0; f < n; ++f)
        if (AGetPowerOutputTimeSeries2(0, fuels->IndexToDataName(f), 0)) return true;
    return false;
}

// --- blow-off series ------------------------------------------------------------------------------------------------

void TEnergyPlantCalc::SetABlowOffTimeseries(int32_t AFuelId, int32_t YearNdx, int32_t SiteNdx,
                                             std::unique_ptr<TTimeValue> Value)
{
    // A null value is ignored and leaves a stored series in place. A new one replaces and frees
    // the old, so pointers from the getter are invalid afterwards. The 0 fills the electricity
    // part of the key, which has no meaning in this map.
    if (Value) FABlowOffTimeseries[{AFuelId, 0, YearNdx, SiteNdx}] = std::move(Value);
}

void TEnergyPlantCalc::SetABlowOffTimeseriesEC(int32_t AFuelId, int32_t AElecId, int32_t YearNdx, int32_t SiteNdx,
                                               std::unique_ptr<TTimeValue> Value)
{
    // Kept in a map of its own with the electricity id in the key, so one carrier can have several
    // series for the same year and site.
    if (Value) FABlowOffTimeseriesEC[{AFuelId, AElecId, YearNdx, SiteNdx}] = std::move(Value);
}

TTimeValue* TEnergyPlantCalc::GetABlowOffTimeseries(int32_t AFuelId, int32_t YearNdx, int32_t SiteNdx) const
{
    // find is used because operator[] would add an empty entry for a missing key. The key must be
    // built as in the setter, with 0 in the second place.
    const auto it = FABlowOffTimeseries.find({AFuelId, 0, YearNdx, SiteNdx});
    return it == FABlowOffTimeseries.end() ? nullptr : it->second.get();
}

TTimeValue* TEnergyPlantCalc::GetABlowOffTimeseriesEC(int32_t AFuelId, int32_t AElecId, int32_t YearNdx,
                                                      int32_t SiteNdx) const
{
    const auto it = FABlowOffTimeseriesEC.find({AFuelId, AElecId, YearNdx, SiteNdx});
    return it == FABlowOffTimeseriesEC.end() ? nullptr : it->second.get();
}

namespace {
double EpcYearSumOf(const TTimeValue* TS, int32_t YearNdx)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!TS || !ext) return 0;
    // Runs from the start of the year to the start of the next one, so the length of the year
    // needs no separate treatment. A missing series gives 0.
    return TS->SumValue(ext->YearNdxToTime(YearNdx), ext->YearNdxToTime(YearNdx + 1));
}
double EpcMonthSumOf(const TTimeValue* TS, int32_t MonthNdx)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!TS || !ext) return 0;
    // The upper limit is the start of the next month, which covers months of different lengths.
    return TS->SumValue(ext->MonthNdxToTime(MonthNdx), ext->MonthNdxToTime(MonthNdx + 1));
}
}  // namespace

double TEnergyPlantCalc::GetABlowOff(int32_t AFuelId, int32_t YearNdx, int32_t SiteNdx) const
{
    return EpcYearSumOf(GetABlowOffTimeseries(AFuelId, YearNdx, SiteNdx), YearNdx);
}

double TEnergyPlantCalc::GetABlowOffEC(int32_t AFuelId, int32_t AElecId, int32_t YearNdx, int32_t SiteNdx) const
{
    return EpcYearSumOf(GetABlowOffTimeseriesEC(AFuelId, AElecId, YearNdx, SiteNdx), YearNdx);
}

double TEnergyPlantCalc::GetMBlowOff(int32_t AFuelId, int32_t MonthNdx, int32_t SiteNdx) const
{
    // The series are stored per year, so the month is first turned into its year to find the
    // series, and then just that month is summed within it. The month is not reduced to one year
    // as in the unit results.
    return EpcMonthSumOf(GetABlowOffTimeseries(AFuelId, TExtCondCalc::MonthNdxToYearNdx(MonthNdx), SiteNdx),
                         MonthNdx);
}

double TEnergyPlantCalc::GetMBlowOffEC(int32_t AFuelId, int32_t AElecId, int32_t MonthNdx, int32_t SiteNdx) const
{
    return EpcMonthSumOf(
        GetABlowOffTimeseriesEC(AFuelId, AElecId, TExtCondCalc::MonthNdxToYearNdx(MonthNdx), SiteNdx), MonthNdx);
}

double TEnergyPlantCalc::BlowOffElecConsMW(uint32_t AFuelID, TDateTime ATime) const
{
    // This also protects front() in the loop below, which is undefined on an empty list.
    if (FBlowOffUnits.empty()) return 0;
    TExtCondCalc* ext = GetExtCondCalc();
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!ext || !fuels) return 0;
    // ATime does no more than select the year: the sums below run over that whole year, so two
    // times in the same year give the same result.
    const int32_t y = ext->YearNdx(ATime);
    const TSitesDataCalc* sites = GetSitesDataCalc();
    // Without a sites object a single site with index 0 is assumed.
    const int32_t siteCount = sites ? sites->SiteCount() : 1;
    double s = 0;
    for (int32_t site = 0; site < siteCount; ++site) {
        if (siteCount > 1 && FBlowOffUnits.front()->RejectionData().ElecInputID() != AFuelID) continue;
        // The blow-off series are keyed by unique ids, so the loop index is translated before the
        // lookup. Carriers without a series add 0.
        for (int32_t f = 0; f < fuels->FuelCount(); ++f)
            s += GetABlowOffEC(int32_t(fuels->NdxToUid(f)), int32_t(AFuelID), y, site);
    }
    return s;
}

void TEnergyPlantCalc::ClearBlowOffTimeseries()
{
    // The maps own their series, so clearing them frees the series and invalidates pointers handed
    // out by the blow-off getters.
    FABlowOffTimeseries.clear();
    FABlowOffTimeseriesEC.clear();
}

}  // namespace kx
