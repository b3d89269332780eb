#include "examples/SolarHeatPumpPlant.h"

#include "editors/ui/EUHeatPumpfrm.h"
#include "editors/ui/EUSolarForms.h"
#include "examples/EditorSteps.h"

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

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kx::examples {

namespace {

constexpr double ShpDeg = std::numbers::pi / 180;

// The global radiation on the horizontal of each hour of Year (standard time of the
// project's zone, as the calculation's hours run): a clear sky (Haurwitz: 1098 cos z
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

// A number as the editors' fields take it.
QString ShpText(double Value)
{
    return QString::number(Value, 'g', 15);
}

// The heat pump entered in the heat-pump editor the units grid opens for a new "Electric
// Heat Pump": electricity in (on the spot market, the project's first), heat out, the
// design point and the actual temperatures (the air it cools is the outdoor air). The
// editor builds the power curve: a full-load row and, as a new unit runs at part load,
// a minimum-load row, their cells the formulas the heat-pump part answers.
TEnergyPlant& ShpAddHeatPump(TKVMain& Alt, uint32_t MarketId)
{
    TEnergyPlant& u = AddUnitInEditor(Alt, QStringLiteral("Electric Heat Pump"), shp::HeatPump, [](QWidget* W) {
        auto* f = W->findChild<TEUHeatPumpForm*>();
        if (!f) throw std::runtime_error("the new heat pump opened in no heat-pump editor");
        ChooseEntry(f->cbElectricityInput, QStringLiteral("Electricity"), QStringLiteral("Electricity input"));
        ChooseEntry(f->vPowerUnitElec, QStringLiteral("MW"), QStringLiteral("Electrical Capacity unit"));
        TypeNumber(f->edElectricalCapacity, ShpText(shp::HeatPumpElec), shp::HeatPumpElec,
                   QStringLiteral("Electrical Capacity"));
        TypeNumber(f->edMinElecCapacity, ShpText(shp::HeatPumpMinElec), shp::HeatPumpMinElec,
                   QStringLiteral("Min. electrical load"));
        TypeNumber(f->edHeatPumpCOP, ShpText(shp::HeatPumpCop), shp::HeatPumpCop, QStringLiteral("Heat pump COP"));
        TypeNumber(f->edHeatedFrom, QStringLiteral("40"), 40, QStringLiteral("Heated from"));
        TypeNumber(f->edHeatedTo, QStringLiteral("70"), 70, QStringLiteral("Heated to"));
        TypeNumber(f->edCooledFrom, QStringLiteral("7"), 7, QStringLiteral("Cooled from"));
        TypeNumber(f->edCooledDownTo, QStringLiteral("3"), 3, QStringLiteral("Cooled down to"));
        ChooseEntry(f->vPowerUnitHeat, QStringLiteral("MW"), QStringLiteral("Heat output unit"));
        TypeNumber(f->edMaxHeatCapacity, ShpText(shp::HeatPumpMaxHeat), shp::HeatPumpMaxHeat,
                   QStringLiteral("Heat output restricted to"));
        TypeInto(f->HeatedFromTextEdit, QStringLiteral("40"), QStringLiteral("Actual temperatures, Heated from"));
        TypeInto(f->HeatedToTextEdit, QStringLiteral("70"), QStringLiteral("Actual temperatures, Heated to"));
        TypeInto(f->CooledFromTextEdit, plant::Outdoor + QStringLiteral("(_)"),
                 QStringLiteral("Actual temperatures, Cooled from"));
        TypeInto(f->CooledDowntoTextEdit, plant::Outdoor + QStringLiteral("(_)-4"),
                 QStringLiteral("Actual temperatures, Cooled down to"));
        TypeNumber(f->edCutOffWhenCooled, ShpText(shp::HeatPumpCutOff), shp::HeatPumpCutOff,
                   QStringLiteral("Cut off when Cooled from is below"));
        ChooseEntry(f->cbOutputEnergyType, QStringLiteral("Heat"), QStringLiteral("Output energy type"));
    });
    TOperState& st = *u.State0();
    if (st.FuelInputIDs().GetItem(0) != kElectricityFuelID || st.FuelOutputIDs().GetItem(0) != kHeatFuelID)
        throw std::runtime_error("the heat-pump editor stored no electricity in and heat out");
    if (st.PowerCurve().Count() != 2) throw std::runtime_error("the heat pump has no row at its minimum load");
    if (u.ElectricityMarketID() != MarketId) throw std::runtime_error("the heat pump buys on no spot market");
    return u;
}

// The flat-plate collector field entered in the collector editor the units grid opens
// for a new "Flat Plate Solar Collector": the radiation and outdoor series of the site,
// the plane, the field and the collector's values. The editor gives it one heat output
// whose formula "xyzSolarHeatProd" the calculation fills with the field's yield.
TEnergyPlant& ShpAddCollector(TKVMain& Alt, const TExtCondWeather& Radiation, const TExtCondWeather& Outdoor)
{
    TEnergyPlant& u = AddUnitInEditor(Alt, QStringLiteral("Flat Plate Solar Collector"), shp::Collector,
                                      [&](QWidget* W) {
        auto* f = W->findChild<TEUSolarHeatCollectorform*>();
        if (!f) throw std::runtime_error("the new collector field opened in no collector editor");
        TypeInto(f->edInclinationEx, shp::CollectorTilt, QStringLiteral("Inclination of solar collector"));
        TypeInto(f->edOrientationEx, shp::CollectorOrientation, QStringLiteral("Orientation of solar collector"));
        ChooseEntry(f->cbTemperatures, Outdoor.GetDataName(), QStringLiteral("Ambient temperatures"));
        ClickOn(f->rbAggregatedRadiation, QStringLiteral("Aggregated Radiation"));
        ChooseEntry(f->cbDirectOrAggregatedRad, Radiation.GetDataName(), QStringLiteral("Aggregated radiation"));
        ChooseEntry(f->cbAreaUnit, QStringLiteral("m²"), QStringLiteral("Total area of collectors, unit"));
        TypeNumber(f->edTotalArea, ShpText(shp::CollectorArea), shp::CollectorArea,
                   QStringLiteral("Total area of collectors"));
        ChooseEntry(f->cobForwardTemp, QStringLiteral("<Constant>"), QStringLiteral("From collector"));
        TypeNumber(f->edForwardTemp, ShpText(shp::CollectorForward), shp::CollectorForward,
                   QStringLiteral("From collector"));
        ChooseEntry(f->cobReturnTemp, QStringLiteral("<Constant>"), QStringLiteral("To collector"));
        TypeNumber(f->edReturnTemp, ShpText(shp::CollectorReturn), shp::CollectorReturn,
                   QStringLiteral("To collector"));
        ChooseEntry(f->tempSideComboBox, QStringLiteral("collector"), QStringLiteral("Temperatures on"));
        TypeNumber(f->edPipeLoss, QStringLiteral("2"), 2,
                   QStringLiteral("Losses in pipes in collector field in percentage of production"));
        TypeNumber(f->edN0, ShpText(shp::CollectorN0), shp::CollectorN0, QStringLiteral("Start efficiency"));
        TypeNumber(f->edK0, ShpText(shp::CollectorK0), shp::CollectorK0, QStringLiteral("Loss coefficient (a1)"));
        TypeNumber(f->edK1, ShpText(shp::CollectorK1), shp::CollectorK1, QStringLiteral("Loss coefficient (a2)"));
        if (!f->rbIncidenceAngleCoeff->isChecked())
            ClickOn(f->rbIncidenceAngleCoeff, QStringLiteral("Incidence angle modifier, Coefficient"));
        // K(50 degrees) about 0.94.
        TypeNumber(f->edIncidenceCoefficient, QStringLiteral("3.6"), 3.6,
                   QStringLiteral("Incidence angle modifier, Coefficient"));
        ChooseEntry(f->cbOutputEnergyType, QStringLiteral("Heat"), QStringLiteral("Output energy type"));
    });
    if (u.PUType() != puSolarCollector) throw std::runtime_error("the new solar unit is no flat-plate collector");
    const TOperState& st = *u.State0();
    if (st.FuelOutputIDs().GetItem(0) != kHeatFuelID) throw std::runtime_error("the collector field gives no heat");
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

    ShpAddHeatPump(Alt, market.UniqueID());
    ShpAddCollector(Alt, radiation, SeriesOfSymbol(Alt, plant::Outdoor));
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
