// A district-heating plant as a user makes it in a new project: a gas boiler and a
// back-pressure CHP unit that sells to an hourly spot market, an hourly heat demand that
// follows the outdoor temperature, the payments of gas and power in the operation
// strategy and, on request, a heat store. The tests give the same hourly series to a
// least-cost dispatch of their own (tests/data/plant_lp/plant_lp.py).
#pragma once

#include "examples/PlantBuilding.h"

#include <QtCore/QString>

#include <vector>

namespace kx {
class TKVMain;
}

namespace kx::examples {

struct TDistrictHeatingOptions {
    bool BoilerFirst = true;  // the boiler is created before the CHP unit
    bool WithStore = false;   // a heat store of 40 MWh
    // A user-defined operation strategy with these units first (0 boiler, 1 CHP), as the
    // strategy's priority table gives them; empty: minimum net production cost.
    std::vector<int> UserPriorities;
    // Under minimum net production cost, this unit (0 boiler, 1 CHP) has the fixed high
    // priority ("High" in the unit's strategy settings); -1: every unit by its cost.
    int HighPriorityUnit = -1;
    // Through the mixed-integer path with this solver (a TKxSolverEngine); -1: the
    // priority path.
    int MilpSolver = -1;
    // The calculation's years from dh::Year on, each with the series of its own calendar
    // (the same shapes, the demand scaled to the annual heat each year).
    int Years = 1;
    // Not empty: the town's heat demand as these monthly amounts (MWh, January first,
    // spread evenly over each month) instead of the hourly series.
    std::vector<double> MonthlyHeat{};
    // A one-period fixed-tariff electricity market ("Tariff", element "Day") instead of
    // the spot market; the CHP unit's power is sold at dh::TariffPrice.
    bool TariffMarket = false;
    // The boiler and the CHP unit added from the units grid's "Production unit" menu and
    // typed into the production-unit editor (the example project), instead of made in
    // code; the gas each burns typed as the formula of its efficiency, which the editor
    // keeps exactly.
    bool UnitsInEditor = false;
    // With the store: its charging limits on as the storage editor's "Charging /
    // Discharging" gives them, this inlet and outlet capacity (MW) typed and the
    // editor's efficiencies kept; 0: no charging limits.
    double StoreChargePower = 0;
    // With the store: its losses included, these losses at full and at empty storage
    // (MW); a loss at full storage of 0: no losses.
    double StoreLossAtFull = 0, StoreLossAtEmpty = 0;
};

// The plant's figures, shared by the project and the reference.
namespace dh {
inline constexpr int Year = 2025;
inline constexpr double AnnualHeat = 40000;  // MWh
inline constexpr double GasPrice = 35;       // EUR/MWh
inline constexpr double BoilerHeat = 12, BoilerEfficiency = 0.92;
inline constexpr double ChpHeat = 4, ChpPowerToHeat = 0.9, ChpTotalEfficiency = 0.88;
inline constexpr double StoreCapacity = 40;  // MWh
inline constexpr double TariffPrice = 70;    // EUR/MWh of power sold under the tariff
inline constexpr double BoilerGas = BoilerHeat / BoilerEfficiency;                               // MW
inline constexpr double ChpElec = ChpHeat * ChpPowerToHeat;                                      // MW
inline constexpr double ChpGas = (ChpHeat + ChpElec) / ChpTotalEfficiency;                       // MW
inline const QString Boiler = QStringLiteral("Boiler"), Chp = QStringLiteral("CHP");
using plant::Gas;
using plant::Spot;
}  // namespace dh

// The hourly series of the year (PlantYear) and the heat demand (MW; 40,000 MWh a year,
// peak about 11.4 MW), one value per hour of the year from 1 January.
struct TDistrictHeatingSeries : TPlantYear {
    std::vector<double> Demand;
    int Hours() const { return int(Demand.size()); }
};
const TDistrictHeatingSeries& DistrictHeatingSeries();

// Builds the plant in Alt, the new project the main window made (one site "Site 1" and
// the demand carriers); the project calculates with the priority (analytic) method.
void BuildDistrictHeatingPlant(TKVMain& Alt, const TDistrictHeatingOptions& Options);

}  // namespace kx::examples
