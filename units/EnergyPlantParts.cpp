// The unit's parts that live with the sites and the markets: their set-up, copying
// and the questions the unit passes on to them.
#include "units/EnergyPlant.h"

namespace kx {

void TEnergyPlant::InitializeConnectedMarkets() {}

void TEnergyPlant::InitializeHeatPumpUnits(const QString&) {}

void TEnergyPlant::AssignConnectedMarketsTo(TEnergyPlant&) const {}

void TEnergyPlant::AssignPartsTo(TEnergyPlant&) const {}

}  // namespace kx

namespace kx {

QStringList TEnergyPlant::HeatPumpFormulaTexts() const { return {}; }
uint32_t TEnergyPlant::WindFarmTSID() const { return 0; }
void TEnergyPlant::HandleWeatherIdInParts(uint32_t OldID, uint32_t NewID, const QString&, const QString&)
{
    if (FSolarUnit->AmbientWeatherTSID() == int32_t(OldID)) FSolarUnit->SetAmbientWeatherTSID(int32_t(NewID));
    if (FSolarUnit->DiffuseRadTSID() == int32_t(OldID)) FSolarUnit->SetDiffuseRadTSID(int32_t(NewID));
    if (FSolarUnit->DirectOrAggregatedRadTSID() == int32_t(OldID))
        FSolarUnit->SetDirectOrAggregatedRadTSID(int32_t(NewID));
}
TStatus TEnergyPlant::PartStatus()
{
    switch (PUType()) {
        case puSolarCollector:
        case puSolarPV:
        case puTubeSolarCollector: return FSolarUnit->GetStatus();
        default: return stOk;
    }
}
QString TEnergyPlant::WindFarmStatusMessage() const { return QString(); }
void TEnergyPlant::ClearPartsCalculationData() { FSolarUnit->Clear(); }
void TEnergyPlant::PartsChangeTimes(TDateTime, TDateTime, TDateTimeAr&) {}
void TEnergyPlant::InitializePartsResultArrays(int32_t) {}

}  // namespace kx

namespace kx {
QStringList TEnergyPlant::ConnectedMarketBiddingFormulas() const { return {}; }
}  // namespace kx

#include "units/WindFarmModifier.h"

namespace kx {
bool TEnergyPlant::WindFarmInputs(TWindFarmInputs&) const { return false; }
}  // namespace kx

namespace kx {
bool TEnergyPlant::ConnectedMarketsEmpty() const { return true; }
}  // namespace kx
