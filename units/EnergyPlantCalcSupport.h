// Helpers shared by the files of the units' calculation object (EnergyPlantCalc*.cpp);
// not for other users.
#pragma once

#include <QtCore/QString>
#include <cstdint>

#include "document/ConversionUnits.h"

namespace kx {

class TEnergyPlant;
class TFuels;
class TProjectID;

// The current alternative's project identification; nullptr without one.
TProjectID* EpcProjectID();
// The number of site items (0 without a sites object) and the unique id of a site index.
int32_t EpcSiteListCount();
uint32_t EpcSiteNdxToUID(int32_t SiteNdx);
// The unit is at site SiteNdx: -1 (every site), exactly one site, or its site id.
bool EpcUnitAtSite(const TEnergyPlant& U, int32_t SiteNdx);
// The factor from one unit to another; 0 and a calculation-log warning ("Conversion
// error:" with both names) when they do not convert. Calculation code never opens a
// window, so the message goes to the log.
double EpcConversionFactor(TConvType From, TConvType To);
// An energy of the carrier in the settings' heat energy unit.
double EpcToHeatEnergy(double Value, const TFuels& Fuel);

}  // namespace kx
