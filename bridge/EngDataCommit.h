// The engine's commit callback into the bridge: after the analytic engine committed a
// block of a unit, the uncovered own electricity demand of the block's steps changes,
// and with it the priorities of units serving that demand through a private wire, of
// the inlet and outlet units of inlet/outlet storages, and of absorption chillers
// (which follow the electrical chillers). The handler re-prices them in the committed
// steps and tells the engine whether to re-sort those steps.
//
// The handler reads the calculation-side objects only through TEngCommitSources, which
// the bridge fills once per model (before the solve, on the period's thread): the
// handler runs on the period's solving thread, outside the run-wide locks, and must not
// fill shared caches lazily.
#pragma once

#include "bridge/EngDataCalcContext.h"
#include "engine/EngCalculation.h"
#include "platform/rtl/DateUtils.h"
#include "sites/ECUsDatatypes.h"
#include "sites/StrategyData.h"
#include "units/EnergyPlant.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

class TTimeValue;

// A step without priority is EngPriorityBlocked (2147483647, engine/EngBase.h); its
// negative marks an unset value.
inline constexpr double EngUnsetPrio = -2147483647.0;
// Every priority the inlet/outlet re-pricing writes carries this offset.
inline constexpr double EngInletOutletPrioOffset = 2100000000.0;
// An absorption chiller without a reference electrical chiller.
inline constexpr double EngChillerNoReferencePrio = 999000000.0;

// The start of step k of the model: its start time plus Round((k - 1) x step length in
// minutes) minutes.
TDateTime EngModelStepStart(const TeEngCalculation& Model, int32_t k);

// A unit's part of an energy type whose name contains Fragment / equals Name (the last
// such part: the bridge's rule for a unit's electricity, heat, process-heat and cooling
// entries); nullptr when none.
TeEngECUEnergyTypeSpecific* EngPartNameContains(const TeEngEnergyConversionUnit& E, const QString& Fragment);
TeEngECUEnergyTypeSpecific* EngPartNamed(const TeEngEnergyConversionUnit& E, const QString& Name);

// The context's fTransformerPriorities: rows of (import, export) priority pairs per step.
using TTransformerPriorityTable = std::vector<std::vector<TTransformerPriorities>>;

// The entry (row, step) of the table; nullptr when the table holds none. Nothing in the
// model build fills the table, so a missing entry means "leave the priorities as they
// are".
const TTransformerPriorities* EngTransformerPair(const TTransformerPriorityTable& Table, int32_t Row, int32_t k);

// Re-prices the inlet (charging) and outlet (discharging) unit of one store in step k
// from the pair (P1, P2) and the uncovered own electricity demand U; either unit may be
// absent. Nothing changes in island operation or without a pair. The outlet's share c
// of its capacity that U would use is 1 for a store without outlet capacity when U > 0
// (0 when U = 0), so that a zero capacity never divides.
void EngRepriceInletOutletPair(TeEngEnergyConversionUnit* Inlet, TeEngEnergyConversionUnit* Outlet, int32_t k,
                               const TTransformerPriorities* Pair, double U, double OutletCapacity,
                               bool IslandOperation);

// What the commit handler needs of the calculation-side objects, taken once per model.
struct TEngCommitSources {
    // A production unit of the alternative, in index order.
    struct TUnit {
        TeEngEnergyConversionUnit* ECU = nullptr;  // nullptr when the unit is not in the model
        uint32_t MarketId = 0;                     // its ElectricityMarketID
        bool ElProduction = false;
        bool ElConsumption = false;
        bool PrivateWire = false;
        TProductionUnitType Type = puCHP;  // of operation state 0
        TAutoPrioType AutoPrio = aptCalc;
        int32_t PrioBand = 0;
    };
    // An inlet/outlet store of the project (all sites), in order.
    struct TStore {
        uint32_t UniqueId = 0;
        TeEngEnergyConversionUnit* Inlet = nullptr;   // InletECUList entry, nullptr when absent
        TeEngEnergyConversionUnit* Outlet = nullptr;  // OutletECUList entry, nullptr when absent
        double OutletCapacity = 0;                    // GetOutletCapacityInProjectUnits
    };

    bool MinimizeNPC = false;       // strategy mode smMinimizeNPC
    bool TradingModule = false;     // the main application is the trading module
    bool PrivateWireEnabled = false;
    TIslandOperMode IslandOperMode = iomNone;
    bool IslandOperation = false;  // TStrategyDataCalc::IsIslandOperation
    bool AbsorptionChillerFound = false;      // IsProductionUnitTypeFound(puAbsorpCool)
    bool ElectricalChillerFoundAuto = false;  // IsProductionUnitTypeFoundAuto(puElectricalCool)

    QString ElecName, HeatName, ProcHeatName, CoolName;  // built-in carriers' names

    // The year's electricity demand over all sites; nullptr when the project has none.
    const TTimeValue* ElecDemand = nullptr;
    uint32_t ElecDemandMarketId = 0;  // TDemandCalc::GetElecMarketID

    std::vector<TUnit> Units;
    std::vector<TStore> Stores;

    // Market of an engine unit by its owner (none: the electricity demand's market).
    std::function<uint32_t(const TeEngEnergyConversionUnit&)> UnitMarketId;
    std::function<int32_t(uint32_t)> MarketIndex;  // -1 when none
    std::function<bool(int32_t)> IsPrivateWire;    // false below 0
    // False where IsPrivateWire answers false for every market (a unit's start then
    // reprices nothing without inlet/outlet stores).
    bool AnyPrivateWireMarket = true;
    std::function<uint32_t(int32_t)> MarketUid;
    std::function<bool(int32_t Unit, TDateTime)> PlantOperational;
    std::function<bool(int32_t Store, TDateTime)> StoreInOperation;
    // crOutflowOnOff with an outflow series above 0 at the time.
    std::function<bool(int32_t Store, TDateTime)> StoreOutflowOn;
    // The unit-priority update of one step (the bridge's UpdatePriorityInPeriod).
    std::function<void(TDateTime, TeEngEnergyConversionUnit*, double ALoad, bool ACoverOwnDemand)>
        UpdatePriorityInPeriod;

    const TTransformerPriorityTable* TransformerPriorities = nullptr;
    // Per step the reference electrical chiller (ModifyingAbsorpCoolerPriorities).
    const std::vector<TeEngEnergyConversionUnit*>* BestChillers = nullptr;
    // The absorption chillers are ranked by the cost of their heat, which no commit of
    // the site's own electricity changes: they keep their priorities.
    bool CoolingRankedByCost = false;

    // A unit's electricity part (EngPartNameContains with ElecName), looked for once a
    // period: the commit handler asks at every start and at each of its steps. Only the
    // period's solving thread asks.
    TeEngECUEnergyTypeSpecific* ElecPartOf(const TeEngEnergyConversionUnit& E) const;

private:
    struct TElecPart {
        const TeEngEnergyConversionUnit* Unit;
        int32_t Parts;  // the unit's part count when looked for
        TeEngECUEnergyTypeSpecific* Part;
    };
    mutable std::vector<TElecPart> FElecParts;
};

class TEngCommitHandler {
public:
    TEngCommitHandler(TeEngCalculation& Model, const TEngCommitSources& Sources) : FModel(Model), FS(Sources) {}

    // The engine's ECUInsertedHandler: true makes the engine re-sort the block's steps.
    bool ECUInserted(const TSortInfo& Item);
    // The own electricity demand at step k not covered by the committed units of the
    // demand's market (or of none) and the stores' units; never negative.
    double UncoveredElecDemand(int32_t k) const;
    double ElecDemandAtStep(int32_t k) const;

private:
    void RepriceChiller(const TEngCommitSources::TUnit& U, int32_t k, TDateTime t);

    TeEngCalculation& FModel;
    const TEngCommitSources& FS;
};

}  // namespace kx
