// The rated heat output of a solar collector field: what its collectors give at the
// standard irradiance of 1000 W/m2 with the field as warm as the air around it (no heat
// loss), less the losses in the pipes. The collector's full-load hours and utilisation
// are reckoned on it, as a photovoltaic unit's are on its installed capacity; its
// available output of the hour (the yield of that hour's sun) would make every hour it
// runs a full-load hour.
#pragma once

namespace kx {

class TSolarUnitData;

// In MW; 0 for a field without area or efficiency.
double SolarCollectorRatedPowerMW(const TSolarUnitData& Solar);

}  // namespace kx
