/*
 * Lets payment formulas and environment methods read the production units. Formulas go through
 * EcoUnitSourceOf, which returns one view per units object; the view turns carrier ids into the
 * names or indices the engine expects and passes the question on. Load point flows are looked up
 * by element and factor, which are remembered per thread while a TEcoStepLookupScope lasts.
 * Environment methods use the hooks set by InstallEconomyUnitHooks, which ask for the current
 * units object at each call.
 */
#include "economy/EcoUnitSources.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "document/ConversionUnits.h"
#include "document/KVMain.h"
#include "document/RootDataCast.h"
#include "economy/EcoStepLookups.h"
#include "economy/EconomyServices.h"
#include "platform/rtl/SysUtils.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesServices.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"

namespace kx {

namespace {

// Turns the economy's flow kind into the engine's collate type. All leaves the switch by break, so
// the final return serves it as well as a value outside the enumeration.
TFuelCollateType EcoUnitFlowFilter(TEcoFlowKind Kind)
{
    switch (Kind) {
    case TEcoFlowKind::Energy: return fctEnergy;
    case TEcoFlowKind::OtherThanEnergy: return fctOtherThanEnergy;
    case TEcoFlowKind::All: break;
    }
    return fctAll;
}

class TEcoUnitsView : public IEcoUnitSource {
public:
    // Keeps a reference only, so the view must not be asked once the units object is gone.
    explicit TEcoUnitsView(const TEnergyPlantCalc& Calc) : FCalc(Calc) {}

    int32_t ProductionUnitCount() const override { return FCalc.ProductionUnitCount(); }
    int32_t UIDToNdx(uint32_t UnitID) const override { return FCalc.UIDToNdx(UnitID); }
    uint32_t NdxToUid(int32_t Ndx) const override
    {
        const TEnergyPlant* u = FCalc.GetProdUnit(Ndx);
        return u ? u->UniqueID() : 0u;
    }
    TKVBaseData* Item(int32_t Ndx) const override { return FCalc.GetProdUnit(Ndx); }
    const TTimeValue* PowerSeries(int32_t Ndx, uint32_t Fuel, int32_t Year, bool Output) const override
    {
        // The power and capacity series are found by carrier name, not by index. An unknown
        // carrier has an empty name and ends here with nullptr, before the engine is asked.
        const QString name = FuelName(Fuel);
        if (name.isEmpty()) return nullptr;
        return Output ? FCalc.AGetPowerOutputTimeSeries2(Ndx, name, Year)
                      : FCalc.AGetPowerInputTimeSeries2(Ndx, name, Year);
    }
    const TTimeValue* CapacitySeries(int32_t Ndx, uint32_t Fuel, int32_t Year, bool Output) const override
    {
        const QString name = FuelName(Fuel);
        if (name.isEmpty()) return nullptr;
        try {
            return Output ? FCalc.AGetCapOutputTimeSeries2(Ndx, name, Year)
                          : FCalc.AGetCapInputTimeSeries2(Ndx, name, Year);
        } catch (const ERangeError&) {
            return nullptr;  // a year without results
        }
    }
    const TTimeValue* EventSeries(int32_t Ndx, TEcoUnitSeries Kind, int32_t Year) const override
    {
        // The interface takes the unit index first, the engine's getters here take the year first.
        // Both are int32_t, so the compiler does not notice a swap; the same holds for Annual and,
        // with the month, for MFullLoadHours.
        switch (Kind) {
        case TEcoUnitSeries::Starts: return FCalc.GetAStartTimeSeries(Year, Ndx);
        case TEcoUnitSeries::Stops: return FCalc.GetAStopTimeSeries(Year, Ndx);
        case TEcoUnitSeries::LoadChanges: return FCalc.GetALoadChangeTimeSeries(Year, Ndx);
        case TEcoUnitSeries::HoursOfOperation: return FCalc.GetAHoursOfOperationTimeSeries(Year, Ndx);
        case TEcoUnitSeries::FullLoadHours: return FCalc.GetFullLoadHourTimeSeries(Year, Ndx);
        case TEcoUnitSeries::FullLoadHoursAcc: return FCalc.GetFullLoadHourAccTimeSeries(Year, Ndx);
        }
        return nullptr;
    }
    double Annual(int32_t Ndx, TEcoUnitAnnual Kind, int32_t Year) const override
    {
        switch (Kind) {
        case TEcoUnitAnnual::Starts: return FCalc.GetATurnOns(Year, Ndx);
        case TEcoUnitAnnual::Stops: return FCalc.GetAStops(Year, Ndx);
        case TEcoUnitAnnual::OperatingTime: return FCalc.GetAOperTime(Year, Ndx, -1);
        case TEcoUnitAnnual::FullLoadHours: return FCalc.GetAFullLoadHours(Year, Ndx);
        }
        return 0;
    }
    double MFullLoadHours(int32_t Ndx, int32_t Month) const override { return FCalc.GetMFullLoadHours(Month, Ndx); }
    double AFuel(int32_t Ndx, uint32_t Fuel, int32_t Year, TEcoFlowKind Kind, bool Output) const override
    {
        int32_t f = -1;
        // FuelIndex leaves f at -1 for carrier 0, which asks the engine for every carrier
        // together. An unknown id gives 0 instead of that total.
        if (!FuelIndex(Fuel, f)) return 0;
        return Output ? FCalc.GetAFuelProduction2(Year, Ndx, f, EcoUnitFlowFilter(Kind))
                      : FCalc.GetAFuelConsumption2(Year, Ndx, f, EcoUnitFlowFilter(Kind));
    }
    double MFuel(int32_t Ndx, uint32_t Fuel, int32_t Month, TEcoFlowKind Kind, bool Output) const override
    {
        int32_t f = -1;
        if (!FuelIndex(Fuel, f)) return 0;
        return Output ? FCalc.GetMFuelProduction2(Month, Ndx, f, EcoUnitFlowFilter(Kind))
                      : FCalc.GetMFuelConsumption2(Month, Ndx, f, EcoUnitFlowFilter(Kind));
    }
    double AFuelFuelUnit(int32_t Ndx, uint32_t Fuel, int32_t Year, bool Output) const override
    {
        int32_t f = -1;
        // Carrier 0 is turned away before FuelIndex can make it -1, so a total over all carriers
        // is not answered in fuel units. The monthly method below keeps the same rule.
        if (Fuel == 0 || !FuelIndex(Fuel, f)) return 0;
        return Output ? FCalc.GetAFuelProductionFuelUnit2(Year, Ndx, -1, f)
                      : FCalc.GetAFuelConsumptionFuelUnit2(Year, Ndx, -1, f);
    }
    double MFuelFuelUnit(int32_t Ndx, uint32_t Fuel, int32_t Month, bool Output) const override
    {
        int32_t f = -1;
        if (Fuel == 0 || !FuelIndex(Fuel, f)) return 0;
        return Output ? FCalc.GetMFuelProductionFuelUnit2(Month, Ndx, -1, f)
                      : FCalc.GetMFuelConsumptionFuelUnit2(Month, Ndx, -1, f);
    }
    double AFuelConsumptionCap(int32_t Ndx, uint32_t Fuel, int32_t Year) const override
    {
        int32_t f = -1;
        // As in AFuel, carrier 0 passes as -1 and is answered for all carriers; an unknown id
        // gives 0.
        if (!FuelIndex(Fuel, f)) return 0;
        return FCalc.GetAFuelConsumptionCap2(Year, Ndx, f);
    }
    bool CanUse(int32_t Ndx, uint32_t Fuel, bool Output) const override
    {
        const TEnergyPlant* u = FCalc.GetProdUnit(Ndx);
        const TOperState* st = u ? u->State0() : nullptr;
        const QString name = FuelName(Fuel);
        if (!st || st->PowerCurve().Count() == 0 || name.isEmpty()) return false;
        // The first load point alone answers for the whole curve, which is why an empty curve has
        // been turned away above.
        const TPowerCurve& pc = st->PowerCurve().Items(0);
        return Output ? pc.CanUseThisOutputType(name) : pc.CanUseThisInputType(name);
    }
    // Finds the largest value of the carrier over all load points, with the unit text of the
    // element it came from. Points of 40, 55 and 50 give 55. When no point has an entry for the
    // carrier the answer is false, and Value and PowerUnit keep what the caller put in.
    bool NominalCapacity(int32_t Ndx, uint32_t Fuel, bool Output, double& Value, QString& PowerUnit) const override
    {
        const TEnergyPlant* u = FCalc.GetProdUnit(Ndx);
        const TOperState* st = u ? u->State0() : nullptr;
        const QString name = FuelName(Fuel);
        if (!st || name.isEmpty()) return false;
        bool found = false;
        for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) {
            const TEnergyTypesColl& et = st->PowerCurve().Items(i).energyTypes();
            for (int32_t e = 0; e < et.Count(); ++e) {
                const TenergyType& entry = et.Items(e);
                if (entry.eName() != name) continue;
                const TPowerCurveElement& el = Output ? entry.Output() : entry.Input();
                // Value still holds the caller's content until the first match, so found has to be
                // tested before the comparison. A later equal value does not replace the earlier
                // one.
                if (!found || el.Value() > Value) {
                    Value = el.Value();
                    PowerUnit = el.puAsString();
                }
                found = true;
            }
        }
        return found;
    }
    const TTimeValue* PrivateWireSeries(int32_t Ndx, TEcoPrivateWire Kind, int32_t Year) const override
    {
        TEnergyPlant* u = FCalc.GetProdUnit(Ndx);
        // Year is used as a position in the unit's series list. A negative one must go here, since
        // the size_t cast further down would turn it into a huge number.
        if (!u || Year < 0) return nullptr;
        int32_t family = TEnergyPlant::yfEEGExport2018;
        switch (Kind) {
        case TEcoPrivateWire::Exported: family = TEnergyPlant::yfEEGExport2018; break;
        case TEcoPrivateWire::CoveringOwnDemand: family = TEnergyPlant::yfEEGCoveringOwnDemand; break;
        case TEcoPrivateWire::Imported: family = TEnergyPlant::yfImport; break;
        case TEcoPrivateWire::UsedOwnProduction: family = TEnergyPlant::yfUsedOwnProduction; break;
        }
        const TYearSeries& ys = u->YearSeries(family);
        // With two years held, Year 0 and 1 find their slot and Year 2 gives nullptr. A slot that
        // holds no series gives nullptr too.
        return size_t(Year) < ys.size() ? ys[size_t(Year)].get() : nullptr;
    }
    bool LevyNone(int32_t Ndx) const override
    {
        const TEnergyPlant* u = FCalc.GetProdUnit(Ndx);
        // A missing unit counts as false here, and as id 0 in MarketID and SiteID.
        return u && u->EEGUmlage() == eegumNone;
    }
    uint32_t MarketID(int32_t Ndx) const override
    {
        const TEnergyPlant* u = FCalc.GetProdUnit(Ndx);
        return u ? u->ElectricityMarketID() : 0u;
    }
    uint32_t SiteID(int32_t Ndx) const override
    {
        const TEnergyPlant* u = FCalc.GetProdUnit(Ndx);
        return u ? u->GetSiteID() : 0u;
    }
    const TTimeValue* BlowOffSeries(uint32_t Fuel, int32_t Year, int32_t SiteNdx) const override
    {
        // The carrier goes in by its id, cast to int32_t, not by the index that FuelIndex would
        // give.
        return FCalc.GetABlowOffTimeseries(int32_t(Fuel), Year, SiteNdx);
    }
    double ABlowOff(uint32_t Fuel, int32_t Year, int32_t SiteNdx) const override
    {
        return FCalc.GetABlowOff(int32_t(Fuel), Year, SiteNdx);
    }
    // Tells whether the named production unit may run at part load all the way down to zero. It
    // needs the partial-load flag and either a single load point or a last point whose inputs and
    // outputs are all 0. With two points, a last input of 2 gives false.
    bool PartLoadToZero(const QString& UnitName) const override
    {
        const TEnergyPlant* u = FCalc.DataNameEnergyPlantData(UnitName);
        const TOperState* st = u && u->EnergyPlantType() == eptProdUnit ? u->State0() : nullptr;
        if (!st || (st->ControlFlags() & kCtrlPartialLoad) == 0) return false;
        const int32_t n = st->PowerCurve().Count();
        // A single point has no lower point that could set a minimum, so the flag alone is enough.
        if (n == 1) return true;
        if (n == 0) return false;
        const TEnergyTypesColl& et = st->PowerCurve().Items(n - 1).energyTypes();
        for (int32_t e = 0; e < et.Count(); ++e) {
            const TenergyType& entry = et.Items(e);
            for (const TPowerCurveElement* el : {&entry.Input(), &entry.Output()})
                if (el->UseEX() || el->Value() != 0) return false;
        }
        return true;
    }

    bool PointFlow(const TPersistent* Point, uint32_t Fuel, bool Output, double& Value) const override
    {
        // Within a step look-up scope the element and its factor found first answer
        // again (the value is read anew): the carrier's name, the element's search by
        // it and the unit conversion cost far more than the product.
        const TPowerCurveElement* e = nullptr;
        double factor = 0;
        if (!FindPointFlow(Point, Fuel, Output, e, factor)) return false;
        // A null element means the point has no flow of this carrier, which is a valid answer of
        // 0. With a stored factor of 0.5 a value of 80 gives 40, and a value changed to 60 in the
        // next step gives 30 without a new search.
        Value = e ? e->Value() * factor : 0.0;
        return true;
    }

    bool HasPointFlowElements() const override { return true; }
    bool PointFlowElement(const TPersistent* Point, uint32_t Fuel, bool Output, const TPowerCurveElement*& Element,
                          double& Factor) const override
    {
        return FindPointFlow(Point, Fuel, Output, Element, Factor);
    }

private:
    // The element of Point's flow of the carrier and its factor (no element: the flow is
    // 0); false when Point is no load point. Kept within a step look-up scope.
    static bool FindPointFlow(const TPersistent* Point, uint32_t Fuel, bool Output, const TPowerCurveElement*& Element,
                              double& Factor)
    {
        // Epoch 0 means no scope is open: nothing is searched in the kept look-ups and Bind stores
        // nothing. The registry generation is part of the key because a factor found under another
        // generation must not answer again.
        const uint64_t epoch = TEcoStepLookupScope::Epoch();
        const uint64_t generation = epoch ? ConversionRegistryGeneration() : 0;
        if (epoch)
            for (const TBoundPointFlow& b : BoundPointFlows())
                if (b.Epoch == epoch && b.Point == Point && b.Fuel == Fuel && b.Output == Output &&
                    b.Generation == generation) {
                    Element = b.Element;
                    Factor = b.Factor;
                    return true;
                }
        // Asked for every unit and carrier at every step: a load point is a power curve
        // itself (no class derives from it), which the type's identity shows cheaper
        // than a cast.
        TPersistent* p = const_cast<TPersistent*>(Point);
        // The null test comes first because typeid of a dereferenced null pointer throws. A null
        // Point then falls to the cast, stays null and is answered with false.
        auto* curve = p && typeid(*p) == typeid(TPowerCurve) ? static_cast<TPowerCurve*>(p) : dynamic_cast<TPowerCurve*>(p);
        if (!curve) return false;
        // From here on Point is a load point and the answer is true, so both outputs start out as
        // no flow. The early returns below rely on these two values.
        Element = nullptr;
        Factor = 0;
        const TFuelDataCalc* fuels = GetFuelDataCalc();
        const TFuels* f = fuels ? fuels->GetDataUID(Fuel) : nullptr;
        if (!f) {
            // That there is no flow is kept as well, as a null element with factor 0. Otherwise an
            // unknown carrier would be looked up again at every step.
            Bind(epoch, generation, Point, Fuel, Output, nullptr, 0);
            return true;
        }
        TEnergyTypesColl& types = curve->energyTypes();
        const QString name = fuels->UidToDataName(Fuel);
        const TPowerCurveElement* e = Output ? types.getOutputelementByType(name) : types.getInputelementByType(name);
        if (!e) {
            Bind(epoch, generation, Point, Fuel, Output, nullptr, 0);
            return true;
        }
        // In the carrier's unit, as the engine's load lines take the element.
        double factor = 1.0;
        // The conversion of 1 gives the factor once, and later steps only multiply. An element
        // with its own power unit is converted to the carrier's energy unit, one without takes the
        // thermal value if the carrier has it checked, and else the value counts as it stands.
        if (e->UsepuAsString()) factor = ConvertOrDefault(1, e->GetpuPowerUnit(), f->puFuelEnergy(), 0);
        else if (f->GetHeatValueChecked()) factor = f->ThermalValueInSettingUnit();
        // A failed conversion (0) is not kept: it is reported at every asking, as before.
        if (factor != 0) Bind(epoch, generation, Point, Fuel, Output, e, factor);
        Element = e;
        Factor = factor;
        return true;
    }

    // One remembered look-up. Epoch, Generation, Point, Fuel and Output together are the key;
    // Element and Factor are the answer. The element's value is left out because it may change
    // within a scope.
    struct TBoundPointFlow {
        uint64_t Epoch = 0, Generation = 0;
        const TPersistent* Point = nullptr;
        uint32_t Fuel = 0;
        bool Output = false;
        const TPowerCurveElement* Element = nullptr;  // none: the flow is 0
        double Factor = 0;
    };
    // Each thread's look-ups of its current scope: a unit's point asks a few carriers.
    static std::array<TBoundPointFlow, 16>& BoundPointFlows()
    {
        // Being thread_local, the table needs no lock, and the linear search over 16 entries stays
        // short.
        thread_local std::array<TBoundPointFlow, 16> bound;
        return bound;
    }
    static void Bind(uint64_t Epoch, uint64_t Generation, const TPersistent* Point, uint32_t Fuel, bool Output,
                     const TPowerCurveElement* Element, double Factor)
    {
        if (!Epoch) return;
        // The entries are filled in a ring: the 17th look-up on a thread overwrites the first. A
        // lost entry costs only a new search, never a wrong answer, because each hit compares the
        // full key.
        thread_local size_t next = 0;
        BoundPointFlows()[next] = TBoundPointFlow{Epoch, Generation, Point, Fuel, Output, Element, Factor};
        next = (next + 1) % BoundPointFlows().size();
    }

    // The carrier's data name; "" for an unknown id.
    static QString FuelName(uint32_t Fuel)
    {
        const TFuelDataCalc* f = GetFuelDataCalc();
        return f && f->GetDataUID(Fuel) ? f->UidToDataName(Fuel) : QString();
    }
    // The carrier's index; -1 (every carrier) for 0; false for an unknown id.
    static bool FuelIndex(uint32_t Fuel, int32_t& Ndx)
    {
        Ndx = -1;
        if (Fuel == 0) return true;
        // Without a fuels object the index stays -1 and the answer is false. Callers must test the
        // result, as -1 on its own also stands for every carrier.
        const TFuelDataCalc* f = GetFuelDataCalc();
        Ndx = f ? f->UIDToNdx(Fuel) : -1;
        return Ndx >= 0;
    }

    const TEnergyPlantCalc& FCalc;
};

// Value in the power unit of column PV converted to the unit To; 0 (and a line in the
// calculation log) when the two do not convert.
double EcoColumnIn(const TPowerCurve& Point, TPowerValue PV, TConvType To)
{
    const double value = Point.ColumnValue(PV);
    const TConvType from = Point.ColumnConvType(PV);
    // A zero needs no conversion, so an unused column whose unit does not fit leaves no warning in
    // the log.
    if (value == 0 || from == To) return value;
    InitKXConvUnits();
    try {
        return Convert(value, from, To);
    } catch (const std::exception&) {
        SitesCalcLogWarning(QStringLiteral("Conversion error: %1 %2").arg(ConvTypeToDescription(from),
                                                                           ConvTypeToDescription(To)));
        return 0;
    }
}

// Fills Point from the first load point of the unit's curve. False means no units object, unit,
// state or load point. When formulas are enabled it answers true with just FormulasEnabled set, so
// callers must look at that flag before they use the figures.
bool EcoUnitFirstPowerPoint(uint32_t UnitUID, TUnitPowerPoint& Point)
{
    const TEnergyPlantCalc* calc = GetEnergyPlantCalc();
    TEnergyPlant* unit = calc ? calc->UIDToEnergyPlantData(double(UnitUID)) : nullptr;
    TOperState* state = unit ? unit->State0() : nullptr;
    if (!state) return false;
    // Clears whatever an earlier unit left in Point. An empty curve is found only after this, so
    // Point is then reset even though the answer is false.
    Point = TUnitPowerPoint{};
    if (state->EnableFormulars()) {
        Point.FormulasEnabled = true;
        return true;
    }
    if (state->PowerCurve().Count() == 0) return false;
    TPowerCurve& first = state->PowerCurve().Items(0);
    first.UpDateGetpuUnits();
    // Every value in the unit of the fuel column: the ratios are what counts.
    const TConvType common = first.ColumnConvType(pvFuel);
    Point.Fuel = first.ColumnValue(pvFuel);
    Point.HeatProd = EcoColumnIn(first, pvHeatProd, common);
    Point.ProcHeatProd = EcoColumnIn(first, pvProcHeatProd, common);
    Point.ElProd = EcoColumnIn(first, pvElProd, common);
    return true;
}

}  // namespace

// The hooks capture nothing and fetch the units object at each call, so they follow a change of
// alternative without being installed again. Without a units object they answer with an empty
// name, an empty list or false.
void InstallEconomyUnitHooks()
{
    TEconomyServices& eco = EconomyServices();
    eco.UnitDataName = [](uint32_t UnitUID) {
        const TEnergyPlantCalc* calc = GetEnergyPlantCalc();
        return calc ? calc->UIDToDataName(UnitUID) : QString();
    };
    eco.OutputFuelsFromUID = [](uint32_t UnitUID) {
        const TEnergyPlantCalc* calc = GetEnergyPlantCalc();
        return calc ? calc->OutputFuelsFromUID(UnitUID) : std::vector<uint32_t>();
    };
    eco.UnitFirstPowerPoint = EcoUnitFirstPowerPoint;
}

// Resets the same three members that the install function sets, so a hook added there needs its
// line here too.
void ClearEconomyUnitHooks()
{
    TEconomyServices& eco = EconomyServices();
    eco.UnitDataName = {};
    eco.OutputFuelsFromUID = {};
    eco.UnitFirstPowerPoint = {};
}

const IEcoUnitSource* EcoUnitSourceOf(TKVMain& Alt)
{
    const TEnergyPlantCalc* calc =
        CachedRootDataCast<TEnergyPlantCalc>(Alt.RootDataRegister().GetFromId(ridEnergyPlantCalc));
    // Leaving here for a null object also keeps the test below right: lastCalc starts as null and
    // must not match before a view exists.
    if (!calc) return nullptr;
    // Asked by every payment at every step, from every calculation thread: each thread
    // keeps the view it was last given (views are never removed, so the answer is the
    // list's), and only another units object takes the lock.
    thread_local const TEnergyPlantCalc* lastCalc = nullptr;
    thread_local const TEcoUnitsView* lastView = nullptr;
    if (calc == lastCalc) return lastView;
    // One view per units object, made on first demand (formula set-ups may run on
    // calculation threads); a view only refers to its object.
    static std::mutex lock;
    static std::map<const TEnergyPlantCalc*, std::unique_ptr<TEcoUnitsView>> views;
    std::lock_guard<std::mutex> guard(lock);
    auto& v = views[calc];
    // The pointer is tested, not whether the key is new. If making the view throws, the empty
    // entry stays in the map and the next call fills it.
    if (!v) v = std::make_unique<TEcoUnitsView>(*calc);
    // The object and its view are set as a pair; the quick return above trusts that lastView
    // belongs to lastCalc.
    lastCalc = calc;
    lastView = v.get();
    return v.get();
}

}  // namespace kx
