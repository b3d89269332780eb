// The answers of TEngBridgeSources for a project without inlet/outlet stores,
// transmissions, electricity demand or heat rejection.
#include "bridge/EngDataCalcSources.h"
#include "bridge/EngDataLinkSources.h"

#include "engine/EngCalculation.h"
#include "platform/rtl/SysUtils.h"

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

int32_t EngLinkEnergyTypeNdx(const TeEngCalculation& Model, const QString& AName, const QString& ElecName)
{
    auto& types = const_cast<TeEngCalculation&>(Model).EnergyTypes();
    for (int32_t i = 0; i < types.Count(); ++i)
        if (types.Items(i)->Name() == AName) return i;
    const QString prefix = AName + QLatin1Char('_');
    for (int32_t i = 0; i < types.Count(); ++i)
        if (types.Items(i)->Name().startsWith(prefix)) return i;
    if (!ElecName.isEmpty() && AName == ElecName)
        for (int32_t i = 0; i < types.Count(); ++i)
            if (types.Items(i)->Name().contains(QStringLiteral("_Elec"))) return i;
    throw Exception(QStringLiteral("Cannot find resource: \"%1\"").arg(AName));
}

}  // namespace kx
