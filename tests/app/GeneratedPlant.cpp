#include "tests/app/GeneratedPlant.h"

#include "document/ProjectIDData.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ui/EnergyMod.h"
#include "document/ProjectIDDataCalc.h"
#include "editors/ui/EUElectrolyzerFrm.h"
#include "editors/ui/EUHeatPumpfrm.h"
#include "editors/ui/EUProductionUnit.h"
#include "editors/ui/EUSolarForms.h"
#include "editors/ui/EUWindFarm.h"
#include "examples/EditorSteps.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/DemandData.h"
#include "sites/ECUsDatatypes.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/RejectionData.h"
#include "sites/SiteData.h"
#include "sites/StrategyData.h"
#include "strategy/ui/MarketBaseForm.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/StStorageFuelData.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QJsonArray>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableWidget>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kx::test {

const TGeneratedStoreKind* GeneratedStoreKind(int32_t CapacityType)
{
    // By the capacity type's key: a general store of heat with charging limits, a thermal
    // tank on the heat node, a battery, an electric-car fleet driving, a pumped-hydro
    // reservoir. (Pending: the reservoir's inflow. On a spot market an inflow makes the
    // store's inlet-demand unit, which pumps from the market: the market case of the
    // store schedule, not yet on the priority path; with an inflow of 0.05 MW the
    // electricity reports did not close by its purchase.)
    static const TGeneratedStoreKind kinds[] = {
        {"Simple", 0, false, 20, 4, 0, 0},      {"Volume", 1, false, 20, 0, 0, 0},
        {"Battery", 5, true, 4, 1, 0, 0},       {"DriveDemand", 6, true, 2, 1, 0.3, 0},
        {"Hydro", 4, true, 10, 1, 0, 0},
    };
    const QString key = CapacityTypeToKeyText(CapacityType);
    for (const TGeneratedStoreKind& k : kinds)
        if (key == QLatin1String(k.Key)) return &k;
    return nullptr;
}

namespace {
const TGeneratedStoreKind& KindOf(const TGeneratedStore& S)
{
    const TGeneratedStoreKind* k = GeneratedStoreKind(S.CapacityType);
    if (!k) throw std::runtime_error("no generated store of the capacity type " + CapacityTypeToText(S.CapacityType).toStdString());
    return *k;
}
}  // namespace

std::vector<double> GeneratedStoreOutflow(const TGeneratedStore& S)
{
    const size_t hours = GeneratedSeries().Outdoor.size();
    std::vector<double> v(hours, 0.0);
    for (size_t h = 0; h < hours; ++h)
        if ((h % 24 >= 7 && h % 24 < 9) || (h % 24 >= 16 && h % 24 < 18)) v[h] = KindOf(S).Outflow;
    return v;
}

std::vector<double> GeneratedStoreInflow(const TGeneratedStore& S)
{
    return std::vector<double>(GeneratedSeries().Outdoor.size(), KindOf(S).Inflow);
}

double TGeneratedPlant::StorePower() const
{
    if (Store < 2) return 0;
    return BigStore ? gp::BigStoreInlet : Store == 2 ? 10 : 4;
}

double TGeneratedPlant::StoreOutletPower() const
{
    return BigStore && Store >= 2 ? gp::BigStoreOutlet : StorePower();
}

double TGeneratedPlant::StoreCapacity() const
{
    return BigStore ? gp::BigStoreCapacity : gp::StoreCapacity;
}

QString TGeneratedPlant::Describe() const
{
    const char* store = Store == 0 ? "no store" : Store == 1 ? "store on the heat node" : "store with charging limits";
    QString s = QStringLiteral("seed %1: %2").arg(Seed).arg(QLatin1String(store));
    if (Store >= 2 && BigStore)
        s += QStringLiteral(" of %1 MWh, %2 MW in, %3 MW out")
                 .arg(StoreCapacity())
                 .arg(StorePower())
                 .arg(StoreOutletPower());
    else if (Store >= 2)
        s += QStringLiteral(" of %1 MW").arg(StorePower());
    s += Tariff ? QStringLiteral(", tariff") : QStringLiteral(", spot");
    s += !TwoSites ? QStringLiteral(", one site")
         : EmptySite ? QStringLiteral(", a line to an empty site 2")
                     : QStringLiteral(", two sites and a line");
    if (HeatPump) s += QStringLiteral(", heat pump");
    if (ElBoiler) s += QStringLiteral(", electric boiler");
    s += BoilerFirst ? QStringLiteral(", boiler first") : QStringLiteral(", CHP first");
    if (StoreLosses) s += QStringLiteral(", the store with losses and 90/85 %");
    if (ChpMinLoad) s += QStringLiteral(", the CHP unit's minimum load");
    if (DemandFactor != 1) s += QStringLiteral(", demand x%1").arg(DemandFactor);
    if (ElecDemand) s += QStringLiteral(", an electricity demand");
    if (Wind) s += QStringLiteral(", a wind farm");
    if (Pv) s += QStringLiteral(", a photovoltaic plant");
    if (Collector == 1) s += QStringLiteral(", a flat-plate collector field");
    if (Collector == 2) s += QStringLiteral(", an evacuated-tube collector field");
    if (NoChp) s += QStringLiteral(", no CHP unit");
    if (SpotShift != 0) s += QStringLiteral(", the spot price %1 EUR/MWh lower").arg(SpotShift);
    if (ExportBonus != 0) s += QStringLiteral(", a bonus on the export");
    if (ThreeSites) s += QStringLiteral(", a third site beside site 2");
    if (Cooling) s += Absorber ? QStringLiteral(", cooling by an electrical and an absorption chiller")
                               : QStringLiteral(", cooling by an electrical chiller");
    if (ProcessHeat) s += QStringLiteral(", process heat and a heat exchanger");
    if (OwnUnit) s += QStringLiteral(", a user-defined unit");
    if (Hydrogen > 0) s += Hydrogen > 1 ? QStringLiteral(", hydrogen by an electrolyser beside a store")
                                        : QStringLiteral(", hydrogen by an electrolyser");
    if (GasMarket) s += QStringLiteral(", gas on a resource market");
    if (ProcessRejection >= 0) s += QStringLiteral(", a CHP unit of process heat beside a rejection unit");
    if (CoolingRejection >= 0) s += QStringLiteral(", a gas engine with a chiller beside a cooling rejection unit");
    for (const TGeneratedStore& st : Stores)
        s += QStringLiteral(", %1 (%2) at site %3%4")
                 .arg(st.Name, CapacityTypeToText(st.CapacityType))
                 .arg(st.Site + 1)
                 .arg(st.Losses ? QStringLiteral(" with losses") : QString());
    if (StepMinutes != 60) s += QStringLiteral(", %1-minute steps").arg(StepMinutes);
    return s;
}

TGeneratedPlant GeneratedPlant(int Seed)
{
    TGeneratedPlant p;
    p.Seed = Seed;
    p.Store = Seed % 4;
    p.Tariff = (Seed / 4) % 2 == 1;
    p.TwoSites = (Seed / 8) % 2 == 1;
    p.HeatPump = (Seed / 16) % 2 == 1;
    p.ElBoiler = (Seed / 32) % 2 == 1;
    p.BoilerFirst = (Seed / 64) % 2 == 0;
    p.StoreLosses = (Seed / 128) % 2 == 1 && p.StorePower() > 0;
    p.ChpMinLoad = (Seed / 256) % 2 == 1;
    p.DemandFactor = (Seed / 512) % 2 == 1 ? gp::HighDemandFactor : 1.0;
    p.EmptySite = (Seed / 1024) % 2 == 1 && p.TwoSites;
    p.BigStore = (Seed / 2048) % 2 == 1 && p.Store >= 2;
    if (p.BigStore) p.StoreLosses = true;
    p.ElecDemand = (Seed / 4096) % 2 == 1;
    return p;
}

std::vector<int> PairwiseSeeds()
{
    // Two rows for each kind of store (none, on the heat node, with charging limits: 10
    // MW in the first row, 4 MW in the second), the two-valued choices (tariff, two
    // sites, heat pump, electric boiler) v and its complement: with v = 0000, 0011 and
    // 0101 any two of them are equal in one row pair and differ in another, so every
    // pair of values meets; the first row of a pair makes boiler 1 first.
    const int vectors[3] = {0b0000, 0b0011, 0b0101};
    std::vector<int> seeds;
    for (int kind = 0; kind < 3; ++kind)
        for (int second = 0; second < 2; ++second) {
            const int v = second ? (~vectors[kind] & 0b1111) : vectors[kind];
            const int store = kind < 2 ? kind : 2 + second;
            const int tariff = (v >> 3) & 1, two = (v >> 2) & 1, hp = (v >> 1) & 1, eb = v & 1;
            seeds.push_back(store + 4 * tariff + 8 * two + 16 * hp + 32 * eb + 64 * second);
        }
    // The store with losses on spot and on the tariff, 10 and 4 MW; the CHP unit's
    // minimum load without a store and beside a store with charging limits on spot and on
    // the tariff beside a heat pump; the line to an empty site; the large store on spot;
    // site 1's electricity demand beside the CHP unit alone on spot, beside a store with
    // charging limits, the heat pump and the tariff, and on two sites with the electric
    // boiler and a store on the heat node.
    for (const int seed : {128 + 2, 128 + 3 + 4 + 8, 256 + 0, 256 + 2, 256 + 2 + 4 + 16, 1024 + 8, 2048 + 2, 4096 + 0,
                           4096 + 2 + 4 + 16, 4096 + 1 + 8 + 32})
        seeds.push_back(seed);
    return seeds;
}

namespace {

// The tube editor's default angle table (1 up to 80 degrees, 0 at 90, both directions)
// averaged over the sky hemisphere, each direction weighted by cos x sin of its angle.
double TubeDiffuseModifier()
{
    const auto k = [](double Rad) {
        const double deg = Rad * 180 / M_PI;
        return deg <= 80 ? 1.0 : std::max(0.0, (90 - deg) / 10);
    };
    const double d = M_PI / 2 / 90;
    double sum = 0;
    for (int i = 0; i < 90; ++i)
        for (int j = 0; j < 90; ++j) {
            const double phi = (i + 0.5) * d, theta = (j + 0.5) * d;
            sum += k(std::atan(std::tan(theta) * std::sin(phi))) * k(std::atan(std::tan(theta) * std::cos(phi))) *
                   std::cos(theta) * std::sin(theta) * d * d;
        }
    return sum * 4 / M_PI;
}

TGeneratedSeries MakeGpSeries()
{
    TGeneratedSeries s;
    static_cast<TPlantYear&>(s) = PlantYear(gp::Year);
    s.Demand = HeatDemand(s.Outdoor, 0.6, gp::AnnualHeat);
    s.Demand1 = HeatDemand(s.Outdoor, 0.4, gp::AnnualHeat1);
    s.Demand2 = HeatDemand(s.Outdoor, 0.3, gp::AnnualHeat2);
    const size_t hours = s.Outdoor.size();
    constexpr size_t points = sizeof(gp::WindSpeeds) / sizeof(gp::WindSpeeds[0]);
    const double tubeModifier = TubeDiffuseModifier();
    for (size_t h = 0; h < hours; ++h) {
        const double hour = double(h % 24);
        s.ElecDemand.push_back(gp::ElecDemandBase +
                               gp::ElecDemandDay * std::max(0.0, std::sin(M_PI * (hour - 6) / 12)));
        // Calm and windy spells of some hours, on the table's own points.
        const size_t p = (h / 5 * 7 + h / 97) % points;
        s.WindSpeed.push_back(gp::WindSpeeds[p]);
        s.WindPower.push_back(gp::WindPowers[p] / 1000);
        // Diffuse light from 8 to 17 o'clock, beam light around noon on two days of three
        // (well above the horizon in every season); on a horizontal plane the panels take
        // both as they come, so the yield is the capacity times their sum per 1000 W/m²
        // less the losses (no temperature coefficient).
        const double diffuse = hour >= 8 && hour <= 16 ? 300 * std::sin(M_PI * (hour - 7) / 10) : 0;
        const double beam = (hour == 11 || hour == 12) && (h / 24) % 3 != 0 ? 500 : 0;
        s.Diffuse.push_back(diffuse);
        s.Beam.push_back(beam);
        s.PvPower.push_back(gp::PvCapacity * (beam + diffuse) / 1000 * (1 - gp::PvLosses / 100));
        // A collector field in diffuse light only: the flat plate takes all of it at the
        // modifier's 60 degrees, the tubes at their table's average over the sky; the
        // fluid's mean temperature lies between forward and return, its losses to the
        // outdoor air.
        const auto yield = [&](double Modifier) {
            if (diffuse <= 0) return 0.0;
            const double dt = (gp::CollectorForward + gp::CollectorReturn) / 2 - s.Outdoor[h];
            const double q = std::min(
                gp::CollectorN0 * Modifier * diffuse - gp::CollectorK0 * dt - gp::CollectorK1 * dt * dt, 1367.0);
            return std::max(gp::CollectorArea * q / 1e6, 0.0) * (1 - gp::CollectorPipeLoss / 100);
        };
        s.CollectorHeat.push_back(yield(1 - std::pow(std::tan(M_PI / 6), gp::CollectorIam)));
        s.TubeHeat.push_back(yield(tubeModifier));
        s.Cooling.push_back(std::max(0.0, gp::CoolingPerKelvin * (s.Outdoor[h] - gp::CoolingFrom)));
        s.Hydrogen.push_back(hour >= 7 && hour < 19 ? gp::HydrogenDay : gp::HydrogenNight);
    }
    return s;
}

QString GpText(double Value)
{
    return QString::number(Value, 'g', 15);
}

// The heat pump typed into the heat-pump editor on the site SiteName: electricity in
// from the project's market, the design point and the actual temperatures, the air it
// cools the outdoor air; no minimum load (the editor's row at 0).
TEnergyPlant& GpEnterHeatPump(TKVMain& Alt, const QString& SiteName, bool ToStore, bool ToLines)
{
    return AddUnitInEditor(Alt, QStringLiteral("Electric Heat Pump"), gp::HeatPump, [&](QWidget* W) {
        auto* f = W->findChild<TEUHeatPumpForm*>();
        if (!f) throw std::runtime_error("the new heat pump opened in no heat-pump editor");
        ChooseEntry(f->cboSites, SiteName, QStringLiteral("Site"));
        ChooseEntry(f->cbElectricityInput, QStringLiteral("Electricity"), QStringLiteral("Electricity input"));
        ChooseEntry(f->vPowerUnitElec, QStringLiteral("MW"), QStringLiteral("Electrical Capacity unit"));
        TypeNumber(f->edElectricalCapacity, GpText(gp::HeatPumpElec), gp::HeatPumpElec,
                   QStringLiteral("Electrical Capacity"));
        TypeNumber(f->edMinElecCapacity, QStringLiteral("0"), 0, QStringLiteral("Min. electrical load"));
        TypeNumber(f->edHeatPumpCOP, GpText(gp::HeatPumpCop), gp::HeatPumpCop, QStringLiteral("Heat pump COP"));
        // deg C
        TypeNumber(f->edHeatedFrom, QStringLiteral("40"), 40, QStringLiteral("Heated from"));
        TypeNumber(f->edHeatedTo, QStringLiteral("70"), 70, QStringLiteral("Heated to"));
        TypeNumber(f->edCooledFrom, QStringLiteral("7"), 7, QStringLiteral("Cooled from"));
        TypeNumber(f->edCooledDownTo, QStringLiteral("3"), 3, QStringLiteral("Cooled down to"));
        ChooseEntry(f->vPowerUnitHeat, QStringLiteral("MW"), QStringLiteral("Heat output unit"));
        TypeNumber(f->edMaxHeatCapacity, GpText(gp::HeatPumpMaxHeat), gp::HeatPumpMaxHeat,
                   QStringLiteral("Heat output restricted to"));
        TypeInto(f->HeatedFromTextEdit, QStringLiteral("40"), QStringLiteral("Actual temperatures, Heated from"));
        TypeInto(f->HeatedToTextEdit, QStringLiteral("70"), QStringLiteral("Actual temperatures, Heated to"));
        TypeInto(f->CooledFromTextEdit, plant::Outdoor + QStringLiteral("(_)"),
                 QStringLiteral("Actual temperatures, Cooled from"));
        TypeInto(f->CooledDowntoTextEdit, plant::Outdoor + QStringLiteral("(_)-") + GpText(gp::HeatPumpAirDrop),
                 QStringLiteral("Actual temperatures, Cooled down to"));
        TypeNumber(f->edCutOffWhenCooled, GpText(gp::HeatPumpCutOff), gp::HeatPumpCutOff,
                   QStringLiteral("Cut off when Cooled from is below"));
        ChooseEntry(f->cbOutputEnergyType, QStringLiteral("Heat"), QStringLiteral("Output energy type"));
        AllowHeatTo(*f, ToStore, ToLines);
    });
}

// The electric boiler typed into the production-unit editor on the site SiteName: its
// electricity as the formula of its heat over its efficiency.
TEnergyPlant& GpEnterElBoiler(TKVMain& Alt, const QString& SiteName, bool ToStore, bool ToLines)
{
    return AddUnitInEditor(Alt, QStringLiteral("Electric Boiler"), gp::ElBoiler, [&](QWidget* W) {
        auto* f = W->findChild<TEUProductionUnit*>();
        if (!f) throw std::runtime_error("the new electric boiler opened in no production-unit editor");
        ChooseEntry(f->cboSites, SiteName, QStringLiteral("Site"));
        EnterFuelUnit(*f, QStringLiteral("Electricity"),
                      QStringLiteral("%1/%2").arg(GpText(gp::ElBoilerHeat), GpText(gp::ElBoilerEfficiency)),
                      gp::ElBoilerHeat, 0, ToStore, ToLines);
    });
}

}  // namespace

// The wind farm typed into its editor on the site: its power table pasted, the hourly wind
// speed at the hub's own height, the production calculated from them.
TEnergyPlant& GpEnterWindFarm(TKVMain& Alt, const QString& SiteName)
{
    QString table = QStringLiteral("v;P\n");
    for (size_t p = 0; p < sizeof(gp::WindSpeeds) / sizeof(gp::WindSpeeds[0]); ++p)
        table += QStringLiteral("%1;%2\n").arg(GpText(gp::WindSpeeds[p]), GpText(gp::WindPowers[p]));
    return AddUnitInEditor(Alt, QStringLiteral("Wind Farm"), gp::Wind, [&](QWidget* W) {
        auto* f = W->findChild<TEUWindfarmfrm*>();
        if (!f) throw std::runtime_error("the new wind farm opened in no wind-farm editor");
        ChooseEntry(f->cboSites, SiteName, QStringLiteral("Site"));
        f->PastePowerCurve(table);
        ChooseEntry(f->cboWindSpeedTS, QStringLiteral("Wind speed"), QStringLiteral("Wind speed"));
        f->edMeasureHeight->setValue(100);
        f->edHubHeigth->setValue(100);
        f->SetCalcTypeIndex(0);
    });
}

namespace {

// The photovoltaic plant typed into its editor on site 1: horizontal, the direct and
// diffuse radiation series, the module data without a temperature coefficient.
TEnergyPlant& GpEnterPv(TKVMain& Alt, const QString& SiteName)
{
    return AddUnitInEditor(Alt, QStringLiteral("Photovoltaic"), gp::Pv, [&](QWidget* W) {
        auto* f = W->findChild<TEUSolarVoltaicform*>();
        if (!f) throw std::runtime_error("the new photovoltaic plant opened in no photovoltaic editor");
        ChooseEntry(f->cboSites, SiteName, QStringLiteral("Site"));
        TypeInto(f->edInclinationEx, QStringLiteral("0"), QStringLiteral("Inclination"));
        TypeInto(f->edOrientationEx, QStringLiteral("0"), QStringLiteral("Orientation"));
        ChooseEntry(f->cbTemperatures, QStringLiteral("Outdoor temperature"), QStringLiteral("Ambient temperature"));
        ClickOn(f->rbDirectandDiffuse, QStringLiteral("Direct and Diffuse Radiation"));
        ChooseEntry(f->cbDirectOrAggregatedRad, QStringLiteral("Beam radiation"), QStringLiteral("Direct radiation"));
        ChooseEntry(f->cbDiffuseRadiation, QStringLiteral("Diffuse radiation"), QStringLiteral("Diffuse radiation"));
        ChooseEntry(f->cbPUnit, QStringLiteral("MW"), QStringLiteral("Installed capacity unit"));
        TypeNumber(f->edInstalledCapacity, GpText(gp::PvCapacity), gp::PvCapacity,
                   QStringLiteral("Installed capacity"));
        TypeInto(f->tePMaxEx, QStringLiteral("300"), QStringLiteral("Maximum power"));
        TypeInto(f->teTempCoeffPowerEX, QStringLiteral("0"), QStringLiteral("Temperature coefficient of power"));
        TypeInto(f->teNOCTEx, QStringLiteral("45"), QStringLiteral("NOCT"));
        TypeInto(f->teAggregatedLossesEx, GpText(gp::PvLosses), QStringLiteral("Aggregated losses"));
        ChooseEntry(f->cbOutputEnergyType, QStringLiteral("Electricity"), QStringLiteral("Output energy type"));
    });
}

// The flat-plate collector field typed into its editor on site 1: horizontal, the
// overcast sky's radiation, constant forward and return temperatures on the collector.
TEnergyPlant& GpEnterCollector(TKVMain& Alt, const QString& SiteName, bool Tube)
{
    const QString entry =
        Tube ? QStringLiteral("Evacuated Tube Solar Collector") : QStringLiteral("Flat Plate Solar Collector");
    return AddUnitInEditor(Alt, entry, Tube ? gp::TubeCollector : gp::Collector, [&](QWidget* W) {
        auto* f = W->findChild<TEUSolarHeatCollectorform*>();
        if (!f || (Tube && !dynamic_cast<TEUSolarHeatTubeCollectorform*>(f)))
            throw std::runtime_error("the new collector field opened in no collector editor");
        ChooseEntry(f->cboSites, SiteName, QStringLiteral("Site"));
        TypeInto(f->edInclinationEx, QStringLiteral("0"), QStringLiteral("Inclination"));
        TypeInto(f->edOrientationEx, QStringLiteral("0"), QStringLiteral("Orientation"));
        ChooseEntry(f->cbTemperatures, QStringLiteral("Outdoor temperature"), QStringLiteral("Ambient temperatures"));
        ClickOn(f->rbDirectandDiffuse, QStringLiteral("Direct and Diffuse Radiation"));
        ChooseEntry(f->cbDirectOrAggregatedRad, QStringLiteral("Overcast beam radiation"),
                    QStringLiteral("Direct radiation"));
        ChooseEntry(f->cbDiffuseRadiation, QStringLiteral("Diffuse radiation"), QStringLiteral("Diffuse radiation"));
        ChooseEntry(f->cbAreaUnit, QStringLiteral("m²"), QStringLiteral("Total area of collectors, unit"));
        TypeNumber(f->edTotalArea, GpText(gp::CollectorArea), gp::CollectorArea,
                   QStringLiteral("Total area of collectors"));
        ChooseEntry(f->cobForwardTemp, QStringLiteral("<Constant>"), QStringLiteral("From collector"));
        TypeNumber(f->edForwardTemp, GpText(gp::CollectorForward), gp::CollectorForward,
                   QStringLiteral("From collector"));
        ChooseEntry(f->cobReturnTemp, QStringLiteral("<Constant>"), QStringLiteral("To collector"));
        TypeNumber(f->edReturnTemp, GpText(gp::CollectorReturn), gp::CollectorReturn, QStringLiteral("To collector"));
        ChooseEntry(f->tempSideComboBox, QStringLiteral("collector"), QStringLiteral("Temperatures on"));
        TypeNumber(f->edPipeLoss, GpText(gp::CollectorPipeLoss), gp::CollectorPipeLoss,
                   QStringLiteral("Losses in pipes"));
        TypeNumber(f->edN0, GpText(gp::CollectorN0), gp::CollectorN0, QStringLiteral("Start efficiency"));
        TypeNumber(f->edK0, GpText(gp::CollectorK0), gp::CollectorK0, QStringLiteral("Loss coefficient (a1)"));
        TypeNumber(f->edK1, GpText(gp::CollectorK1), gp::CollectorK1, QStringLiteral("Loss coefficient (a2)"));
        // The tubes keep their editor's angle table.
        if (!Tube && !f->rbIncidenceAngleCoeff->isChecked())
            ClickOn(f->rbIncidenceAngleCoeff, QStringLiteral("Incidence angle modifier, Coefficient"));
        if (!Tube)
            TypeNumber(f->edIncidenceCoefficient, GpText(gp::CollectorIam), gp::CollectorIam,
                       QStringLiteral("Incidence angle modifier, Coefficient"));
        ChooseEntry(f->cbOutputEnergyType, QStringLiteral("Heat"), QStringLiteral("Output energy type"));
    });
}

// A figure of a power curve's cell as typed and shown (three decimals).
double Typed(double V)
{
    return std::round(V * 1000) / 1000;
}

// A unit of any kind typed into the production-unit editor on the site SiteName: its
// carriers in and out, each with its cell of the one load line.
TEnergyPlant& GpEnterCurveUnit(TKVMain& Alt, const QString& Entry, const QString& Name, const QString& SiteName,
                               const std::vector<std::pair<QString, QString>>& In,
                               const std::vector<std::pair<QString, QString>>& Out, bool ToStore, bool ToLines)
{
    return AddUnitInEditor(Alt, Entry, Name, [&](QWidget* W) {
        auto* f = W->findChild<TEUProductionUnit*>();
        if (!f) throw std::runtime_error(Name.toStdString() + " opened in no production-unit editor");
        ChooseEntry(f->cboSites, SiteName, QStringLiteral("Site"));
        EnterCurveUnit(*f, In, Out);
        if (ToStore || ToLines) AllowHeatTo(*f, ToStore, ToLines);
    });
}


// The alkaline electrolyser typed into its editor on site 1; beside a store, opened
// again once OK generated its curve (the setup table offers the store then) and its box
// checked.
TEnergyPlant& GpEnterElectrolyser(TKVMain& Alt, const TFuels& Hydrogen, bool Store)
{
    TEnergyPlant& e = AddUnitInEditor(Alt, QStringLiteral("Electrolyzer"), gp::Electrolyser, [&](QWidget* W) {
        auto* f = W->findChild<TEUElectrolyzerForm*>();
        if (!f) throw std::runtime_error("the new electrolyser opened in no electrolyser editor");
        ChooseEntry(f->cbElectrolyzerType, QStringLiteral("Alkaline"), QStringLiteral("Electrolyser type"));
        ChooseEntry(f->cbELecCapUnit, QStringLiteral("MW"), QStringLiteral("Electric capacity unit"));
        TypeInto(f->teElectricCapacity, GpText(gp::ElectrolyserElec), QStringLiteral("Electric capacity"));
        TypeInto(f->teElecToHydrogenEfficiency, GpText(gp::ElectrolyserEfficiency), QStringLiteral("Efficiency"));
        ChooseEntry(f->cbHydrogen, Hydrogen.GetDataName(), QStringLiteral("Hydrogen output"));
        if (f->chkbxHeatOutput->isChecked()) ClickOn(f->chkbxHeatOutput, QStringLiteral("Heat output"));
        if (!f->cbxMininalLoad->isChecked()) ClickOn(f->cbxMininalLoad, QStringLiteral("Minimal load"));
        TypeInto(f->teMinimalLoad, GpText(gp::ElectrolyserMinLoad), QStringLiteral("Minimal load"));
    });
    if (!Store) return e;
    StartEdit(Alt.GetSubData(&e), true);
    auto* f = dynamic_cast<TEUElectrolyzerForm*>(ActiveDataForm(Alt));
    if (!f) throw std::runtime_error("the electrolyser opened in no electrolyser editor");
    AllowToStore(*f, Hydrogen.UniqueID());
    f->SetData();
    if (!e.State0()->GetAllowedStorage(Hydrogen.UniqueID()))
        throw std::runtime_error("the electrolyser may not fill the store");
    return e;
}

}  // namespace

QStringList RegisteredKinds()
{
    QStringList kinds;
    for (int32_t t = 0; t < kMenuProductionUnitTypes; ++t) kinds << QStringLiteral("unit: ") + ProductionUnitTypeName(t);
    for (int32_t k = 0; k < kRejectionTypeCount; ++k) kinds << QStringLiteral("rejection: ") + RejectionTypeName(k);
    const TEnumInfo& demands = KxEnumInfo(TDemandType{});
    for (int32_t d = 0; d < demands.Count(); ++d) kinds << QStringLiteral("demand: ") + demands.Name(d);
    // A demand may take any carrier of the project's fuels, beside the built-in four.
    kinds << QStringLiteral("demand: a fuel");
    for (int32_t c = 0; c < 8; ++c) {
        const TNewMarketKind m = NewMarketKind(TAddMarketCommand(c), false);
        if (m.DefaultName.isEmpty()) break;
        kinds << QStringLiteral("market: ") + m.DefaultName;
    }
    return kinds;
}

const std::vector<TGeneratedKind>& GeneratedKinds()
{
    // The seeds: site 1's electricity demand beside the CHP unit on spot, beside a store
    // on the heat node and the electric boiler on two sites, and on the tariff beside a
    // store with charging limits and the heat pump.
    const std::vector<int> spot{4096 + 0, 4096 + 1 + 8 + 32}, both{4096 + 0, 4096 + 2 + 4 + 16};
    using P = TGeneratedPlant&;
    static const std::vector<TGeneratedKind> kinds = [&] {
        std::vector<TGeneratedKind> k = {
            {QStringLiteral("unit: CHP"), [](P) {}, spot},
            {QStringLiteral("unit: Boiler"), [](P p) { p.NoChp = true; }, spot},
            {QStringLiteral("unit: Electric Boiler"), [](P p) { p.ElBoiler = true; }, {4096 + 0}},
            {QStringLiteral("unit: Absorption Chiller"),
             [](P p) {
                 p.Cooling = true;
                 p.Absorber = true;
             },
             both},
            {QStringLiteral("unit: Electrical Chiller"), [](P p) { p.Cooling = true; }, both},
            {QStringLiteral("unit: User Defined"), [](P p) { p.OwnUnit = true; }, both},
            {QStringLiteral("unit: Heat Exchanger"), [](P p) { p.ProcessHeat = true; }, both},
            {QStringLiteral("unit: Wind Farm"), [](P p) { p.Wind = true; }, {4096 + 0}},
            {QStringLiteral("unit: Flat Plate Solar Collector"), [](P p) { p.Collector = 1; }, {4096 + 0}},
            {QStringLiteral("unit: Photovoltaic"), [](P p) { p.Pv = true; }, {4096 + 0}},
            {QStringLiteral("unit: Evacuated Tube Solar Collector"), [](P p) { p.Collector = 2; }, {4096 + 0}},
            {QStringLiteral("unit: Electric Heat Pump"), [](P p) { p.HeatPump = true; }, {4096 + 0}},
            {QStringLiteral("unit: Electrolyzer"), [](P p) { p.Hydrogen = 2; }, {4096 + 0}, "electrolyser"},
            {QStringLiteral("rejection: Heat rejection"), [](P p) { p.ChpRejection = bosAll; }, {4096 + 0}},
            {QStringLiteral("rejection: Cooling rejection"),
             [](P p) {
                 p.Cooling = true;
                 p.CoolingRejection = bosAll;
             },
             {4096 + 0}},
            {QStringLiteral("rejection: Process heat rejection"),
             [](P p) {
                 p.ProcessHeat = true;
                 p.ProcessRejection = bosAll;
             },
             {4096 + 0}},
            {QStringLiteral("demand: dtHeat"), [](P) {}, {4096 + 0}},
            {QStringLiteral("demand: dtElectricity"), [](P p) { p.ElecDemand = true; }, {4096 + 0}},
            {QStringLiteral("demand: dtCooling"), [](P p) { p.Cooling = true; }, {4096 + 0}},
            {QStringLiteral("demand: dtProcHeat"), [](P p) { p.ProcessHeat = true; }, {4096 + 0}},
            {QStringLiteral("demand: a fuel"), [](P p) { p.Hydrogen = 1; }, {4096 + 0}},
            {QStringLiteral("market: Fixed tariff market"), [](P p) { p.Tariff = true; }, {4096 + 0}},
            {QStringLiteral("market: Day ahead market"), [](P p) { p.Tariff = false; }, {4096 + 0}},
            {QStringLiteral("market: Resource market"), [](P p) { p.GasMarket = true; }, spot},
            // A balancing market is traded only by the market module's regulation runs
            // (bids on top of a day-ahead plan, in the trading station): a plant's year on
            // either path has no flow on it, so there is no dispatch to compare.
            {QStringLiteral("market: Upward Regulation"), {}, {}, nullptr,
             "traded only by the market module's regulation runs"},
            {QStringLiteral("market: Downward Regulation"), {}, {}, nullptr,
             "traded only by the market module's regulation runs"},
        };
        // The electrolyser beside its store meets each step's rest by part load (the README).
        for (TGeneratedKind& g : k) {
            if (g.Kind.endsWith(QLatin1String("Electrolyzer"))) g.Bound = 0.02;
            // The kinds new to the generator also at 15-minute steps.
            for (const char* q : {"Chiller", "User Defined", "Heat Exchanger", "Electrolyzer", "Resource market"})
                if (g.Kind.endsWith(QLatin1String(q))) g.Quarter = true;
        }
        return k;
    }();
    return kinds;
}

const TGeneratedSeries& GeneratedSeries()
{
    static const TGeneratedSeries s = MakeGpSeries();
    return s;
}

void BuildGeneratedPlant(TKVMain& Alt, const TGeneratedPlant& P)
{
    const TGeneratedSeries& s = GeneratedSeries();
    TPlantYear year = s;
    for (double& v : year.Spot) v -= P.SpotShift;
    const TExtCondWeather& spot = StartPlantProject(Alt, year);

    TKVSubData& sites = Node(Alt, ridSitesDataCalc);
    if (sites.SubData().Count() != 1) throw std::runtime_error("the new project has not one site");
    TKVBaseData& site1Item = *sites.SubData().Items(0).BaseData();
    const uint32_t site1 = site1Item.UniqueID();
    uint32_t site2 = 0;
    QString site2Name;
    if (P.TwoSites) {
        auto& item = NewItem<TSitedata>(Alt, sites, 0, "TSitedata", QStringLiteral("Site 2"));
        EditedInWindow(Alt, item);
        site2 = item.UniqueID();
        site2Name = item.GetDataName();
    }
    uint32_t site3 = 0;
    if (P.ThreeSites) {
        auto& item = NewItem<TSitedata>(Alt, sites, 0, "TSitedata", QStringLiteral("Site 3"));
        EditedInWindow(Alt, item);
        site3 = item.UniqueID();
    }
    const uint32_t siteIds[3] = {site1, site2, site3};
    const uint32_t gas = NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", plant::Gas).UniqueID();
    const auto scaled = [&](std::vector<double> D) {
        for (double& v : D) v *= P.DemandFactor;
        return D;
    };
    if (P.TwoSites && !P.EmptySite) {
        AddHeatDemand(Alt, s.Start, site1, QStringLiteral("Town 1"), scaled(s.Demand1));
        AddHeatDemand(Alt, s.Start, site2, QStringLiteral("Town 2"), scaled(s.Demand2));
        if (P.ThreeSites) {
            std::vector<double> d3 = scaled(s.Demand2);
            for (double& v : d3) v *= gp::Site3Share;
            AddHeatDemand(Alt, s.Start, site3, QStringLiteral("Town 3"), d3);
        }
    } else {
        AddHeatDemand(Alt, s.Start, site1, QStringLiteral("Town"), scaled(s.Demand));
    }
    if (P.ElecDemand) AddHourlyDemand(Alt, s.Start, site1, kElectricityFuelID, QStringLiteral("Town power"), s.ElecDemand);
    if (P.Cooling) AddHourlyDemand(Alt, s.Start, site1, kCoolingFuelID, QStringLiteral("Offices"), s.Cooling);
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const QString process = fuels ? fuels->UidToDataName(kProcHeatFuelID) : QString();
    if (P.ProcessHeat)
        AddHourlyDemand(Alt, s.Start, site1, kProcHeatFuelID, QStringLiteral("Dairy"),
                    std::vector<double>(s.Outdoor.size(), gp::ProcessDemand));
    TFuels* hydrogen = nullptr;
    if (P.Hydrogen > 0) {
        hydrogen = &NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", gp::Hydrogen);
        AddHourlyDemand(Alt, s.Start, site1, hydrogen->UniqueID(), QStringLiteral("Hydrogen users"), s.Hydrogen);
    }
    if (P.Wind)
        AddHourlySeries(Alt, s.Start, QStringLiteral("Wind speed"), QStringLiteral("WIND"), QStringLiteral("m/s"),
                        s.WindSpeed);
    if (P.Collector > 0) {
        TExtCondWeather& r = AddHourlySeries(Alt, s.Start, QStringLiteral("Overcast beam radiation"),
                                             QStringLiteral("NOBEAM"), QStringLiteral("W/m²"),
                                             std::vector<double>(s.Diffuse.size(), 0.0));
        r.SetLatitude(55.7);
        r.SetLongitude(12.6);
    }
    if (P.Pv || P.Collector > 0) {
        // Each radiation series with the place it was measured at (Copenhagen).
        for (TExtCondWeather* r :
             {&AddHourlySeries(Alt, s.Start, QStringLiteral("Beam radiation"), QStringLiteral("BEAM"),
                               QStringLiteral("W/m²"), s.Beam),
              &AddHourlySeries(Alt, s.Start, QStringLiteral("Diffuse radiation"), QStringLiteral("DIFFUSE"),
                               QStringLiteral("W/m²"), s.Diffuse)}) {
            r->SetLatitude(55.7);
            r->SetLongitude(12.6);
        }
    }
    const TPriorityPeriods& market = P.Tariff
                                         ? AddOnePeriodTariffMarket(Alt, QStringLiteral("Tariff"), QStringLiteral("Day"))
                                         : AddSpotMarket(Alt, spot);
    if (P.GasMarket) {
        // As the markets' "Add market" menu's "Resource market" makes it, for the gas.
        TKVBaseData* m = AddMarket(Alt, Node(Alt, ridPriorityPeriodsCalc), amResourceMarket, gas);
        if (!m) throw std::runtime_error("the resource market was not made");
        Alt.SetName(Alt.GetSubData(m), gp::GasMarket, false, false, true);
    }

    // As the "Rejection units" menu makes each kind, its capacity typed.
    const auto rejection = [&](const QString& Kind, uint32_t Carrier) {
        auto& r = NewItem<TEnergyPlant>(Alt, Node(Alt, ridEnergyPlantCalc), 20, "TEnergyPlant", Kind,
                                        QStringLiteral("TEUBlowOff"));
        r.SetSiteID(site1);
        r.RejectionData().SetFuelID(Carrier);
        r.RejectionData().SetRejectionPowerUnitStr(QStringLiteral("MW"));
        r.RejectionData().SetBlowOffCapacity(float(gp::RejectionCapacity));
        EditedInWindow(Alt, r);
    };
    if (P.ChpRejection >= 0) rejection(QStringLiteral("Heat rejection"), kHeatFuelID);
    if (P.ProcessRejection >= 0) rejection(QStringLiteral("Process heat rejection"), kProcHeatFuelID);
    if (P.CoolingRejection >= 0) rejection(QStringLiteral("Cooling rejection"), kCoolingFuelID);
    // The line and the store before the units, so the units' editors offer them.
    if (P.TwoSites) AddHeatLine(Alt, site1, site2, gp::Line, gp::LineCapacity, gp::LineLoss);
    if (P.ThreeSites) AddHeatLine(Alt, site2, site3, gp::Line23, gp::LineCapacity, gp::LineLoss);
    if (P.Store > 0) {
        TStStorageFuelData& store =
            P.StoreLosses ? AddHeatStore(Alt, site1, P.StoreCapacity(), P.StorePower(), gp::StoreLossAtFull,
                                         gp::StoreLossAtEmpty)
                          : AddHeatStore(Alt, site1, P.StoreCapacity(), P.StorePower());
        // The storage editor's outlet capacity, typed apart from the inlet's.
        if (P.StoreOutletPower() != P.StorePower()) store.SetOutletCapacityEx(GpText(P.StoreOutletPower()));
        if (P.StoreLosses) {
            store.SetInletEfficiency(100 * gp::StoreInletEfficiency);
            store.SetOutletEfficiency(100 * gp::StoreOutletEfficiency);
        }
    }

    // The further stores, each as "New" makes its kind, with its figures typed.
    std::vector<uint32_t> heatStoreSites;
    int series = 0;
    for (const TGeneratedStore& g : P.Stores) {
        const TGeneratedStoreKind& k = KindOf(g);
        auto& st = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), k.Preset, "TStStorageFuelData", g.Name);
        st.SetSiteID(siteIds[g.Site]);
        if (st.CapacityType() != TCapacityType(g.CapacityType))
            throw std::runtime_error(g.Name.toStdString() + ": the kind made another capacity type");
        if (st.CapacityType() == ctVolume) {
            // The tank's volume that holds the capacity between the kind's temperatures.
            st.SetStorageVolume(k.Capacity * 3600 / VolumeStoreEnergyMJ(1, st.GetTempTop(), st.GetTempBottom()));
        } else if (st.CapacityType() == ctHydro) {
            st.SetHeightDiff(100);
            st.SetStorageVolume(k.Capacity / HydroStoreEnergyMWh(100, 1));
        } else {
            st.SetMaxCapacityEx(GpText(k.Capacity));
        }
        if (!k.Electricity) {
            st.SetPrimoStorageEx(QStringLiteral("0"));
            heatStoreSites.push_back(siteIds[g.Site]);
        }
        if (k.Power > 0) {
            st.SetUseCharging(true);
            st.SetInletCapacityEx(GpText(k.Power));
            st.SetOutletCapacityEx(GpText(k.Power));
        }
        st.SetIncludeLoss(g.Losses);
        if (g.Losses) {
            st.SetFormularFullStorage(GpText(gp::FurtherStoreLossAtFull));
            st.SetFormularEmptyStorage(GpText(gp::FurtherStoreLossAtEmpty));
        }
        ++series;
        if (k.Outflow > 0)
            st.SetOutflowTimeSeries(AddHourlySeries(Alt, s.Start, g.Name + QStringLiteral(" driving"),
                                                    QStringLiteral("OUT%1").arg(series), QStringLiteral("MW"),
                                                    GeneratedStoreOutflow(g))
                                        .UniqueID());
        if (k.Inflow > 0)
            st.SetInflowTimeSeries(AddHourlySeries(Alt, s.Start, g.Name + QStringLiteral(" inflow"),
                                                   QStringLiteral("IN%1").arg(series), QStringLiteral("MW"),
                                                   GeneratedStoreInflow(g))
                                       .UniqueID());
        EditedInWindow(Alt, st);
    }
    const auto heatStoreAt = [&](uint32_t Site) {
        return std::find(heatStoreSites.begin(), heatStoreSites.end(), Site) != heatStoreSites.end();
    };

    // Every unit may put its heat on the line; those of site 1 into the store (the editors
    // offer that for a store on the heat node only: one with charging limits takes its
    // heat through its inlet).
    const bool toStore = P.Store > 0, toLines = P.TwoSites && !P.EmptySite, editorToStore = P.Store == 1;
    const auto gasUnit = [&](uint32_t Site, const QString& Name, double Heat, double Elec, double GasIn) {
        TEnergyPlant& u = AddUnit(Alt, Site, Elec > 0 ? puCHP : puBoiler, Name, plant::Gas, gas, GasIn, Heat,
                                  [&](TEnergyPlant& U, TPowerCurve& pc) {
                                      if (Elec > 0) {
                                          AddCurveEntry(pc, QStringLiteral("Electricity"), 0, Elec);
                                          pc.SetColumnValue(pvElProd, float(Elec));
                                      }
                                      if (Elec > 0 && P.ChpMinLoad) {
                                          // The power curve's second row: the minimum load.
                                          const double m = gp::ChpMinShare;
                                          TPowerCurve& min = U.State0()->PowerCurve().Add();
                                          AddCurveEntry(min, plant::Gas, m * GasIn, 0);
                                          AddCurveEntry(min, QStringLiteral("Heat"), 0, m * Heat);
                                          AddCurveEntry(min, QStringLiteral("Electricity"), 0, m * Elec);
                                          min.SetColumnValue(pvHeatProd, float(m * Heat));
                                          min.SetColumnValue(pvElProd, float(m * Elec));
                                      }
                                  });
        if (Elec > 0) u.SetElectricityMarketID(market.UniqueID());
        if (Elec > 0 && P.ChpRejection >= 0) u.SetHeatBlowOffStrategy(TBlowOffStrategy(P.ChpRejection));
        // The unit form's "transmit" and "store" choices.
        if (toLines) u.State0()->SetAllowedTransmit(kHeatFuelID, true);
        if ((toStore && Site == site1) || heatStoreAt(Site)) u.State0()->SetAllowedStorage(kHeatFuelID, true);
    };
    const auto boiler1 = [&] {
        gasUnit(site1, gp::Boiler1, gp::Boiler1Heat, 0, gp::Boiler1Heat / gp::Boiler1Efficiency);
    };
    const auto chp = [&] {
        gasUnit(site1, gp::Chp, gp::ChpHeat, gp::ChpElec, (gp::ChpHeat + gp::ChpElec) / gp::ChpTotalEfficiency);
    };
    if (P.NoChp) {
        boiler1();
    } else if (P.BoilerFirst) {
        boiler1();
        chp();
    } else {
        chp();
        boiler1();
    }
    const bool site2Units = P.TwoSites && !P.EmptySite;
    if (site2Units) gasUnit(site2, gp::Boiler2, gp::Boiler2Heat, 0, gp::Boiler2Heat / gp::Boiler2Efficiency);
    if (P.ThreeSites) gasUnit(site3, gp::Boiler3, gp::Boiler2Heat, 0, gp::Boiler2Heat / gp::Boiler2Efficiency);
    const QString lastSite = site2Units ? site2Name : site1Item.GetDataName();
    const auto buysOnMarket = [&](const TEnergyPlant& U) {
        if (U.ElectricityMarketID() != market.UniqueID())
            throw std::runtime_error(U.GetDataName().toStdString() + " buys on no market");
    };
    if (P.HeatPump) buysOnMarket(GpEnterHeatPump(Alt, lastSite, editorToStore && !site2Units, toLines));
    if (P.ElBoiler) buysOnMarket(GpEnterElBoiler(Alt, site1Item.GetDataName(), editorToStore, toLines));
    if (P.Wind) {
        TEnergyPlant& w = GpEnterWindFarm(Alt, site1Item.GetDataName());
        if (w.ElectricityMarketID() != market.UniqueID())
            throw std::runtime_error("the wind farm sells on no market");
    }
    if (P.Collector > 0) GpEnterCollector(Alt, site1Item.GetDataName(), P.Collector == 2);
    if (P.Pv && GpEnterPv(Alt, site1Item.GetDataName()).ElectricityMarketID() != market.UniqueID())
        throw std::runtime_error("the photovoltaic plant sells on no market");
    const QString site1Name = site1Item.GetDataName();
    const auto number = [](double V) { return QString::number(Typed(V), 'f', 3); };
    if (P.Cooling)
        buysOnMarket(GpEnterCurveUnit(Alt, QStringLiteral("Electrical Chiller"), gp::Chiller, site1Name,
                                      {{QStringLiteral("Electricity"), number(gp::ChillerElec)}},
                                      {{QStringLiteral("Cooling"), number(gp::ChillerCooling)}}, false, false));
    if (P.Cooling && P.Absorber)
        GpEnterCurveUnit(Alt, QStringLiteral("Absorption Chiller"), gp::Absorber, site1Name,
                         {{QStringLiteral("Heat"), number(gp::AbsorberHeat)}},
                         {{QStringLiteral("Cooling"), number(gp::AbsorberCooling)}}, false, false);
    if (P.ProcessHeat) {
        GpEnterCurveUnit(Alt, QStringLiteral("Boiler"), gp::ProcessBoiler, site1Name,
                         {{plant::Gas, number(gp::ProcessBoilerHeat / gp::ProcessBoilerEfficiency)}},
                         {{process, number(gp::ProcessBoilerHeat)}}, false, false);
        GpEnterCurveUnit(Alt, QStringLiteral("Heat Exchanger"), gp::Exchanger, site1Name,
                         {{process, number(gp::ExchangerHeat / gp::ExchangerEfficiency)}},
                         {{QStringLiteral("Heat"), number(gp::ExchangerHeat)}}, editorToStore, toLines);
    }
    const auto sellsOnMarket = [&](TEnergyPlant& U) -> TEnergyPlant& {
        if (U.ElectricityMarketID() != market.UniqueID())
            throw std::runtime_error(U.GetDataName().toStdString() + " sells on no market");
        return U;
    };
    if (P.ProcessRejection >= 0)
        sellsOnMarket(GpEnterCurveUnit(Alt, QStringLiteral("CHP"), gp::ProcessChp, site1Name,
                                       {{plant::Gas, number(gp::ProcessChpGas)}},
                                       {{process, number(gp::ProcessChpHeat)},
                                        {QStringLiteral("Electricity"), number(gp::ProcessChpElec)}},
                                       false, false))
            .SetProcHeatBlowOffStrategy(TBlowOffStrategy(P.ProcessRejection));
    if (P.CoolingRejection >= 0)
        sellsOnMarket(GpEnterCurveUnit(Alt, QStringLiteral("User Defined"), gp::Trigen, site1Name,
                                       {{plant::Gas, number(gp::TrigenGas)}},
                                       {{QStringLiteral("Cooling"), number(gp::TrigenCooling)},
                                        {QStringLiteral("Electricity"), number(gp::TrigenElec)}},
                                       false, false))
            .SetCoolingBlowOffStrategy(TBlowOffStrategy(P.CoolingRejection));
    if (P.Hydrogen > 0) {
        if (P.Hydrogen > 1) {
            auto& store = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), 0, "TStStorageFuelData",
                                                      QStringLiteral("Hydrogen store"));
            store.SetSiteID(site1);
            store.SetFuelId(hydrogen->UniqueID());
            store.SetCapacityUnitStr(hydrogen->GetUnitName());
            store.SetMaxCapacity(gp::HydrogenStoreCapacity);
            store.SetPrimoStorage(0);
            EditedInWindow(Alt, store);
        }
        buysOnMarket(GpEnterElectrolyser(Alt, *hydrogen, P.Hydrogen > 1));
    }
    if (P.OwnUnit)
        GpEnterCurveUnit(Alt, QStringLiteral("User Defined"), gp::Own, site1Name,
                         {{plant::Gas, number(gp::OwnHeat / gp::OwnEfficiency)}},
                         {{QStringLiteral("Heat"), number(gp::OwnHeat)}}, editorToStore, toLines);

    // The operation strategy stays the minimum of net production costs.
    DefaultStrategy(Alt);
    const QString expenditures = QStringLiteral("Operation expenditures");
    const QString price = P.Tariff ? QString() : plant::Spot + QStringLiteral("(_)");
    const double perUnit = P.Tariff ? gp::TariffPrice : 1;
    QStringList sellers;
    if (!P.NoChp) sellers << gp::Chp;
    if (P.Wind) sellers << gp::Wind;
    if (P.Pv) sellers << gp::Pv;
    if (P.ProcessRejection >= 0) sellers << gp::ProcessChp;
    if (P.CoolingRejection >= 0) sellers << gp::Trigen;
    if (!sellers.isEmpty())
        AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"),
                   QStringLiteral("Output(%1;Electricity)").arg(sellers.join(QLatin1Char(';'))), perUnit, price);
    if (P.ExportBonus != 0)
        AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power bonus"),
                   QStringLiteral("0.25*Export(%1)").arg(market.GetDataName()), P.ExportBonus, QString());
    QStringList burners{gp::Boiler1};
    if (!P.NoChp) burners << gp::Chp;
    if (site2Units) burners << gp::Boiler2;
    if (P.ThreeSites) burners << gp::Boiler3;
    if (P.ProcessHeat) burners << gp::ProcessBoiler;
    if (P.OwnUnit) burners << gp::Own;
    if (P.ProcessRejection >= 0) burners << gp::ProcessChp;
    if (P.CoolingRejection >= 0) burners << gp::Trigen;
    // The payment window's default for a purchase on a market is the market's import.
    AddPayment(Alt, expenditures, QStringLiteral("Gas purchase"),
               P.GasMarket ? QStringLiteral("Import(%1)").arg(gp::GasMarket)
                           : QStringLiteral("Input(%1;%2)").arg(burners.join(QLatin1Char(';')), plant::Gas),
               gp::GasPrice, QString());
    QStringList buyers;
    if (P.HeatPump) buyers << gp::HeatPump;
    if (P.ElBoiler) buyers << gp::ElBoiler;
    if (P.Cooling) buyers << gp::Chiller;
    if (P.Hydrogen > 0) buyers << gp::Electrolyser;
    if (!buyers.isEmpty())
        AddPayment(Alt, expenditures, QStringLiteral("Electricity purchase"),
                   QStringLiteral("Input(%1;Electricity)").arg(buyers.join(QLatin1Char(';'))), perUnit, price);
    // The calculation method chosen once the plant stands (the unit editors of a project
    // on the mixed-integer path warn of what it leaves out).
    if (P.StepMinutes != 60) GetProjectIDCalc()->GetData()->SetCalcPeriodLengthMinutes(P.StepMinutes);
    if (P.MilpSolver >= 0) {
        GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
        GetProjectIDCalc()->GetData()->SetSolverEngine(TKxSolverEngine(P.MilpSolver));
    }
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    DrawPlantDiagram(Alt);
}

QJsonObject GeneratedPlantProblem(const TGeneratedPlant& P)
{
    const TGeneratedSeries& s = GeneratedSeries();
    QJsonObject p;
    p["start"] = QStringLiteral("%1-01-01").arg(gp::Year);
    // Under the one-period tariff every hour buys and sells at the tariff's price.
    std::vector<double> spot = s.Spot;
    for (double& v : spot) v -= P.SpotShift;
    p["spot"] = P.Tariff ? JsonArray(std::vector<double>(s.Spot.size(), gp::TariffPrice)) : JsonArray(spot);
    p["gas_price"] = gp::GasPrice;
    const bool site2Units = P.TwoSites && !P.EmptySite;
    const int last = site2Units ? 1 : 0;
    const auto scaled = [&](std::vector<double> D) {
        for (double& v : D) v *= P.DemandFactor;
        return D;
    };
    if (P.EmptySite) {
        // Nothing goes over the line: each direction's half of its loss is a demand of its
        // receiving site, met at site 1 and not met at the empty site 2.
        std::vector<double> site1 = scaled(s.Demand), site2(s.Demand.size(), gp::LineLoss / 2);
        for (double& v : site1) v += gp::LineLoss / 2;
        p["sites"] = QJsonArray{QJsonObject{{"name", "Site 1"}, {"demand", JsonArray(site1)}},
                                QJsonObject{{"name", "Site 2"}, {"demand", JsonArray(site2)}}};
    } else if (P.TwoSites) {
        p["sites"] = QJsonArray{QJsonObject{{"name", "Site 1"}, {"demand", JsonArray(scaled(s.Demand1))}},
                                QJsonObject{{"name", "Site 2"}, {"demand", JsonArray(scaled(s.Demand2))}}};
        if (P.ThreeSites) {
            std::vector<double> d3 = scaled(s.Demand2);
            for (double& v : d3) v *= gp::Site3Share;
            QJsonArray a = p["sites"].toArray();
            a.append(QJsonObject{{"name", "Site 3"}, {"demand", JsonArray(d3)}});
            p["sites"] = a;
        }
    } else {
        p["demand"] = JsonArray(scaled(s.Demand));
    }
    // Above the capacity: what no unit can make is left unmet, as little as can be.
    if (P.DemandFactor > 1 || P.EmptySite) p["allow_unmet"] = true;
    const auto unit = [](const QString& Name, int Site, double QMax, double Gas, double Elec) {
        return QJsonObject{{"name", Name}, {"site", Site}, {"qmax", QMax}, {"gas", Gas}, {"elec", Elec}};
    };
    QJsonObject chp = unit(gp::Chp, 0, gp::ChpHeat, (gp::ChpHeat + gp::ChpElec) / gp::ChpTotalEfficiency / gp::ChpHeat,
                           gp::ChpElec / gp::ChpHeat);
    if (P.ChpMinLoad) chp["qmin"] = gp::ChpMinShare * gp::ChpHeat;
    QJsonArray units{unit(gp::Boiler1, 0, gp::Boiler1Heat, 1 / gp::Boiler1Efficiency, 0)};
    if (!P.NoChp) units.append(chp);
    if (site2Units) units.append(unit(gp::Boiler2, 1, gp::Boiler2Heat, 1 / gp::Boiler2Efficiency, 0));
    if (P.ThreeSites) units.append(unit(gp::Boiler3, 2, gp::Boiler2Heat, 1 / gp::Boiler2Efficiency, 0));
    if (P.HeatPump) {
        std::vector<double> airOut;
        for (double t : s.Outdoor) airOut.push_back(t - gp::HeatPumpAirDrop);
        units.append(QJsonObject{
            {"name", gp::HeatPump},
            {"site", last},
            {"heat_pump",
             QJsonObject{{"cop", gp::HeatPumpCop},
                         {"design", QJsonArray{40, 70, 7, 3}},
                         {"heated", QJsonArray{40, 70}},
                         {"source_in", JsonArray(s.Outdoor)},
                         {"source_out", JsonArray(airOut)},
                         {"cutoff", gp::HeatPumpCutOff},
                         {"elec_cap", gp::HeatPumpElec},
                         {"max_heat", gp::HeatPumpMaxHeat}}},
        });
    }
    if (P.Collector > 0)
        units.append(QJsonObject{{"name", P.Collector == 2 ? gp::TubeCollector : gp::Collector},
                                 {"site", 0},
                                 {"qmax", JsonArray(P.Collector == 2 ? s.TubeHeat : s.CollectorHeat)},
                                 {"gas", 0},
                                 {"elec", 0}});
    if (P.ElBoiler) units.append(unit(gp::ElBoiler, 0, gp::ElBoilerHeat, 0, -1 / gp::ElBoilerEfficiency));
    if (P.OwnUnit) units.append(unit(gp::Own, 0, gp::OwnHeat, Typed(gp::OwnHeat / gp::OwnEfficiency) / gp::OwnHeat, 0));
    // Site 1's cooling and process heat, each balanced in every hour.
    QJsonArray carriers, carrierUnits;
    const auto carrierUnit = [](const QString& Name, const char* Carrier, double QMax, double Gas, double Elec,
                                double Heat) {
        return QJsonObject{{"name", Name}, {"carrier", Carrier}, {"site", 0}, {"qmax", QMax},
                           {"gas", Gas},   {"elec", Elec},       {"heat", Heat}};
    };
    if (P.Cooling) {
        carriers.append(QJsonObject{{"name", "cooling"}, {"site", 0}, {"demand", JsonArray(s.Cooling)}});
        carrierUnits.append(carrierUnit(gp::Chiller, "cooling", gp::ChillerCooling, 0,
                                        -gp::ChillerElec / gp::ChillerCooling, 0));
        if (P.Absorber)
            carrierUnits.append(carrierUnit(gp::Absorber, "cooling", gp::AbsorberCooling, 0, 0,
                                            gp::AbsorberHeat / gp::AbsorberCooling));
    }
    // A unit may reject to its carrier's rejection unit where its strategy lets it (where
    // its power pays for its gas, its net production cost is negative).
    const auto rejects = [](int Strategy) { return Strategy == bosAll || Strategy == bosOnlyNegative; };
    if (P.Cooling && P.CoolingRejection >= 0) {
        carrierUnits.append(carrierUnit(gp::Trigen, "cooling", gp::TrigenCooling, gp::TrigenGas / gp::TrigenCooling,
                                        gp::TrigenElec / gp::TrigenCooling, 0));
        if (rejects(P.CoolingRejection)) {
            QJsonObject c = carriers.last().toObject();
            c["dump_capacity"] = gp::RejectionCapacity;
            carriers.replace(carriers.size() - 1, c);
        }
    }
    if (P.ProcessHeat) {
        carriers.append(QJsonObject{{"name", "process heat"}, {"site", 0},
                                    {"demand", JsonArray(std::vector<double>(s.Outdoor.size(), gp::ProcessDemand))}});
        carrierUnits.append(carrierUnit(gp::ProcessBoiler, "process heat", gp::ProcessBoilerHeat,
                                        Typed(gp::ProcessBoilerHeat / gp::ProcessBoilerEfficiency) /
                                            gp::ProcessBoilerHeat,
                                        0, 0));
        if (P.ProcessRejection >= 0) {
            carrierUnits.append(carrierUnit(gp::ProcessChp, "process heat", gp::ProcessChpHeat,
                                            gp::ProcessChpGas / gp::ProcessChpHeat,
                                            gp::ProcessChpElec / gp::ProcessChpHeat, 0));
            if (rejects(P.ProcessRejection)) {
                QJsonObject c = carriers.last().toObject();
                c["dump_capacity"] = gp::RejectionCapacity;
                carriers.replace(carriers.size() - 1, c);
            }
        }
        QJsonObject x = unit(gp::Exchanger, 0, gp::ExchangerHeat, 0, 0);
        x["takes"] = QJsonObject{{"process heat", Typed(gp::ExchangerHeat / gp::ExchangerEfficiency) / gp::ExchangerHeat}};
        units.append(x);
    }
    if (P.Hydrogen > 0) {
        // The electrolyser's curve as its editor generates it (alkaline: full load at the
        // efficiency, a quarter of it at 1.05 times the efficiency, the minimum-load row
        // making nothing), on or off in each hour.
        QJsonObject h{{"name", "hydrogen"}, {"site", 0}, {"demand", JsonArray(s.Hydrogen)}};
        if (P.Hydrogen > 1) h["store"] = gp::HydrogenStoreCapacity;
        carriers.append(h);
        const double e = gp::ElectrolyserElec, eta = gp::ElectrolyserEfficiency / 100;
        p["electrolysers"] = QJsonArray{QJsonObject{
            {"name", gp::Electrolyser},
            {"carrier", "hydrogen"},
            {"rows", QJsonArray{QJsonArray{e, e * eta}, QJsonArray{0.25 * e, 0.25 * e * eta * 1.05},
                                QJsonArray{gp::ElectrolyserMinLoad, 0}}}}};
    }
    if (!carriers.isEmpty()) {
        p["carriers"] = carriers;
        p["carrier_units"] = carrierUnits;
    }
    p["units"] = units;
    if (P.ElecDemand) p["elec_demand"] = JsonArray(s.ElecDemand);
    if (P.ExportBonus != 0) p["export_bonus"] = 0.25 * P.ExportBonus;
    // The CHP unit's heat may go to the rejection unit where its strategy lets it (where
    // its power pays for its gas, its net production cost is negative).
    if (P.ChpRejection == bosAll || P.ChpRejection == bosOnlyNegative) p["dump_capacity"] = gp::RejectionCapacity;
    QJsonArray powerUnits;
    if (P.Wind) powerUnits.append(QJsonObject{{"name", gp::Wind}, {"pmax", JsonArray(s.WindPower)}});
    if (P.Pv) powerUnits.append(QJsonObject{{"name", gp::Pv}, {"pmax", JsonArray(s.PvPower)}});
    if (!powerUnits.isEmpty()) p["power_units"] = powerUnits;
    if (site2Units) {
        // The line as the engine gets it: each direction of a two-way line carries half
        // the loss, taken at its receiving site in every hour, and may carry the capacity
        // plus the whole loss.
        const double maxFlow = gp::LineCapacity + gp::LineLoss, loss = gp::LineLoss / 2;
        p["lines"] = QJsonArray{QJsonObject{{"name", gp::Line}, {"a", 0}, {"b", 1}, {"max_ab", maxFlow},
                                            {"max_ba", maxFlow}, {"loss_ab", loss}, {"loss_ba", loss}}};
        if (P.ThreeSites) {
            QJsonArray a = p["lines"].toArray();
            a.append(QJsonObject{{"name", gp::Line23}, {"a", 1}, {"b", 2}, {"max_ab", maxFlow}, {"max_ba", maxFlow},
                                 {"loss_ab", loss}, {"loss_ba", loss}});
            p["lines"] = a;
        }
    }
    if (P.Store > 0) {
        // On the heat node the store has no charging limit of its own; with its limits on
        // it charges and discharges through its inlet and outlet (95 % each, the editor's
        // efficiencies).
        QJsonObject store{{"capacity", P.StoreCapacity()}, {"power", 1e6}, {"end_empty", false}, {"site", 0}};
        if (P.StorePower() > 0) {
            store["power"] = P.StorePower();
            store["discharge_power"] = P.StoreOutletPower();
            store["charge_eff"] = P.StoreLosses ? gp::StoreInletEfficiency : 0.95;
            store["discharge_eff"] = P.StoreLosses ? gp::StoreOutletEfficiency : 0.95;
        }
        if (P.StoreLosses) {
            store["loss_full"] = gp::StoreLossAtFull;
            store["loss_empty"] = gp::StoreLossAtEmpty;
        }
        p["store"] = store;
    }
    // The further stores: of heat beside the store above, of electricity charged from
    // what their site's units make (starting full, as the kinds do).
    QJsonArray heat, elec;
    if (p.contains("store")) heat.append(p["store"]);
    for (const TGeneratedStore& g : P.Stores) {
        const TGeneratedStoreKind& k = KindOf(g);
        if (k.Electricity) {
            QJsonObject e{{"capacity", k.Capacity}, {"power", k.Power}, {"charge_eff", 0.95}, {"discharge_eff", 0.95},
                          {"init", k.Capacity}, {"site", g.Site}};
            if (k.Outflow > 0) {
                e["outflow"] = JsonArray(GeneratedStoreOutflow(g));
                e["no_charge_in_outflow"] = true;
            }
            if (k.Inflow > 0) e["inflow"] = JsonArray(GeneratedStoreInflow(g));
            elec.append(e);
            continue;
        }
        QJsonObject h{{"capacity", k.Capacity}, {"power", 1e6}, {"end_empty", false}, {"site", g.Site}};
        if (k.Power > 0) {
            h["power"] = k.Power;
            h["discharge_power"] = k.Power;
            h["charge_eff"] = 0.95;
            h["discharge_eff"] = 0.95;
        }
        if (g.Losses) {
            h["loss_full"] = gp::FurtherStoreLossAtFull;
            h["loss_empty"] = gp::FurtherStoreLossAtEmpty;
        }
        heat.append(h);
    }
    if (!P.Stores.empty()) {
        p.remove(QStringLiteral("store"));
        if (!heat.isEmpty()) p["stores"] = heat;
        if (!elec.isEmpty()) p["elec_stores"] = elec;
    }
    if (P.StepMinutes != 60) p["step_hours"] = P.StepMinutes / 60.0;
    return p;
}

void AllowToStore(TEnergyUnits& Editor, uint32_t CarrierId)
{
    const int row = Editor.SetupRowOf(TEnergyUnits::rkStore, CarrierId);
    if (row < 0) throw std::runtime_error("the setup table has no store row for the carrier");
    QTableWidget* setup = Editor.tvOperSetUp;
    QTableWidgetItem* box = nullptr;
    for (int r = 0; r < setup->rowCount() && !box; ++r)
        if (QTableWidgetItem* i = setup->item(r, 1); i && i->data(Qt::UserRole).toInt() == row) box = i;
    if (!box) throw std::runtime_error("the setup table shows no store row for the carrier");
    setup->scrollToItem(box);
    const QRect cell = setup->visualItemRect(box);
    QTest::mouseClick(setup->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
    if (box->checkState() != Qt::Checked) QTest::keyClick(setup, Qt::Key_Space);
    if (box->checkState() != Qt::Checked) throw std::runtime_error("the store box stays unchecked");
}

}  // namespace kx::test
