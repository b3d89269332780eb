// The payment formulas' neutral state, the electricity distribution flag, and the
// solver costs of heat rejection and transmissions.
#include "bridge/EngDataCalc.h"
#include "bridge/EngDataPaymentScope.h"

#include "engine/EngCalculation.h"
#include "formula/KXArtExpression.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/PriorityPeriods.h"

#include <algorithm>

namespace kx {

// The payment formulas live in the context and are shared, so a solver cost is priced in a fixed
// order: switch the formulas to one calculation type for the current month, let the economy
// evaluate the full price and amount arrays step by step, then return them to neutral. Formulas
// left switched could colour the next calculation that uses them. The distribution flag stands
// apart from this and reads only the project's settings, markets and stores.
void TeEngDataCalc::ResetPaymentFunctions()
{
    auto neutral = [](TKXArtExpression* e) {
        if (!e) return;
        // Neutral means taking part: a formula sits out only after a calculation type has marked
        // it.
        e->SetNoEvaluation(false);
        e->SetFuelID(0);
        e->SetProdUnitID(0);
        e->SetElecMarketID(0);
        e->SetNPOSpotPrice(0);
        e->SetNPCProdUnitNdx(-1);
        e->SetNPCElecPeriodNdx(0);
    };
    TFormulaObjects& prices = FContext->fPayPriceArtExpr;
    TFormulaObjects& amounts = FContext->fPayAmountArtExpr;
    // The amounts set the length: with 5 amounts and 3 prices, pairs 0 to 2 are reset whole and
    // amounts 3 and 4 alone.
    for (size_t k = 0; k < amounts.size(); ++k) {
        if (k < prices.size()) neutral(prices[k].get());
        neutral(amounts[k].get());
    }
}

// The tests run from general to particular, and the market ID matters only in the last one, under
// minimum net production cost.
bool TeEngDataCalc::NeverIgnoreWhenDistributingEnergyFlag(uint32_t AElecMarketID) const
{
    const TEngBridgeModelData& data = ModelData();
    // Only a market of electricity takes what leaves the balance: beside a fuel market
    // alone, a unit's power would come from nowhere and go nowhere.
    const std::vector<TPriorityPeriods*> markets = data.WholesaleMarkets();
    // Fuel ID 0 counts as electricity here. Without any market the result is false, so the flag
    // below comes out true.
    const bool powerMarket = std::any_of(markets.begin(), markets.end(), [](const TPriorityPeriods* m) {
        return m && (m->FuelId() == 0 || m->FuelId() == kElectricityFuelID);
    });
    if (IslandOperation == biomPure || IslandOperation == biomNeededExchange || !powerMarket) return true;
    // A market that units reach only over lines stays at its site's node.
    if (MarketsAtTheirSites()) return true;
    if (FFlags.StrategyMode != bsmMinimizeNPC) return false;
    // Only the project's first inlet/outlet store decides.
    const std::vector<uint32_t> stores = data.InletOutletStoreMarkets();
    // With stores on markets 7 and 9, in that order, 7 gives true and 9 false; no stores gives
    // false before front() is reached.
    return !stores.empty() && stores.front() == AElecMarketID;
}

// The lists receive borrowed pointers that the context still owns. The formulas stay switched on
// return, so the caller must bring them back to neutral.
bool TeEngDataCalc::SelectSolverCostFunctions(TEcoCalcType AEcoCalc, std::vector<TKXArtExpression*>& PriceList,
                                              std::vector<TKXArtExpression*>& AmountList)
{
    const bool any = SetCalcTypePaymentFunctions(int32_t(AEcoCalc), FContext->fMonthNdx);
    PriceList.clear();
    AmountList.clear();
    const TFormulaObjects& prices = FContext->fPayPriceArtExpr;
    const TFormulaObjects& amounts = FContext->fPayAmountArtExpr;
    for (size_t i = 0; i < prices.size() && i < amounts.size(); ++i) {
        // The amount's mark decides for the whole pair, which keeps both lists equally long and
        // index i matched.
        if (amounts[i]->NoEvaluation()) continue;
        PriceList.push_back(prices[i].get());
        AmountList.push_back(amounts[i].get());
    }
    return any;
}

void TeEngDataCalc::ReleaseSolverCostFunctions(std::vector<TKXArtExpression*>& PriceList,
                                               std::vector<TKXArtExpression*>& AmountList)
{
    PriceList.clear();
    AmountList.clear();
    ResetPaymentFunctions();
}

// Blow-off asks for this only when the MILP solver is used.
void TeEngDataCalc::AddingSolverCostOnRejection(TeEngDump& AEngDump, uint32_t /*ASiteUId*/, uint32_t aFuelID)
{
    std::vector<TKXArtExpression*> priceList, amountList;
    TPaymentResetScope reset(*this);
    const bool any = SelectSolverCostFunctions(ectSolverRejectionCosts, priceList, amountList);
    // The economy is handed every pair; those that do not take part yield nothing.
    const std::vector<TKXArtExpression*> prices = PayPriceList(), amounts = PayAmountList();
    const TEngBridgeModelData& data = ModelData();
    const int32_t n = FContext->FCalc->NumberOfPeriods();
    // With 24 periods, steps 1 to 23 are priced, each at its own start time; if no payment takes
    // part they get an explicit 0 without asking the economy.
    for (int32_t k = 1; k < n; ++k)
        AEngDump.SetCost(k, any ? data.CalcSolverRejectionCosts(PeriodStartTime(k), aFuelID, prices, amounts) : 0.0);
}

// Works as for rejection, but the calculation type differs and the economy also gets the line and
// its start site.
void TeEngDataCalc::AddingSolverCostOnTransmission(TeEngTransmission& AEngTransmission, uint32_t aTransID,
                                                   uint32_t aStartSiteID)
{
    std::vector<TKXArtExpression*> priceList, amountList;
    TPaymentResetScope reset(*this);
    const bool any = SelectSolverCostFunctions(ectSolverTransmissionCost, priceList, amountList);
    const std::vector<TKXArtExpression*> prices = PayPriceList(), amounts = PayAmountList();
    const TEngBridgeModelData& data = ModelData();
    const int32_t n = FContext->FCalc->NumberOfPeriods();
    for (int32_t k = 1; k < n; ++k)
        AEngTransmission.SetCost(k, any ? data.CalcSolverTransmissionCosts(PeriodStartTime(k), aTransID, aStartSiteID,
                                                                           prices, amounts)
                                        : 0.0);
}

}  // namespace kx
