// A site heated by an air-source heat pump on spot-market power and a flat-plate solar
// collector field, with a gas boiler as backup, as a user makes them in a new project:
// the heat pump and the collector typed into their editors, which build them (formula
// cells that the calculation fills from the units' parts: the heat pump's COP follows the
// outdoor air, the collector's yield the sun and the outdoor air), an hourly global
// radiation series at the site, and the payments of power and gas in the operation
// strategy. Calculated with the priority (analytic) method.
#pragma once

#include "examples/PlantBuilding.h"

#include <QtCore/QString>

#include <vector>

namespace kx {
class TKVMain;
}

namespace kx::examples {

// The plant's figures.
namespace shp {
inline constexpr int Year = 2025;
inline constexpr double AnnualHeat = 12000, BaseHeat = 0.9;  // MWh a year, MW of hot water
inline constexpr double GasPrice = 35;                          // EUR/MWh
// The site: the radiation series' location and the project's time zone, so the sun
// stands where it stands whatever the computer's zone.
inline constexpr double Latitude = 55.7, Longitude = 12.6;
inline const QString TimeZone = QStringLiteral("Romance Standard Time");
inline const QString Radiation = QStringLiteral("RADIATION");  // W/m2 on the horizontal
// The heat pump: its design point (COP at 40 to 70 C heated, air 7 to 3 C), the
// electrical capacity at full and at minimum load, the heat it may give at most, and the
// outdoor temperature below which it stops.
inline constexpr double HeatPumpCop = 3.2, HeatPumpElec = 0.6, HeatPumpMinElec = 0.15, HeatPumpMaxHeat = 2;
inline constexpr double HeatPumpCutOff = -10;
// The collector field (m2, efficiency and loss coefficients, forward and return C) and
// its plane (tilt, orientation: 0 = south).
inline constexpr double CollectorArea = 1500, CollectorN0 = 0.8, CollectorK0 = 3.5, CollectorK1 = 0.015;
inline constexpr double CollectorForward = 80, CollectorReturn = 45;
inline const QString CollectorTilt = QStringLiteral("40"), CollectorOrientation = QStringLiteral("0");
inline constexpr double BoilerHeat = 2.5, BoilerEfficiency = 0.92;
inline const QString HeatPump = QStringLiteral("Heat pump"), Collector = QStringLiteral("Solar collector"),
                     Boiler = QStringLiteral("Backup boiler");
using plant::Gas;
using plant::Spot;
}  // namespace shp

// The hourly series of the year (PlantYear), the global radiation on the horizontal at
// the site (W/m2; a clear sky dimmed by a changing cloud cover) and the heat demand (MW;
// peak about 2.2 MW), one value per hour from 1 January.
struct TSolarHeatPumpSeries : TPlantYear {
    std::vector<double> Radiation, Demand;
};
const TSolarHeatPumpSeries& SolarHeatPumpSeries();

// Builds the plant in Alt, the new project the main window made (one site "Site 1" and
// the demand carriers).
void BuildSolarHeatPumpPlant(TKVMain& Alt);

}  // namespace kx::examples
