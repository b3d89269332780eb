// What the energy conversion unit item asks of the subsystems it may not link or that
// are not built yet: the units' calculation object (index among the production units,
// the formula functions of power curves), the market container, the operation
// strategy, the demands and the economy's net-production-cost payments. The owners
// install the members when they register; an empty member answers as described, most
// from the current alternative's data tree.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "formula/KXArtExpression.h"
#include "platform/rtl/DateUtils.h"

namespace kx {

class TEnergyPlant;
class TKVBaseData;

// A price formula's value at one step of a net-production-cost pass, with what it was
// evaluated on: the formula, the time, the month (the year is the month's), the
// electricity price given and the evaluation type.
struct TNPCPriceSlot {
    const TKXArtExpression* Price = nullptr;
    TDateTime Dt = 0;
    int32_t Month = 0, Type = 0;
    double ElPrice = 0;
    double Value = 0;
};

// The price formulas' values of the net-production-cost passes over the units of one
// build, by payment and step. A payment's price formula has the external conditions'
// symbols only: it reads its step's time, month and year, the electricity price given,
// its evaluation type and its own payment, and nothing of the unit priced. The units on
// one market thus ask the same prices at the same steps; the first answer stands for the
// others where all of that is the same (the electricity price to the bit).
class TNPCPriceMemo {
public:
    TNPCPriceMemo(size_t Payments, int32_t Steps) : FSteps(size_t(std::max(Steps, 0))), FSlots(Payments) {}
    // Payment's slot at Step, or null outside the memo; a payment's room is made at its
    // first ask (only the payments priced by a formula ask).
    TNPCPriceSlot* Slot(size_t Payment, int32_t Step)
    {
        if (Payment >= FSlots.size() || Step < 0 || size_t(Step) >= FSteps) return nullptr;
        std::vector<TNPCPriceSlot>& room = FSlots[Payment];
        if (room.empty()) room.resize(FSteps);
        return &room[size_t(Step)];
    }

private:
    size_t FSteps;
    std::vector<std::vector<TNPCPriceSlot>> FSlots;
};

// The net-production-cost payments bound for one unit's pass over many steps (the items
// found once, the expressions' unit fields as set when bound): Evaluate writes each
// item's payment of the month at Dt into its entry of Result, as CalcNPCPayments does;
// with Prices, the price formulas' values are taken from and kept in its slots of Step.
// PointGeneration names the load point's values (equal numbers: the same values since
// the pass's step before; 0: not known): an amount that reads nothing but the point is
// then not evaluated again.
class INPCPaymentsPass {
public:
    virtual ~INPCPaymentsPass() = default;
    virtual void Evaluate(int32_t AMonth, TDateTime Dt, std::vector<double>& Result, TNPCPriceMemo* Prices,
                          int32_t Step, uint64_t PointGeneration = 0) = 0;
};

struct TUnitsServices {
    // --- the units' calculation object ------------------------------------------------------
    // Refreshes the unit texts and compiled expressions of the power curves of one unit
    // (or all with nullptr); Msg receives the formulas that failed. Empty: the unit's own
    // refresh (UpdatePowerUnitsInPowercurves).
    std::function<void(QString& Msg, TEnergyPlant* Unit, bool FreeFirst)> UpdatePowerUnitsInAllPowercurves;
    // Registers the functions of power-curve formulas on an expression. Empty: none.
    std::function<void(TKXArtExpression& Expr)> SetUpFunctionsToPowerCurve;
    // Registers the functions of the solar loss formula on an expression. Empty: none.
    std::function<void(TKXArtExpression& Expr)> SetUpFunctionsToSolarLosses;

    // --- market container -------------------------------------------------------------------
    // Number of wholesale markets; the unique id of the first of electricity (0 without one). Empty: 0, 0.
    std::function<int32_t()> WholesaleMarketCount;
    std::function<uint32_t()> FirstWholesaleMarketID;
    // Whether the id names a wholesale market.
    std::function<bool(uint32_t MarketId)> WholesaleMarketKnown;
    // The priority groups of the wholesale market of that id (1 for an unknown id).
    std::function<int32_t(uint32_t MarketId)> PriorityGroupCount;
    // The market item of a wholesale market (nullptr when unknown).
    std::function<TKVBaseData*(uint32_t MarketId)> WholesaleMarket;
    // The CO2 factor of a carrier is checked in the markets. Empty: false.
    std::function<bool(uint32_t FuelId)> CO2FactorCheckedFromFuel;

    // --- operation strategy -----------------------------------------------------------------
    // The strategy mode is smUserDefined (false: smMinimizeNPC). Empty: false.
    std::function<bool()> StrategyUserDefined;

    // --- demands ----------------------------------------------------------------------------
    std::function<int32_t()> DemandCount;
    std::function<QString(int32_t Ndx)> DemandSymbol;
    std::function<TKVBaseData*(int32_t Ndx)> DemandItem;
    std::function<void(TKXArtExpression& Expr)> SetupDemandFormulas;

    // --- economy ----------------------------------------------------------------------------
    // The number of net-production-cost payment items. Empty: the length of the array.
    std::function<int32_t()> NPCCount;
    // Evaluates every net-production-cost payment for the month and adds each item's
    // payment into its entry of Result. Empty: nothing is added.
    std::function<void(std::vector<TKXArtExpression*>& Prices, std::vector<TKXArtExpression*>& Amounts,
                       int32_t AMonth, int32_t EvalNo, TEcoCalcType Type, std::vector<double>& Result, TDateTime Dt)>
        CalcNPCPayments;
    // The payments of CalcNPCPayments bound for a pass, or null where none can be bound
    // (the pass then calls CalcNPCPayments at every step). Empty: none. Installed and
    // cleared with CalcNPCPayments.
    std::function<std::unique_ptr<INPCPaymentsPass>(std::vector<TKXArtExpression*>& Prices,
                                                    std::vector<TKXArtExpression*>& Amounts, TEcoCalcType Type)>
        BindNPCPayments;
};

TUnitsServices& UnitsServices();

// The production units of the current alternative, in data-tree order (the index space
// of the units' calculation object).
std::vector<TEnergyPlant*> ProductionUnitsOfCurrentAlternative();
// The position of the production unit of that id in that list, -1 when none.
int32_t ProductionUnitIndex(uint32_t UniqueID);
// Every unit item of the current alternative (all kinds), in tree order.
std::vector<TEnergyPlant*> UnitsOfCurrentAlternative();

}  // namespace kx
