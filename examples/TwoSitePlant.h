// Two district-heating sites joined by a heat line, made as a user makes them in a new
// project: site 1 with a heat pump on spot-market power and a gas boiler, site 2 with a
// gas boiler and an electric boiler, a two-way line with a constant heat loss, every
// unit allowed to send its heat over the line, and the gas and power purchases in the
// operation strategy. The tests give the same hourly series to a reference dispatch of
// their own (tests/data/plant_lp/two_site_lp.py).
#pragma once

#include "examples/PlantBuilding.h"

#include <QtCore/QString>

#include <array>
#include <vector>

namespace kx {
class TKVMain;
}

namespace kx::examples {

// The plant's figures, shared by the project and the reference.
namespace tsp {
inline constexpr int Year = 2025;
inline constexpr double AnnualHeat1 = 25000, AnnualHeat2 = 15000;  // MWh
inline constexpr double GasPrice = 35;                              // EUR/MWh
inline constexpr double HeatPumpHeat = 3, HeatPumpCop = 3;
inline constexpr double Boiler1Heat = 10, Boiler1Efficiency = 0.9;
inline constexpr double Boiler2Heat = 8, Boiler2Efficiency = 0.92;
inline constexpr double ElBoilerHeat = 4, ElBoilerEfficiency = 0.99;
// The line: capacity per direction and its heat loss (MW, constant), which a two-way
// line splits between its directions.
inline constexpr double LineCapacity = 5, LineLoss = 0.2;
using plant::Gas;
using plant::Spot;
inline const QString HeatPump = QStringLiteral("Heat pump"), Boiler1 = QStringLiteral("Boiler 1"),
                     Boiler2 = QStringLiteral("Boiler 2"), ElBoiler = QStringLiteral("Electric boiler"),
                     Line = QStringLiteral("Heat line");
// Unit indexes of the reference, and their sites (0: site 1, 1: site 2).
enum TUnit : int { uHeatPump, uBoiler1, uBoiler2, uElBoiler, UnitCount };
inline constexpr std::array<int, UnitCount> UnitSite = {0, 0, 1, 1};
const QString& UnitName(int Unit);
// Cheapest first on average over the year: the heat pump (spot/3), the gas boiler of
// site 2 (38.0 EUR/MWh heat), that of site 1 (38.9), the electric boiler (spot/0.99).
inline const std::vector<int> MeritOrder = {uHeatPump, uBoiler2, uBoiler1, uElBoiler};
}  // namespace tsp

struct TTwoSiteOptions {
    bool Site1First = true;  // the units of site 1 are made before those of site 2
    // The line's capacity entered as a formula (the form's formula field) rather than a number.
    bool CapacityAsFormula = false;
    // A user-defined operation strategy with these units first (tsp::TUnit), as the
    // strategy's priority table gives them; empty: minimum net production cost.
    std::vector<int> UserPriorities;
    // The units added from the units grid's "Production unit" menu and typed into their
    // editors (the example project): the heat pump into the heat-pump editor, the
    // boilers into the production-unit editor, each on its site and its heat allowed
    // onto the line; instead of made in code.
    bool UnitsInEditors = false;
};

// The hourly series of the year (PlantYear) and the two sites' heat demands (MW), one
// value per hour of the year from 1 January.
struct TTwoSiteSeries : TPlantYear {
    std::array<std::vector<double>, 2> Demand;
    int Hours() const { return int(Spot.size()); }
};
const TTwoSiteSeries& TwoSiteSeries();

// Builds the plant in Alt, the new project the main window made (one site "Site 1" and
// the demand carriers); the project calculates with the priority (analytic) method.
void BuildTwoSitePlant(TKVMain& Alt, const TTwoSiteOptions& Options);

}  // namespace kx::examples
