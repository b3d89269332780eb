// The answers of TEngBridgeSources for a project without inlet/outlet stores,
// transmissions, electricity demand or heat rejection.
#include "bridge/EngDataCalcSources.h"
#include "bridge/EngDataLinkSources.h"


namespace kx {

std::vector<TBridgeInletOutletStore*> TEngBridgeSources::InletOutletStores(int32_t) const { return {}; }
TBridgeElecMarket* TEngBridgeSources::ElecMarket(uint32_t) const { return nullptr; }
TBridgeElecMarket* TEngBridgeSources::DummyMarket() const { return nullptr; }
int32_t TEngBridgeSources::MarketCount() const { return int32_t(WholesaleMarkets().size()); }
std::vector<TBridgeTransmission*> TEngBridgeSources::Transmissions() const { return {}; }
void TEngBridgeSources::PrepareTransmissionConstraints() {}
bool TEngBridgeSources::ProductionUnitOperational(int32_t, TDateTime) const { return true; }
const TTimeValue* TEngBridgeSources::ElecDemandSeries(int32_t) const { return nullptr; }
uint32_t TEngBridgeSources::ElecDemandMarketId() const { return 0; }
int32_t TEngBridgeSources::BlowOffCountByType(uint32_t) const { return 0; }
double TEngBridgeSources::WeatherMax(int32_t, int32_t, TDateTime, TDateTime) const { return 0; }
double TEngBridgeSources::CalcGPEPCUCosts(TDateTime, const TExprArray&, const TExprArray&) { return 0; }
double TEngBridgeSources::CalcGetFixedTariffValue(const TExprArray&, const TExprArray&, int32_t, int32_t, bool)
{
    return 0;
}
double TEngBridgeSources::CalcInletOutletCosts(const TExprArray&, const TExprArray&, int32_t, uint32_t, int32_t, bool)
{
    return 0;
}

}  // namespace kx
