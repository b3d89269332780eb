/*
 * Fills a fresh project tree with the items of an energy plant and hands back typed references for
 * further setting. Node finds the tree's fixed nodes by id, NewItem makes a named item below one
 * of them, and the Add functions then set that item's fields. StartPlantProject comes first, since
 * it sets the planning period and adds the spot series that AddSpotMarket links to. Items refer to
 * sites, carriers and series by unique id, so those must exist before the items that use them.
 * DrawPlantDiagram comes last, when the items it takes into the diagram are in place. A missing
 * node or named group, or an unexpected strategy, ends the build with a std::runtime_error.
 */
#include "examples/PlantBuilding.h"

#include "diagram/GraphicalController.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EconomyData.h"
#include "editors/ECUCallbackMethods.h"
#include "sites/DemandData.h"
#include "sites/ECUsDatatypes.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/MarketTypes.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "sites/TransmissionData.h"
#include "timeseries/AXTimezone.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/PowerCurveData.h"
#include "units/StStorageFuelData.h"

#include <cmath>
#include <numbers>

namespace kx::examples {

namespace {
// A Windows time-zone id; the same text names the zone in the project and looks up its rules.
const QString DanishTimeZone = QStringLiteral("Romance Standard Time");

constexpr double PlantPi2 = 2 * std::numbers::pi;
constexpr double PlantHeatingLimit = 15;  // deg C, below which a site heats

// One value per hour from Start, and the last once more at the year's end, so the step
// series covers the whole planning period.
TTimeValue PlantHourlySeries(TDateTime Start, const std::vector<double>& Values)
{
    // Values must hold at least one value, because the closing point reads the last one. A year of
    // 8760 values gives 8761 points, the final one at Start + 365 days repeating hour 8759.
    TTimeValue tv;
    for (size_t h = 0; h < Values.size(); ++h) tv.InsertTimeValue(Start + double(h) / 24, Values[h]);
    tv.InsertTimeValue(Start + double(Values.size()) / 24, Values.back());
    return tv;
}

// A child group of the given data class below Parent (the time-series group below the
// external conditions, the revenues below the economy ...), made when missing.
TKVSubData& PlantGroup(TKVMain& Alt, TKVSubData& Parent, const char* DataClass, const QString& Name = QString())
{
    // Looks at direct children only and takes the first match. With an empty Name the data class
    // alone decides.
    for (int32_t i = 0; i < Parent.SubData().Count(); ++i) {
        TKVSubData& c = Parent.SubData().Items(i);
        if (c.DataClassName() == QLatin1String(DataClass) && (Name.isEmpty() || c.GetName() == Name)) return c;
    }
    // A named group is expected to be there already and is never made here. The error lists the
    // names that do exist, which shows at once whether a group was renamed.
    if (!Name.isEmpty()) {
        std::string have;
        for (int32_t i = 0; i < Parent.SubData().Count(); ++i)
            have += " \"" + Parent.SubData().Items(i).GetName().toStdString() + "\"";
        throw std::runtime_error("the new project has no group " + Name.toStdString() + "; there are:" + have);
    }
    TKVBaseData* made = Alt.NewData(&Parent, 0, true, QString(), QString(), QString::fromLatin1(DataClass), QString(),
                                    nullptr, nullptr, true, true, false, false, 0, QString(), QString());
    return *Alt.GetSubData(made);
}

}  // namespace

// Computes the year from formulas alone, so the same Year gives the same series each time. Start
// is included and End is the first moment of the next year.
TPlantYear PlantYear(int Year)
{
    TPlantYear y;
    y.Start = EncodeDate(Year, 1, 1);
    y.End = EncodeDate(Year + 1, 1, 1);
    // Dates count in days, so the difference times 24 is the hours: 8760, or 8784 in a leap year.
    // Rounding keeps a tiny floating-point error from dropping an hour.
    const int hours = int(std::lround((y.End - y.Start) * 24));
    for (int h = 0; h < hours; ++h) {
        // x runs from 0 to just below 1 through the year, and hh is the hour of the day, 0 to 23.
        const double x = double(h) / hours, hh = h % 24;
        // The yearly wave is lowest at x = 0.04, about 15 days in, and the daily one at hour 4.
        // Together they span about 6 - 13 - 5 = -12 to 6 + 13 + 5 = 24 degrees.
        y.Outdoor.push_back(6 - 13 * std::cos(PlantPi2 * (x - 0.04)) - 5 * std::cos(PlantPi2 * (hh - 4) / 24));
        // The year term is highest at New Year, the daily term lowest at hour 1, and the half-day
        // term lowest at hours 2 and 14. The year's first hour gives 62 + 20 - 24.1 - 5 = 52.9.
        y.Spot.push_back(62 + 20 * std::cos(PlantPi2 * x) - 25 * std::cos(PlantPi2 * (hh - 1) / 24) -
                         10 * std::cos(2 * PlantPi2 * (hh - 2) / 24));
    }
    return y;
}

// Solves for the factor k that makes the hourly values add up to Annual. With temperatures 5, 10
// and 20, Base 1 and Annual 18, the degree hours are 10 + 5 + 0 = 15, k is (18 - 3) / 15 = 1, and
// the demand is 11, 6 and 1. At least one hour must lie below the heating limit, since k divides
// by the degree hours, and Annual must be no less than Base times the hours for k not to turn
// negative.
std::vector<double> HeatDemand(const std::vector<double>& Outdoor, double Base, double Annual)
{
    const int hours = int(Outdoor.size());
    double degreeHours = 0;
    for (double t : Outdoor) degreeHours += std::max(0.0, PlantHeatingLimit - t);
    const double k = (Annual - Base * hours) / degreeHours;
    std::vector<double> demand;
    for (double t : Outdoor) demand.push_back(Base + k * std::max(0.0, PlantHeatingLimit - t));
    return demand;
}

// Turns a failed lookup into an exception, so callers can use the reference without a null check.
TKVSubData& Node(TKVMain& Alt, int32_t BaseId)
{
    TKVSubData* n = Alt.SubDataById(BaseId);
    if (!n) throw std::runtime_error("the new project has no node " + std::to_string(BaseId));
    return *n;
}

// Unlike PlantGroup, this never makes a group: a missing one is an error.
TKVSubData& ExtCondGroup(TKVMain& Alt, const char* DataClass)
{
    TKVSubData& ext = Node(Alt, ridExtCondCalc);
    for (int32_t i = 0; i < ext.SubData().Count(); ++i)
        if (ext.SubData().Items(i).DataClassName() == QLatin1String(DataClass)) return ext.SubData().Items(i);
    throw std::runtime_error(std::string("no group ") + DataClass);
}

const TExtCondWeather& StartPlantProject(TKVMain& Alt, const TPlantYear& Year)
{
    // Made current before anything else, as GetProjectIDCalc below is not told which project is
    // meant.
    SetCurrentKVMain(&Alt);
    // The priority engine dispatches by net production costs; the new project's default
    // is the mixed-integer solver.
    GetProjectIDCalc()->GetData()->SetUseMilpSolver(false);
    auto* ext = dynamic_cast<TExtCond*>(Node(Alt, ridExtCondCalc).BaseData());
    ext->SetCalcStart(Year.Start);
    ext->SetCalcEnd(Year.End);
    // The plants are Danish: their zone is Denmark's whatever the machine that builds them
    // (the grid is its standard time, where the hourly series stand), so local Danish
    // prices imported into them land on their hours.
    ext->SetTimeZone(DanishTimeZone);
    // The zone is stored twice, as an id and as its rules. A caller that moves the plant to
    // another zone has to replace both, as BuildSolarHeatPumpPlant does.
    TTZIPersistent zone;
    zone.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(DanishTimeZone));
    ext->SetTimeZoneInfo(zone);
    // The reference is not kept; SeriesOfSymbol finds this series again by plant::Outdoor.
    AddHourlySeries(Alt, Year.Start, QStringLiteral("Outdoor temperature"), plant::Outdoor, QStringLiteral("°C"),
                   Year.Outdoor);
    return AddHourlySeries(Alt, Year.Start, QStringLiteral("Spot price"), plant::Spot, QStringLiteral("EUR/MWh"),
                          Year.Spot);
}

TDemandData& AddHeatDemand(TKVMain& Alt, TDateTime Start, uint32_t SiteId, const QString& Name,
                           const std::vector<double>& Values)
{
    return AddHourlyDemand(Alt, Start, SiteId, kHeatFuelID, Name, Values);
}

TDemandData& AddHourlyDemand(TKVMain& Alt, TDateTime Start, uint32_t SiteId, uint32_t Carrier, const QString& Name,
                             const std::vector<double>& Values)
{
    // The carrier's id goes in as the item's type number, which is what makes this a demand for
    // heat, electricity or another carrier.
    auto& d = NewItem<TDemandData>(Alt, Node(Alt, ridDemandCalc), int32_t(Carrier), "TDemandData", Name);
    d.SetSiteID(SiteId);
    // The values are final. Any influence of the weather is already in them, as with those from
    // HeatDemand.
    d.SetWeatherDependend(false);
    // Entered as an hourly series (the form's time-series view, which also decides what is saved).
    d.SetShowAsTimeSeries(true);
    d.SetDemandInputType(ditTimeSeries);
    d.SetPowerUnitAsStr(QStringLiteral("MW"));
    d.SetDemands(PlantHourlySeries(Start, Values));
    return d;
}

// Makes the time-series group on first use. Symbols are not checked for duplicates, and
// SeriesOfSymbol returns the first match, so each series needs its own symbol.
TExtCondWeather& AddHourlySeries(TKVMain& Alt, TDateTime Start, const QString& Name, const QString& Symbol,
                                 const QString& Unit, const std::vector<double>& Values)
{
    TKVSubData& group = PlantGroup(Alt, Node(Alt, ridExtCondCalc), "TExtCondSubDataTimeSeries");
    auto& w = NewItem<TExtCondWeather>(Alt, group, 0, "TExtCondWeather", Name);
    w.SetSymbol(Symbol);
    w.SetWeatherUnit(Unit);
    w.WeatherData() = PlantHourlySeries(Start, Values);
    return w;
}

TExtCondWeather& SeriesOfSymbol(TKVMain& Alt, const QString& Symbol)
{
    TKVSubData& group = PlantGroup(Alt, Node(Alt, ridExtCondCalc), "TExtCondSubDataTimeSeries");
    // The comparison is exact, including case. Children that are not weather series are passed
    // over.
    for (int32_t i = 0; i < group.SubData().Count(); ++i)
        if (auto* w = dynamic_cast<TExtCondWeather*>(group.SubData().Items(i).BaseData()))
            if (w->Symbol() == Symbol) return *w;
    throw std::runtime_error("the project has no series " + Symbol.toStdString());
}

TPriorityPeriods& AddSpotMarket(TKVMain& Alt, const TExtCondWeather& Spot)
{
    auto& market = NewItem<TPriorityPeriods>(Alt, Node(Alt, ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                             "TPriorityPeriods", QStringLiteral("Spot market"));
    market.SetMainMarketType(mmtWholesale);
    market.SetMarketType(mtSpotMarketUserDef);
    // The market holds the series' id and not its prices, so the series has to be added first.
    market.SetExternID(Spot.UniqueID());
    return market;
}

TDemandData& AddMonthlyHeatDemand(TKVMain& Alt, TDateTime Start, uint32_t SiteId, const QString& Name,
                                  const std::vector<double>& Monthly)
{
    auto& d = NewItem<TDemandData>(Alt, Node(Alt, ridDemandCalc), int32_t(kHeatFuelID), "TDemandData", Name);
    d.SetSiteID(SiteId);
    d.SetDemandInputType(ditNormal);
    d.SetShowAsTimeSeries(false);
    d.SetDemandCalcType(dtcFixed);
    d.SetWeatherDependend(false);
    d.SetDemandFrom(Start);
    d.SetDemandEUStr(QStringLiteral("MWh"));
    TSingleAr months(12);
    double sum = 0;
    // Values past the twelfth are ignored, both in the months and in the sum. The yearly demand
    // therefore matches the months: twelve times 100 MWh stores 1200.
    for (size_t m = 0; m < 12 && m < Monthly.size(); ++m) {
        months.SetItem(int32_t(m), float(Monthly[m]));
        sum += Monthly[m];
    }
    d.SetMonthlyAmounts(months);
    d.SetDemand(sum);
    return d;
}

TPriorityPeriods& AddOnePeriodTariffMarket(TKVMain& Alt, const QString& Name, const QString& Period)
{
    auto& market = NewItem<TPriorityPeriods>(Alt, Node(Alt, ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                             "TPriorityPeriods", Name);
    market.SetMainMarketType(mmtWholesale);
    market.SetMarketType(mtFixedTariffsUserDef);
    // Replaces the whole list of period names, leaving Period as the only one.
    market.SetPeriodNames({Period});
    return market;
}

// A carrier that is only consumed gets Out = 0 and one that is only produced gets In = 0, as
// AddUnit does for its input and its heat.
void AddCurveEntry(TPowerCurve& Curve, const QString& Carrier, double In, double Out)
{
    TenergyType& e = Curve.energyTypes().Add();
    e.SeteName(Carrier);
    e.SeteType(kEnergyTypeFuel);
    e.Input().SetValue(In);
    e.Output().SetValue(Out);
    e.Input().SetpuAsString(QStringLiteral("MW"));
    e.Output().SetpuAsString(QStringLiteral("MW"));
}

TEnergyPlant& NewUnit(TKVMain& Alt, uint32_t SiteId, TProductionUnitType Type, const QString& Name)
{
    auto& u = NewItem<TEnergyPlant>(Alt, Node(Alt, ridEnergyPlantCalc), ProductionUnitTypeFormID(Type), "TEnergyPlant",
                                    Name, UnitTypeToFormClassName(Type));
    u.SetSiteID(SiteId);
    // No node: the presets only, the new unit is not opened in its editor.
    SetupNewProductionUnit(&u, nullptr, Type);
    // Set after the presets, so Type is what state 0 ends up with.
    u.State0()->SetProductionUnitType(Type);
    return u;
}

// The order matters: the presets supply the power curve, the input and heat entries go in, More
// adds its own, and only then are the carrier ids set and the carrier dictionary updated. For 9 MW
// of heat from 10 MW of gas the entries are Gas 10/0 and Heat 0/9.
TEnergyPlant& AddUnit(TKVMain& Alt, uint32_t SiteId, TProductionUnitType Type, const QString& Name,
                      const QString& Input, uint32_t InputId, double In, double Heat,
                      const std::function<void(TEnergyPlant&, TPowerCurve&)>& More)
{
    TEnergyPlant& u = NewUnit(Alt, SiteId, Type, Name);
    TPowerCurve& pc = u.State0()->PowerCurve().Items(0);
    AddCurveEntry(pc, Input, In, 0);
    AddCurveEntry(pc, QStringLiteral("Heat"), 0, Heat);
    pc.SetColumnValue(pvHeatProd, float(Heat));
    // More may be an empty function, as for a plain boiler. Whatever it puts in the first input or
    // output slot is overwritten below.
    if (More) More(u, pc);
    // The input and the heat first; a CHP unit's electricity stays its second output, as
    // its editor lists what the power curve gives.
    u.State0()->FuelInputIDs().SetItem(0, InputId);
    u.State0()->FuelOutputIDs().SetItem(0, kHeatFuelID);
    u.UpdateEnergyTypeFuelDic(false);
    return u;
}

TEconomyData& AddPayment(TKVMain& Alt, const QString& GroupName, const QString& Name, const QString& Amount,
                         double Price, const QString& PriceSeries)
{
    // The group is looked up by name, so a GroupName the project lacks throws.
    TKVSubData& group = PlantGroup(Alt, Node(Alt, ridEconomyDataCalc), "TEconomyData", GroupName);
    auto& p = NewItem<TEconomyData>(Alt, group, 0, "TEconomyData", Name);
    p.SetPaymentType(ptPayment);
    p.SetIncludeInOperStrategy(true);
    p.SetPaymentSelectFormular(Amount);
    p.SetPricePerUnitFlag(true);
    p.SetAmount(float(Price));
    // Without a series the fixed Price stands. With one, Price is still stored as the amount
    // beside the series' formula text.
    if (!PriceSeries.isEmpty()) {
        p.SetPriceAsTS(true);
        p.SetPriceAsTSString(PriceSeries);
    }
    return p;
}

// Also serves as a check: a caller may ignore the result and rely on the exception if the strategy
// is of another kind.
TStrategyData& DefaultStrategy(TKVMain& Alt)
{
    auto* strategy = dynamic_cast<TStrategyData*>(Node(Alt, ridStrategyDataCalc).BaseData());
    if (!strategy || strategy->StrategyMode() != smMinimizeNPC)
        throw std::runtime_error("the strategy's default changed");
    return *strategy;
}

uint32_t FirstSiteId(TKVMain& Alt)
{
    TKVSubData& sites = Node(Alt, ridSitesDataCalc);
    if (sites.SubData().Count() == 0) throw std::runtime_error("the new project has no site");
    return sites.SubData().Items(0).BaseData()->UniqueID();
}

TTransmissionData& AddHeatLine(TKVMain& Alt, uint32_t SiteA, uint32_t SiteB, const QString& Name, double Capacity,
                               double Loss, bool CapacityAsFormula)
{
    return AddLine(Alt, kHeatFuelID, SiteA, SiteB, Name, Capacity, Loss, true, true, CapacityAsFormula);
}

TTransmissionData& AddLine(TKVMain& Alt, uint32_t Carrier, uint32_t SiteA, uint32_t SiteB, const QString& Name,
                           double Capacity, double Loss, bool AToB, bool BToA, bool CapacityAsFormula)
{
    auto& line = NewItem<TTransmissionData>(Alt, Node(Alt, ridTransmissionCalc), int32_t(Carrier),
                                            "TTransmissionData", Name);
    line.SetSiteA(SiteA);
    line.SetSiteB(SiteB);
    line.SetSiteACanTransmitToB(AToB);
    line.SetSiteBCanTransmitToA(BToA);
    line.SetCapPowerUnitStr(QStringLiteral("MW"));
    line.SetLossPowerUnitStr(QStringLiteral("MW"));
    // The capacity goes either into the formula text or into the number field, never both.
    if (CapacityAsFormula)
        line.SetCapacityEx(QString::number(Capacity));
    else
        line.SetCapacity(float(Capacity));
    line.SetLoss(float(Loss));
    // Comes last, because the diagram needs both sites and the directions already set on the line.
    EditedInWindow(Alt, line);
    return line;
}

TStStorageFuelData& AddHeatStore(TKVMain& Alt, uint32_t SiteId, double Capacity, double ChargePower,
                                 double LossAtFull, double LossAtEmpty)
{
    auto& store = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), 0, "TStStorageFuelData",
                                              QStringLiteral("Store"));
    store.SetSiteID(SiteId);
    store.SetFuelId(kHeatFuelID);
    store.SetMaxCapacity(Capacity);
    store.SetPrimoStorage(0);
    // LossAtFull alone switches the losses on; when it is 0, LossAtEmpty is not used.
    store.SetIncludeLoss(LossAtFull > 0);
    if (LossAtFull > 0) {
        // Seventeen significant digits let the text read back as exactly the same double.
        store.SetFormularFullStorage(QString::number(LossAtFull, 'g', 17));
        store.SetFormularEmptyStorage(QString::number(LossAtEmpty, 'g', 17));
    }
    // One power limits both directions. At 0 the charging settings stay as the new item has them.
    if (ChargePower > 0) {
        store.SetUseCharging(true);
        store.SetInletCapacityEx(QString::number(ChargePower, 'g', 17));
        store.SetOutletCapacityEx(QString::number(ChargePower, 'g', 17));
    }
    return store;
}

void EditedInWindow(TKVMain& Alt, TKVBaseData& Item)
{
    TKVSubData* node = Alt.GetSubData(&Item);
    if (!node || !KVMainHooks().ValidateNodeGraphicalComponents) return;
    // The hook receives only the node, so the project it belongs to is made current first.
    SetCurrentKVMain(&Alt);
    KVMainHooks().ValidateNodeGraphicalComponents(node);
}

void DrawPlantDiagram(TKVMain& Alt)
{
    TGraphicalController* gc = GetGraphicalController(&Alt);
    if (!gc || !KVMainHooks().ValidateNodeGraphicalComponents) return;
    // Sites come first, ahead of the lines, demands, units and stores that are placed on them.
    for (const int32_t group : {ridSitesDataCalc, ridTransmissionCalc, ridFuelDataCalc, ridDemandCalc,
                                ridEnergyPlantCalc, ridStorageDataCalc, ridPriorityPeriodsCalc}) {
        TKVSubData* parent = Alt.SubDataById(group);
        if (!parent) continue;
        // The items are gathered before any is drawn, so the walk through the tree is over by the
        // time the hook runs. The group node itself and nodes without data are left out.
        std::vector<TKVBaseData*> items;
        ForEachNodePreOrder(*parent, [&](TKVSubData& n) {
            if (&n != parent && n.BaseData()) items.push_back(n.BaseData());
        });
        for (TKVBaseData* item : items) EditedInWindow(Alt, *item);
    }
    // Runs once after the loop, so the arrangement covers the symbols of all groups together.
    gc->AutoArrangeAllForms();
}

}  // namespace kx::examples
