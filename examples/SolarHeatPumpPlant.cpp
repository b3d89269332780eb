#include "examples/SolarHeatPumpPlant.h"

#include "document/KVMain.h"
#include "foundation/QELTimeZoneRules.h"
#include "formula/KVCPersistent.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "timeseries/AXTimezone.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/HeatPumpData.h"
#include "units/PowerCurveData.h"
#include "units/SolarUnitData.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kx::examples {

namespace {

constexpr double ShpDeg = std::numbers::pi / 180;

// The global radiation on the horizontal of each hour of Year (clock time of the
// project's zone, daylight saving included): a clear sky (Haurwitz: 1098 cos z
// exp(-0.057 / cos z) W/m2) at the middle of the hour in solar time, dimmed by a cloud
// cover that changes from day to day. The sun's position is reckoned as the solar part
// reckons it (Cooper's declination, the equation of time, the zone's meridian), so the
// series and the collector see the same sun.
std::vector<double> ShpRadiation(const TPlantYear& Year, const TTZI& Zone)
{
    std::vector<double> g;
    const int hours = int(std::lround((Year.End - Year.Start) * 24));
    for (int h = 0; h < hours; ++h) {
        const TDateTime clock = Year.Start + (h + 0.5) / 24;
        const int day = DayOfTheYear(clock);
        const double b = (day - 1) * 360.0 / 365 * ShpDeg;
        const double equation = 229.2 * (0.000075 + 0.001868 * std::cos(b) - 0.032077 * std::sin(b) -
                                         0.014615 * std::cos(2 * b) - 0.04089 * std::sin(2 * b));  // minutes
        const double meridian = -Zone.Bias / 60.0 * 15;                                            // degrees east
        double minutes = equation + 4 * (shp::Longitude - meridian);
        if (IsDaylightSavingTime(clock, Zone)) minutes += Zone.DaylightBias;
        const double solar = clock + minutes / 1440;
        const double omega = ((solar - std::floor(solar)) * 24 - 12) * 15 * ShpDeg;
        const double delta = 23.45 * ShpDeg * std::sin(360.0 * (284 + day) / 365 * ShpDeg);
        const double phi = shp::Latitude * ShpDeg;
        const double cosZ = std::sin(delta) * std::sin(phi) + std::cos(delta) * std::cos(phi) * std::cos(omega);
        // Clear days and overcast ones in spells of a few days, 0.25 to 0.95 of the clear sky.
        const double cloud = 0.6 + 0.25 * std::sin(2 * std::numbers::pi * day / 5.3) +
                             0.1 * std::cos(2 * std::numbers::pi * day / 17.9);
        g.push_back(cosZ > 0 ? 1098 * cosZ * std::exp(-0.057 / cosZ) * cloud : 0.0);
    }
    return g;
}

TSolarHeatPumpSeries MakeShpSeries()
{
    TSolarHeatPumpSeries s;
    static_cast<TPlantYear&>(s) = PlantYear(shp::Year);
    s.Radiation = ShpRadiation(s, AXTimezones().TimezoneInfoFromID(shp::TimeZone));
    s.Demand = HeatDemand(s.Outdoor, shp::BaseHeat, shp::AnnualHeat);
    return s;
}

// A formula cell of a power-curve entry, in MW, as the units' editors write it.
void ShpFormulaCell(TPowerCurveElement& Cell, const QString& Formula)
{
    Cell.SetValue(0);
    Cell.SetValueEx(Formula);
    Cell.SetUseEX(true);
    Cell.SetpuAsString(QStringLiteral("MW"));
}

TenergyType& ShpEntry(TPowerCurve& Curve, const QString& Carrier)
{
    TenergyType& e = Curve.energyTypes().Add();
    e.SeteName(Carrier);
    e.SeteType(kEnergyTypeFuel);
    e.Input().SetpuAsString(QStringLiteral("MW"));
    e.Output().SetpuAsString(QStringLiteral("MW"));
    return e;
}

// The heat pump as its editor builds it: electricity in, heat out, both formula cells
// that the heat-pump part answers ("xyzelheatpumpprod(n)", "xyzelheatpumpcon(n)"), one
// row at full load and, as part load is allowed, one at the minimum load; the design
// point and the actual temperatures (the air it cools is the outdoor air).
TEnergyPlant& ShpAddHeatPump(TKVMain& Alt, uint32_t SiteId, uint32_t MarketId)
{
    TEnergyPlant& u = NewUnit(Alt, SiteId, puElHeatPump, shp::HeatPump);
    TOperState& st = *u.State0();
    st.SetPowerCurveType(pctLinear);
    st.SetEnableFormulars(true);
    if (st.FuelInputIDs().GetItem(0) != kElectricityFuelID || st.FuelOutputIDs().GetItem(0) != kHeatFuelID)
        throw std::runtime_error("a new heat pump no longer takes electricity for heat");
    if (!(st.ControlFlags() & kCtrlPartialLoad)) throw std::runtime_error("a new unit no longer runs at part load");
    while (st.PowerCurve().Count() < 2) st.PowerCurve().Add();
    for (int32_t row = 0; row < 2; ++row) {
        TPowerCurve& pc = st.PowerCurve().Items(row);
        const QString point = row == 0 ? QStringLiteral("0)") : QStringLiteral("1)");
        ShpFormulaCell(ShpEntry(pc, QStringLiteral("Heat")).Output(), QStringLiteral("xyzelheatpumpprod(") + point);
        ShpFormulaCell(ShpEntry(pc, QStringLiteral("Electricity")).Input(), QStringLiteral("xyzelheatpumpcon(") + point);
    }
    THeatPumpData& hp = u.HeatPump();
    hp.SetElectricalCapacity(shp::HeatPumpElec);
    hp.SetMinElecCapacity(shp::HeatPumpMinElec);
    hp.SetMaxHeatCapacity(shp::HeatPumpMaxHeat);
    hp.SetCOP(shp::HeatPumpCop);
    hp.SetHeatedFrom(40);
    hp.SetHeatedTo(70);
    hp.SetCooledFrom(7);
    hp.SetCooledTo(3);
    hp.SetHeatedFromExprStr(QStringLiteral("40"));
    hp.SetHeatedToExprStr(QStringLiteral("70"));
    hp.SetCooledFromExprStr(plant::Outdoor + QStringLiteral("(_)"));
    hp.SetCooledToExprStr(plant::Outdoor + QStringLiteral("(_)-4"));
    hp.SetCutOffWhenCooled(shp::HeatPumpCutOff);
    u.SetElectricityMarketID(MarketId);
    u.UpdateEnergyTypeFuelDic(false);
    return u;
}

// The flat-plate collector field as its editor leaves it: the radiation and outdoor
// series of the site, the collector's values, and one heat output whose formula
// "xyzSolarHeatProd" the calculation fills with the field's yield.
TEnergyPlant& ShpAddCollector(TKVMain& Alt, uint32_t SiteId, const TExtCondWeather& Radiation,
                              const TExtCondWeather& Outdoor)
{
    TEnergyPlant& u = NewUnit(Alt, SiteId, puSolarCollector, shp::Collector);
    if (u.PUType() != puSolarCollector) throw std::runtime_error("a new solar unit is no flat-plate collector");
    TSolarUnitData& s = u.SolarUnit();
    s.SetDirectOrAggregatedRadTSID(int32_t(Radiation.UniqueID()));
    s.SetAggregatedRadFlag(true);
    s.SetAmbientWeatherTSID(int32_t(Outdoor.UniqueID()));
    s.SetIsTube(false);
    s.SetTotalArea(shp::CollectorArea);
    s.SetTotalAreaUnitStr(QStringLiteral("SquareMeters"));
    s.SetN0(shp::CollectorN0);
    s.SetK0(shp::CollectorK0);
    s.SetK1(shp::CollectorK1);
    s.SetIncidenceAngleModSavedAsCoeff(true);
    s.SetIncidenceAngleModCoef(3.6);  // K(50 degrees) about 0.94
    s.SetForwardTemperature(float(shp::CollectorForward));
    s.SetReturnTemperature(float(shp::CollectorReturn));
    s.SetTempOnDemandSide(false);
    s.SetTempDropOverExchanger(0);
    s.SetPercentLossInPipes(2);
    s.SetReflectionFactor(0.2);
    s.SetInclinationEx(shp::CollectorTilt);
    s.SetOrientationEx(shp::CollectorOrientation);
    TOperState& st = *u.State0();
    TPowerCurve& pc = st.PowerCurve().Items(0);
    pc.energyTypes().Clear();
    ShpFormulaCell(ShpEntry(pc, QStringLiteral("Heat")).Output(), QStringLiteral("xyzSolarHeatProd"));
    st.FuelOutputIDs().SetItem(0, kHeatFuelID);
    u.UpdateEnergyTypeFuelDic(false);
    return u;
}

}  // namespace

const TSolarHeatPumpSeries& SolarHeatPumpSeries()
{
    static const TSolarHeatPumpSeries s = MakeShpSeries();
    return s;
}

void BuildSolarHeatPumpPlant(TKVMain& Alt)
{
    const TSolarHeatPumpSeries& s = SolarHeatPumpSeries();
    const TExtCondWeather& spot = StartPlantProject(Alt, s);
    auto* ext = dynamic_cast<TExtCond*>(Node(Alt, ridExtCondCalc).BaseData());
    ext->SetTimeZone(shp::TimeZone);
    TTZIPersistent zone;
    zone.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(shp::TimeZone));
    ext->SetTimeZoneInfo(zone);

    TExtCondWeather& radiation = AddHourlySeries(Alt, s.Start, QStringLiteral("Global radiation"), shp::Radiation,
                                                 QStringLiteral("W/m²"), s.Radiation);
    radiation.SetLatitude(shp::Latitude);
    radiation.SetLongitude(shp::Longitude);

    const uint32_t site = FirstSiteId(Alt);
    const uint32_t gas = NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", shp::Gas).UniqueID();
    AddHeatDemand(Alt, s.Start, site, QStringLiteral("Town"), s.Demand);
    const TPriorityPeriods& market = AddSpotMarket(Alt, spot);

    ShpAddHeatPump(Alt, site, market.UniqueID());
    ShpAddCollector(Alt, site, radiation, SeriesOfSymbol(Alt, plant::Outdoor));
    AddUnit(Alt, site, puBoiler, shp::Boiler, shp::Gas, gas, shp::BoilerHeat / shp::BoilerEfficiency, shp::BoilerHeat,
            {});

    // The operation strategy stays the minimum of net production costs: each hour the
    // cheapest heat first.
    DefaultStrategy(Alt);
    AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Electricity purchase"),
               QStringLiteral("Input(%1;Electricity)").arg(shp::HeatPump), 1, shp::Spot + QStringLiteral("(_)"));
    AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"),
               QStringLiteral("Input(%1;%2)").arg(shp::Boiler, shp::Gas), shp::GasPrice, QString());
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    DrawPlantDiagram(Alt);
}

}  // namespace kx::examples
