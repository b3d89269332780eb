// Small plants made by a seed for the differential test of the dispatch: one site or two
// joined by a heat line with a loss; a gas boiler and a back-pressure CHP unit on site 1,
// a gas boiler on site 2; on request an air-source heat pump whose COP follows the
// outdoor air (typed into the heat-pump editor, on the last site) and an electric boiler
// (typed into the production-unit editor, on site 1); a heat store on site 1 (none, on
// its heat node, or with charging limits); electricity at the hourly spot price or a
// one-period fixed tariff; further stores of any capacity type at the sites, a third
// site and 15-minute steps on request; beside them, by the kinds of the program's
// registers (GeneratedKinds), chillers for a cooling demand, process heat with a heat
// exchanger, a user-defined unit, an electrolyser for a hydrogen demand, the gas bought
// on a resource market. Each plant goes to the reference LP as the same hours
// (tests/data/plant_lp/plant_lp.py), every carrier of the site balanced.
#pragma once

#include "tests/app/PlantFixture.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

namespace kx {
class TEnergyPlant;
class TEnergyUnits;
}

namespace kx::test {

// A further store of a generated plant, made as the storage list's "New" makes the kind of
// its capacity type (an entry of the program's list of capacity types) and typed as its
// editor takes it.
struct TGeneratedStore {
    int32_t CapacityType = 0;  // a TCapacityType
    int Site = 0;              // 0: site 1
    bool Losses = false;       // a standing loss (heat stores)
    QString Name;
};

// What the generated plants make of a capacity type: the "New" command's kind, whether
// it stores electricity (charged from its site's units), its capacity (MWh), inlet and
// outlet (MW; 0: on its carrier's node), and an hourly outflow (driving) or inflow (MW).
struct TGeneratedStoreKind {
    const char* Key;  // CapacityTypeToKeyText
    int32_t Preset;
    bool Electricity;
    double Capacity, Power, Outflow, Inflow;
};
// The kind of the capacity type; nullptr where the generator cannot build it yet.
const TGeneratedStoreKind* GeneratedStoreKind(int32_t CapacityType);

struct TGeneratedPlant {
    int Seed = 0;
    int Store = 0;  // 0 none, 1 on site 1's heat node, 2 / 3 with charging limits of 10 / 4 MW
    bool Tariff = false;    // the one-period fixed tariff instead of the hourly spot price
    bool TwoSites = false;  // site 2 and the heat line
    bool HeatPump = false;
    bool ElBoiler = false;
    bool BoilerFirst = true;  // boiler 1 made before the CHP unit
    // Seeds from GeneratedPlantCount on: the store with charging limits loses heat
    // (gp::StoreLossAtFull / AtEmpty) and charges and discharges at gp::StoreInletEfficiency
    // / OutletEfficiency instead of the editor's 95 % each; the CHP unit has a row at its
    // minimum load (gp::ChpMinShare of its full load) and may not run below it.
    // ... and every site's heat demand is DemandFactor times its own, above what the
    // units can make in the coldest hours.
    bool StoreLosses = false;
    bool ChpMinLoad = false;
    double DemandFactor = 1;
    // Seeds from 8 x GeneratedPlantCount on: site 2 of two sites has nothing on it (no
    // demand, no unit; the town's whole demand on site 1) and no unit may put its heat on
    // the line, whose loss at site 2 is then heat demand not met there.
    bool EmptySite = false;
    // ... and the store with charging limits is the large one: gp::BigStoreCapacity,
    // gp::BigStoreInlet in and gp::BigStoreOutlet out, with losses and 90/85 %.
    bool BigStore = false;
    // Through the mixed-integer path with this solver (a TKxSolverEngine); -1: the
    // priority path.
    int MilpSolver = -1;
    // Site 1's own electricity demand (gp::ElecDemand ... MW, hourly; from seed 4096 on).
    // Set apart from the seed: a wind farm on site 1 selling to the market (its power
    // table in its editor, the hub at the measured height), priced by a sale payment of
    // its own.
    bool ElecDemand = false;
    bool Wind = false;
    // ... and a horizontal photovoltaic plant on site 1 selling to the market (typed into
    // its editor; the beam and diffuse radiation as hourly series), priced as the wind farm.
    bool Pv = false;
    // ... and a horizontal flat-plate (1) or evacuated-tube (2) collector field on site 1,
    // under an overcast sky (diffuse radiation only), its heat free.
    int Collector = 0;
    // ... and without the CHP unit (no unit of the plant then has electricity but the
    // heat pump, the electric boiler or the wind farm asked for).
    bool NoChp = false;
    // ... and a heat rejection unit of gp::RejectionCapacity on site 1 that the CHP unit
    // may reject to by this strategy (a TBlowOffStrategy; -1: no rejection unit).
    int ChpRejection = -1;
    // ... and the spot price lower by this much (EUR/MWh) in every hour, below 0 in some.
    double SpotShift = 0;
    // ... and a revenue "Power bonus" of a quarter of the market's export at this price
    // (EUR/MWh, so a quarter of it per MWh sold; 0: none).
    double ExportBonus = 0;

    // Set apart from the seed, each a kind of the registers (GeneratedKinds): a cooling
    // demand at site 1 with an electrical chiller buying its electricity on the market
    // (typed into the production-unit editor), and an absorption chiller beside it on site
    // 1's heat; a process heat demand at site 1 with a gas boiler of process heat and a
    // heat exchanger giving site 1 heat from it; a user-defined gas unit of heat on site
    // 1; the gas bought on a resource market of gas (the payment on its import).
    bool Cooling = false;
    bool Absorber = false;
    bool ProcessHeat = false;
    bool OwnUnit = false;
    bool GasMarket = false;
    // ... and a demand of hydrogen (a fuel of the project) at site 1 with an alkaline
    // electrolyser buying its electricity on the market (typed into its editor, its curve
    // as the editor generates it, a minimum-load row that makes nothing); 2: and a
    // hydrogen store on its node that the electrolyser may fill.
    int Hydrogen = 0;
    // ... and beside the process heat a CHP unit of process heat, and beside the cooling a
    // user-defined gas engine whose waste heat drives a chiller (cooling and power), each
    // selling on the market beside a rejection unit of its carrier (gp::RejectionCapacity)
    // it may reject to by this strategy (a TBlowOffStrategy; -1: neither).
    int ProcessRejection = -1;
    int CoolingRejection = -1;

    // Further stores at the sites (3 sites: a third one beside site 2, joined to it by a
    // line like the first, with a boiler of its own and half of site 2's demand) and the
    // calculation's step (minutes).
    std::vector<TGeneratedStore> Stores;
    bool ThreeSites = false;
    int StepMinutes = 60;

    // The store's inlet and outlet capacity (MW; 0: no charging limits) and its capacity.
    double StorePower() const;
    double StoreOutletPower() const;
    double StoreCapacity() const;
    QString Describe() const;
};

// The plant of a seed: its digits in mixed radix give the store (4 values), the market,
// the sites, the heat pump, the electric boiler and the order of making (2 each), so
// the seeds 0 to 127 are every plant once; the next digits (seeds from 128 on) give the
// store's losses, the CHP unit's minimum load, the demand above the plant's capacity, the
// empty site 2, the large store and site 1's electricity demand (2 each, the losses and
// the large store only with charging limits, the empty site only with two sites).
TGeneratedPlant GeneratedPlant(int Seed);
inline constexpr int GeneratedPlantCount = 128;
inline constexpr int GeneratedPlantCountWithFurther = 64 * GeneratedPlantCount;
// Six seeds that give every value of any two of the choices above together at least
// once (the store's charging limits of 10 and 4 MW counted as one kind of store), and
// plants of the further choices: the store with losses and its own efficiencies, a CHP
// unit with a minimum load, alone and beside a store with charging limits, the empty
// site 2, the large store and site 1's electricity demand (alone, beside a store with
// charging limits and on two sites).
std::vector<int> PairwiseSeeds();

// The plant's figures, shared by the project and the reference.
namespace gp {
inline constexpr int Year = 2025;
inline constexpr double AnnualHeat = 40000, AnnualHeat1 = 25000, AnnualHeat2 = 15000;  // MWh
inline constexpr double GasPrice = 35, TariffPrice = 70;                               // EUR/MWh
inline constexpr double Boiler1Heat = 12, Boiler1Efficiency = 0.92;
inline constexpr double Boiler2Heat = 8, Boiler2Efficiency = 0.9;
inline constexpr double ChpHeat = 4, ChpElec = 3.6, ChpTotalEfficiency = 0.88;
inline constexpr double ElBoilerHeat = 4, ElBoilerEfficiency = 0.99;
// The heat pump: its design point (COP at 40 to 70 C heated, air 7 to 3 C), electrical
// capacity, the heat it may give at most and the outdoor temperature at which it stops;
// the air it cools is the outdoor air, 4 K colder when it leaves.
inline constexpr double HeatPumpCop = 3.2, HeatPumpElec = 1, HeatPumpMaxHeat = 3, HeatPumpCutOff = -10;
inline constexpr double HeatPumpAirDrop = 4;
inline constexpr double StoreCapacity = 40;                   // MWh
inline constexpr double BigStoreCapacity = 200, BigStoreInlet = 1, BigStoreOutlet = 3;  // MWh, MW
inline constexpr double StoreLossAtFull = 0.1, StoreLossAtEmpty = 0.04;  // MW
inline constexpr double StoreInletEfficiency = 0.9, StoreOutletEfficiency = 0.85;
inline constexpr double ChpMinShare = 0.5;
inline constexpr double HighDemandFactor = 3;
inline constexpr double LineCapacity = 5, LineLoss = 0.2;     // MW
// Site 1's electricity demand: a base and a daytime share (MW); the wind farm's table of
// wind speed (m/s) against power (kW), whose points the hourly wind speeds lie on.
inline constexpr double ElecDemandBase = 1.2, ElecDemandDay = 1.6;
inline constexpr double RejectionCapacity = 4;  // MW of heat
inline constexpr double WindSpeeds[] = {3, 5, 8, 12, 25}, WindPowers[] = {0, 400, 1500, 3000, 3000};
// The photovoltaic plant: installed capacity (MW) and its losses from module to grid (%).
inline constexpr double PvCapacity = 6, PvLosses = 10;
// The collector field: area (m²), start efficiency, loss coefficients (W/m²K, W/m²K²),
// forward and return temperature (C), pipe losses (%) and incidence angle coefficient.
inline constexpr double CollectorArea = 5000, CollectorN0 = 0.8, CollectorK0 = 3.5, CollectorK1 = 0.015;
inline constexpr double CollectorForward = 60, CollectorReturn = 40, CollectorPipeLoss = 2, CollectorIam = 3.6;
inline const QString Boiler1 = QStringLiteral("Boiler 1"), Boiler2 = QStringLiteral("Boiler 2"),
                     Chp = QStringLiteral("CHP"), HeatPump = QStringLiteral("Heat pump"),
                     ElBoiler = QStringLiteral("Electric boiler"), Line = QStringLiteral("Heat line"),
                     Wind = QStringLiteral("Wind farm"), Boiler3 = QStringLiteral("Boiler 3"),
                     Line23 = QStringLiteral("Heat line 2"), Pv = QStringLiteral("PV"),
                     Collector = QStringLiteral("Solar field"), TubeCollector = QStringLiteral("Tube field");
// The cooling demand: per kelvin of outdoor air above CoolingFrom (MW/K). The chillers:
// the electrical one's electricity and cooling, the absorption one's heat and cooling
// (MW). Process heat: the demand, the boiler's heat and efficiency, the exchanger's heat
// and efficiency. The user-defined unit's heat and efficiency.
inline constexpr double CoolingPerKelvin = 0.12, CoolingFrom = 8;
inline constexpr double ChillerElec = 1, ChillerCooling = 3, AbsorberHeat = 2.857, AbsorberCooling = 2;
inline constexpr double ProcessDemand = 1.5, ProcessBoilerHeat = 6, ProcessBoilerEfficiency = 0.98;
inline constexpr double ExchangerHeat = 2, ExchangerEfficiency = 0.95;
inline constexpr double OwnHeat = 3, OwnEfficiency = 0.97;
inline const QString Chiller = QStringLiteral("Electrical chiller"), Absorber = QStringLiteral("Absorption chiller"),
                     ProcessBoiler = QStringLiteral("Process boiler"), Exchanger = QStringLiteral("Heat exchanger"),
                     Own = QStringLiteral("Own unit"), GasMarket = QStringLiteral("Gas market");
// The CHP unit of process heat and the gas engine with its chiller: the carrier made,
// the power and the gas (MW).
inline constexpr double ProcessChpHeat = 4, ProcessChpElec = 3.6, ProcessChpGas = 8.6;
inline constexpr double TrigenCooling = 3, TrigenElec = 3.6, TrigenGas = 8.6;
inline const QString ProcessChp = QStringLiteral("Process CHP"), Trigen = QStringLiteral("Gas engine with chiller");
// The electrolyser: electrical capacity (MW), efficiency (%) and minimum load (MW); the
// hydrogen demand's night and day (7 to 19 o'clock) figures (MW), the store (MWh).
inline constexpr double ElectrolyserElec = 5, ElectrolyserEfficiency = 65, ElectrolyserMinLoad = 0.6;
inline constexpr double HydrogenNight = 0.9, HydrogenDay = 2.1, HydrogenStoreCapacity = 60;
inline const QString Electrolyser = QStringLiteral("Electrolyser"), Hydrogen = QStringLiteral("Hydrogen");
// A further heat store's standing loss at full and empty storage (MW).
inline constexpr double FurtherStoreLossAtFull = 0.05, FurtherStoreLossAtEmpty = 0.02;
// The share of site 2's demand at site 3.
inline constexpr double Site3Share = 0.5;
}  // namespace gp

// The hourly series of the plant (the district-heating year's outdoor air and spot price)
// and the heat demand of each site (MW).
struct TGeneratedSeries : TPlantYear {
    std::vector<double> Demand, Demand1, Demand2;  // one site; site 1 and site 2 of two
    std::vector<double> ElecDemand;                // site 1's electricity (MW)
    std::vector<double> WindSpeed, WindPower;      // m/s; the wind farm's power at it (MW)
    std::vector<double> Beam, Diffuse, PvPower;    // W/m² on the horizontal; the PV's yield (MW)
    std::vector<double> CollectorHeat, TubeHeat;   // the flat-plate and tube field's yield (MW)
    std::vector<double> Cooling, Hydrogen;         // site 1's cooling and hydrogen demand (MW)
};
const TGeneratedSeries& GeneratedSeries();

// The further store's hourly outflow and inflow (MW): the kind's figure in the hours
// 7 to 9 and 16 to 18 (the outflow) or in every hour (the inflow).
std::vector<double> GeneratedStoreOutflow(const TGeneratedStore& S);
std::vector<double> GeneratedStoreInflow(const TGeneratedStore& S);

// Each kind the program's registers offer, as "unit: <the add-unit menu's name>",
// "rejection: <kind>", "demand: <demand type>" and "demand: a fuel", "market: <the add
// command's default name>".
QStringList RegisteredKinds();

// The generator's way to a kind of the registers: what it sets in a plant to have the
// kind (Add), on the seeds' plants it is compared on (each on both paths against the
// reference; the first seed's plant also at 15-minute steps where Quarter), and where
// the priority path may lie further than 0.5 % from the optimum the word of the README's
// "What it does not do" that names the kind and why, with the bound it stays within; or
// the reason no generated plant has it.
struct TGeneratedKind {
    QString Kind;
    std::function<void(TGeneratedPlant&)> Add;
    std::vector<int> Seeds;
    const char* Readme = nullptr;
    const char* Reason = nullptr;
    double Bound = 0.005;  // of the optimum, on the priority path
    bool Quarter = false;
};
const std::vector<TGeneratedKind>& GeneratedKinds();

// The wind farm typed into its editor on the site SiteName (its power table, the hourly
// "Wind speed" at the hub's height).
TEnergyPlant& GpEnterWindFarm(TKVMain& Alt, const QString& SiteName);

// A unit editor's setup box "Production to <carrier> store allowed" checked as a user
// checks it: a click on the cell, the space bar where the click left it unchecked.
void AllowToStore(TEnergyUnits& Editor, uint32_t CarrierId);

// Builds the plant in Alt, the new project the main window made.
void BuildGeneratedPlant(TKVMain& Alt, const TGeneratedPlant& Plant);
// The reference's problem: the least-cost dispatch of the plant's hours.
QJsonObject GeneratedPlantProblem(const TGeneratedPlant& Plant);

}  // namespace kx::test
