// What the engine data bridge reads and writes of the trading walk (the trade-calculation
// state of the trading module). The bridge links no trading code: the trading module
// puts its one state here at start-up (SetBridgeTradeState), and without it the bridge
// calculates the market module's runs as they stand.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "sites/StrategyData.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kx {

class TeEngDataCalc;

// Who drives the walk: the planning tool's simulated trading, or the trading module.
enum TTradeCalcCaller : int32_t { tccSimulation, tccKaloriMARKT };

class TBridgeTradeState {
public:
    virtual ~TBridgeTradeState() = default;

    int32_t FActualAbsStepNdx = 0;    // current step from the start of the period; -1 before the first
    int32_t FActualStepNdxInDay = 0;  // current step within its day
    int32_t FLastLockNdx = 0;         // steps ahead of the current one locked by the day-ahead trade
    int32_t FRegStepNdx = 0;          // engine period of the regulating trials
    int32_t FRegulatingID = -1;       // unit whose regulating bid is being tried
    int32_t AnaEndNdx = 0;            // index of the last step of the period
    bool FNextStep = false;           // the step has finished its calculations
    bool FRegTradeCalcInProgress = false;
    bool UsePrognosis = false;        // heat demands from the prognoses
    bool Initializing = false;        // the next run starts the result arrays afresh
    bool Walking = false;             // a walk is running (the runs calculate its window)
    TTradeCalcCaller FTradeCaller = tccSimulation;
    TDateTime ActualDt = 0;
    TDateTime FLastTradedDt = 0;
    TeEngDataCalc* MyCalc = nullptr;  // the bridge of the running calculation (not owned)
    // Deviation of the storage contents by the regulating trades of the current step:
    // per storage kind and site, and per fuel.
    std::array<std::vector<double>, 4> StorageDeviation;
    std::vector<double> FuelStorageDeviation;
    // What the regulating trade has fixed of units in the regulating step (FRegStepNdx):
    // the unit's unique id and its operation there. Every run of the walk builds its
    // model afresh, so the bridge puts these into each model after its set-up.
    std::vector<std::pair<uint32_t, double>> RegulatingPresets;

    virtual int32_t StepsInDay() const = 0;
    virtual bool IsSpotTradedInThisTimeStep() const = 0;
    // Some traded unit of the trading set-up bids with calculated prices.
    virtual bool AnyPriceDependent() const = 0;
    // The day-ahead trade is planned with the boiler displacement: the strategy minimises
    // the net production costs and either a simulation bids calculated or fixed prices
    // or the trading module has a price-dependent traded unit.
    virtual bool SpotTradePlanned() const = 0;
    virtual TBiddingType SpotBiddingPriceMethod() const = 0;
    // The period a run of the walk calculates in the current mode: the optimisation
    // window from the current step, or the whole period for the final calculation.
    // False when no walk is running (the run keeps its own period).
    virtual bool RunWindow(TDateTime& Start, TDateTime& End) const = 0;
};

// The trading module's state, or nullptr.
TBridgeTradeState* BridgeTradeState();
void SetBridgeTradeState(TBridgeTradeState* State);

}  // namespace kx

namespace kx {
class TeEngDataCalcContext;
// Frees the model the market module keeps between the runs of a step, with its
// lookups and formula objects.
void FreeKeptMarketModel(TeEngDataCalcContext& Ctx);
}  // namespace kx
