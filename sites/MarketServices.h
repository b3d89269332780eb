// What the markets and the operation strategy ask of the demands and the energy
// conversion units, which this library may not link or which live on other branches of
// the work: the owners install the members when they register; an empty member answers
// as a project without such objects (see each member).
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

class TConnectedMarketsColl;

// One unit bound to an electricity market (its ElectricityMarketID).
struct TMarketUnitUse {
    bool ProducesElectricity = false;
    bool ConsumesElectricity = false;
};

struct TMarketServices {
    // --- demands ---------------------------------------------------------------------------
    // An electricity demand is bound to the market by its MarketID. Empty: none is.
    std::function<bool(uint32_t MarketId)> ElectricityDemandOnMarket;
    // The number of demands of the carrier (the demands object). Empty: the items bound
    // to the carrier below the current alternative's demands node.
    std::function<int32_t(uint32_t FuelId)> DemandCountOfCarrier;

    // --- energy conversion units ---------------------------------------------------------------
    // The units whose ElectricityMarketID is the market, with their use of electricity.
    // Empty: none.
    std::function<std::vector<TMarketUnitUse>(uint32_t MarketId)> UnitsOnElectricityMarket;
    // Calls Visit with the name and the connected markets of every production unit of
    // the units' calculation object. Empty: there are none.
    std::function<void(const std::function<void(const QString& UnitName, const TConnectedMarketsColl& Markets)>&)>
        ForEachProductionUnitMarkets;
    // Renames a series symbol in the priority and maximum-allowed functions of the first
    // operation state of every production unit (through their setters). Empty: nothing.
    std::function<void(const QString& OldSymbol, const QString& NewSymbol)> RenameSymbolInUnitPriorityFunctions;
};

TMarketServices& MarketServices();

}  // namespace kx
