// A site's electricity on the priority path where a market exchanges it freely: the
// carrier leaves the nodes' balances, demand and units alike, and the collation books
// the site's demand against the units' flows as the market's import or export.
#include "bridge/EngDataCalc.h"

#include "bridge/EngDataCalcContext.h"
#include "engine/EngBalanceCheck.h"
#include "engine/EngCalculation.h"
#include "platform/rtl/SysUtils.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "units/EnergyPlant.h"

#include <algorithm>

namespace kx {

namespace {

bool IsPowerMarket(const TPriorityPeriods* M)
{
    return M && (M->FuelId() == 0 || M->FuelId() == kElectricityFuelID);
}

}  // namespace

std::vector<int32_t> TeEngDataCalc::MarketNodes() const
{
    std::vector<int32_t> nodes;
    const TEngBridgeModelData& data = ModelData();
    for (const TPriorityPeriods* m : data.WholesaleMarkets()) {
        if (!IsPowerMarket(m)) continue;
        const int32_t n = m->GetSiteID() != 0 ? std::max(0, data.SiteIndexOfUID(m->GetSiteID())) : 0;
        if (std::find(nodes.begin(), nodes.end(), n) == nodes.end()) nodes.push_back(n);
    }
    return nodes;
}

bool TeEngDataCalc::MarketsAtTheirSites() const
{
    if (FFlags.UseMilpSolver || IslandOperation != biomNone || !FContext) return false;
    const TEngBridgeModelData& data = ModelData();
    if (data.SiteUID(1) == 0) return false;  // one site
    const std::vector<int32_t> markets = MarketNodes();
    if (markets.empty()) return false;
    for (const TFuels* fuel : data.Carriers())
        if (fuel && fuel->UniqueID() == kElectricityFuelID && fuel->RestrictedTransmission()) return true;
    // Power that may not leave its site reaches no market elsewhere.
    for (const TEnergyPlant* plant : data.ProductionUnits()) {
        if (!plant || !plant->Elproduction() || plant->GetAllowedTransmit(kElectricityFuelID)) continue;
        const int32_t site = data.SiteIndexOfUID(plant->GetSiteID());
        if (site >= 0 && std::any_of(markets.begin(), markets.end(), [site](int32_t n) { return n != site; }))
            return true;
    }
    return false;
}

TeEngEnergyType* TeEngDataCalc::ElectricityEnergyType() const
{
    if (!FContext || !FContext->FCalc) return nullptr;
    TeEngEnergyTypeList& types = FContext->FCalc->EnergyTypes();
    for (const TFuels* fuel : ModelData().Carriers()) {
        if (!fuel || fuel->UniqueID() != kElectricityFuelID) continue;
        for (int32_t i = 0; i < types.Count(); ++i)
            if (types.Items(i)->Name() == fuel->GetDataName()) return types.Items(i);
    }
    return nullptr;
}

TeEngEnergyType* TeEngDataCalc::ElectricityExchangedWithMarket() const
{
    if (FFlags.UseMilpSolver || !FContext || !FContext->FCalc) return nullptr;
    // The flag of every unit's electricity follows the first inlet/outlet store's market
    // (it alone may keep the electricity in the balance); the demand's market otherwise.
    const std::vector<uint32_t> stores = ModelData().InletOutletStoreMarkets();
    const uint32_t market = stores.empty() ? Sources().ElecDemandMarketId() : stores.front();
    if (NeverIgnoreWhenDistributingEnergyFlag(market)) return nullptr;
    return ElectricityEnergyType();
}

void TeEngDataCalc::ExchangeElectricityWithMarket()
{
    // Left in the balance, a site's electricity demand had only the stand-in for missing
    // production to meet it, whose line took the whole carrier back into the balance:
    // the demand was booked as import and as demand not met, and the units' power served
    // that demand alone instead of the market.
    if (TeEngEnergyType* elec = ElectricityExchangedWithMarket()) {
        elec->SetIgnoreWhenDistributingEnergy(true);
        return;
    }
    // A market at its site's node buys what the units there and over the lines bring, and
    // gives what the nodes lack, over the lines too.
    TeEngEnergyType* elec = MarketsAtTheirSites() ? ElectricityEnergyType() : nullptr;
    if (!elec) return;
    TeEngCalculation& model = *FContext->FCalc;
    OpenMarketSink(model, elec->UID());
    for (const int32_t n : MarketNodes()) {
        const TeEngNodeEnergyTypeSpecific* b = model.Nodes().Items(n)->EnergyTypes().GetItemByEnergyType(elec);
        if (!b || !b->SupplyDefined()) model.AddSupply(n, elec->UID(), false, true, 0);
    }
}

}  // namespace kx

namespace kx {

namespace {

constexpr double kNotMetTolerance = 1e-6;  // MW

// What the unit gives of Type in step k (0 without an output of it).
double OutputAt(TeEngEnergyConversionUnit& U, const TeEngEnergyType* Type, int32_t k)
{
    TeEngECUEnergyTypeSpecific* part = U.EnergyTypes().GetItemByEnergyTypeNoAdd(Type);
    if (!part || !part->Output()) return 0.0;
    const double delta = U.GetDelta(k);
    return delta > 0 ? part->Output()->GetLoad(k, delta) : 0.0;
}

// The balance is the market's: outside the sites' balances, or with the market's supply
// and dump without limit in it (the electricity of a store that trades on its market).
bool MarketsBalance(const TeEngNodeEnergyTypeSpecific& B)
{
    return B.EnergyType()->IgnoreWhenDistributingEnergy() || (EngUnlimitedSupply(B) && EngUnlimitedDump(B));
}

// A unit of the node that runs in step k below what it may give of Type there and could
// give more of it with nothing else changing: its other carriers are the market's (or
// a fuel bought freely), no lock, load-change limit or dependency holds it. Such a unit
// makes what a stand-in books as not met.
TeEngEnergyConversionUnit* UnitWithRoom(TeEngNode& Node, const TeEngEnergyType* Type, int32_t k)
{
    const TeEngEnergyConversionUnitList& units = Node.EnergyConversionUnits();
    for (int32_t u = 0; u < units.Count(); ++u) {
        TeEngEnergyConversionUnit* U = units.Items(u);
        if (U->IsMarket() || IsMissingEnergyUnit(U->Name()) || IsProductionNotPossibleUnit(U->Name())) continue;
        TeEngECUEnergyTypeSpecific* part = U->EnergyTypes().GetItemByEnergyTypeNoAdd(Type);
        if (!part || !part->Output() || U->GetUserLocked(k) || U->DependencyList().Count() > 0) continue;
        const double delta = U->GetDelta(k);
        if (!(delta > 0) || IsStartupOrShutdownDelta(delta) || part->Output()->GetMaxLoadChangeUp(k) > 0) continue;
        bool alone = true;
        for (int32_t p = 0; p < U->EnergyTypes().Count() && alone; ++p) {
            const TeEngECUEnergyTypeSpecific* other = U->EnergyTypes().At(size_t(p));
            alone = other == part || !other->NodeEnergyType() || MarketsBalance(*other->NodeEnergyType());
        }
        if (!alone) continue;
        double most = 0;
        for (int32_t s = 0; s < U->GetNumberOfPriorityStates(); ++s)
            if (!EngSameValue(U->GetPriority(s, k), EngPriorityBlocked)) most = std::max(most, U->GetMaxDelta(s, k));
        if (most <= delta) continue;
        const double now = part->Output()->GetLoad(k, delta);
        if (part->Output()->GetLoad(k, most) - now > std::max(kNotMetTolerance, 1e-9 * std::abs(now))) return U;
    }
    return nullptr;
}

}  // namespace

QString TeEngDataCalc::BalanceBreakMessage(const TEngBalanceBreak& B) const
{
    return QStringLiteral("The energy balance does not close at %1 for %2 in the step from %3: %4 MW %5")
        .arg(B.Node, B.EnergyType, FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), TimeOfStep(B.Step)),
             QString::number(std::abs(B.Amount), 'f', 3),
             B.Amount > 0 ? QStringLiteral("more comes in than goes out") : QStringLiteral("more goes out than comes in"));
}

std::vector<int32_t> TeEngDataCalc::MarketNodesOf(const TeEngEnergyType& Type, bool& Restricted) const
{
    const TEngBridgeModelData& data = ModelData();
    std::vector<int32_t> nodes;
    Restricted = false;
    const TFuels* carrier = nullptr;
    for (const TFuels* fuel : data.Carriers())
        if (fuel && fuel->GetDataName() == Type.Name()) carrier = fuel;
    if (!carrier) return nodes;
    Restricted = carrier->RestrictedTransmission();
    // A market stands at its site (the first where it has none), as its units do on the
    // solver path.
    for (const TPriorityPeriods* market : data.WholesaleMarkets())
        if ((market->FuelId() != 0 ? market->FuelId() : kElectricityFuelID) == carrier->UniqueID())
            nodes.push_back(market->GetSiteID() != 0 ? std::max(0, data.SiteIndexOfUID(market->GetSiteID())) : 0);
    return nodes;
}

bool TeEngDataCalc::MarketReaches(const TeEngEnergyType& Type, int32_t NodeNdx) const
{
    // A carrier that moves freely between the sites reaches its markets from every one.
    bool restricted = false;
    const std::vector<int32_t> nodes = MarketNodesOf(Type, restricted);
    return !nodes.empty() && (!restricted || std::find(nodes.begin(), nodes.end(), NodeNdx) != nodes.end());
}

TCalculationStatus TeEngDataCalc::CheckCarriersBesideTheBalance()
{
    TeEngDataCalcContext& Ctx = *FContext;
    TeEngCalculation& C = *Ctx.FCalc;
    const int32_t N = C.NumberOfPeriods();
    const TeEngEnergyType* exchanged = ElectricityExchangedWithMarket();
    std::vector<const TeEngEnergyType*> siteMade;
    for (const TFuels* fuel : ModelData().Carriers())
        if (fuel && IsBuiltInFuelID(fuel->UniqueID()) && fuel->UniqueID() != kElectricityFuelID)
            for (int32_t i = 0; i < C.EnergyTypes().Count(); ++i)
                if (C.EnergyTypes().Items(i)->Name() == fuel->GetDataName()) siteMade.push_back(C.EnergyTypes().Items(i));
    for (const TeEngEnergyType* E : siteMade)
        if (E->IgnoreWhenDistributingEnergy()) {
            Ctx.FCalcErrMsg = QStringLiteral("The energy balance does not close for %1: it was left out of the sites' "
                                             "balances, so what the units take of it comes from no unit")
                                  .arg(E->Name())
                                  .toStdString();
            return TCalculationStatus::csFailed;
        }
    // The solver path's import units by node and carrier.
    std::vector<TeEngEnergyConversionUnit*> imports;
    if (FFlags.UseMilpSolver && Ctx.fExternalElectricityMapping)
        for (TeEngEnergyConversionUnit* U : std::as_const(Ctx.fExternalElectricityMapping->ImportECUList))
            if (U) imports.push_back(U);
    for (int32_t n = 0; n < C.Nodes().Count(); ++n) {
        TeEngNode* node = C.Nodes().Items(n);
        const TeEngEnergyConversionUnitList& units = node->EnergyConversionUnits();
        for (int32_t u = 0; u < units.Count(); ++u) {
            TeEngEnergyConversionUnit* standIn = units.Items(u);
            for (int32_t e = 0; e < C.EnergyTypes().Count(); ++e) {
                const TeEngEnergyType* E = C.EnergyTypes().Items(e);
                if (standIn->Name() != MissingEnergyUnitName(E->Name())) continue;
                const TeEngNodeEnergyTypeSpecific* balance = node->EnergyTypes().GetItemByEnergyType(C.EnergyTypes().Items(e));
                // The market gives the node what it lacks where its carrier is the
                // market's there and the market reaches the site.
                const bool marketGives = (E == exchanged || (balance && MarketsBalance(*balance))) && MarketReaches(*E, n);
                for (int32_t k = 1; k < N; ++k) {
                    const double notMet = OutputAt(*standIn, E, k);
                    if (notMet <= kNotMetTolerance) continue;
                    bool supplied = marketGives;
                    for (TeEngEnergyConversionUnit* I : imports)
                        if (I->Node() == node && I->EnergyTypes().GetItemByEnergyTypeNoAdd(E) && I->GetDelta(k) < 1 - 1e-6)
                            supplied = true;
                    const TeEngEnergyConversionUnit* unit = supplied ? nullptr : UnitWithRoom(*node, E, k);
                    if (!supplied && !unit) continue;
                    Ctx.FCalcErrMsg =
                        QStringLiteral("The demand for %1 at %2 in the step from %3 is booked as demand not met "
                                       "(%4 MW) while %5 could still %6 it")
                            .arg(E->Name(), node->Name(), FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), TimeOfStep(k)),
                                 QString::number(notMet, 'f', 3), unit ? unit->Name() : QStringLiteral("its market"),
                                 unit ? QStringLiteral("make") : QStringLiteral("supply"))
                            .toStdString();
                    return TCalculationStatus::csFailed;
                }
            }
        }
    }
    return CheckSitePowerBalances();
}

TCalculationStatus TeEngDataCalc::CheckSitePowerBalances()
{
    // A site's electricity that the balances leave to the market closes there only where a
    // market stands: at a site that only its lines join to the markets' (the carrier's
    // transmission restricted), what comes in must go out again through the lines, the
    // stores and the demand, else the units there sold what no line carried. (The solver
    // path's market units stand at their sites, in the balances the check closes.)
    TeEngCalculation& C = *FContext->FCalc;
    if (FFlags.UseMilpSolver) return TCalculationStatus::csOK;
    for (int32_t e = 0; e < C.EnergyTypes().Count(); ++e) {
        const TeEngEnergyType* E = C.EnergyTypes().Items(e);
        bool restricted = false;
        const std::vector<int32_t> markets = MarketNodesOf(*E, restricted);
        if (!restricted || markets.empty()) continue;
        for (int32_t n = 0; n < C.Nodes().Count(); ++n) {
            if (std::find(markets.begin(), markets.end(), n) != markets.end()) continue;
            TeEngNode* node = C.Nodes().Items(n);
            TeEngNodeEnergyTypeSpecific* balance = node->EnergyTypes().GetItemByEnergyType(C.EnergyTypes().Items(e));
            if (!balance || !MarketsBalance(*balance)) continue;
            const TEngBalanceMisses m = EngBalanceMissesOf(C, *node, *balance, false, true);
            if (const int32_t k = EngFirstBalanceMiss(m, BalanceCheckRelTol)) {
                FContext->FCalcErrMsg = BalanceBreakMessage({k, node->Name(), E->Name(), m.Miss[size_t(k)]}).toStdString();
                return TCalculationStatus::csFailed;
            }
        }
    }
    return TCalculationStatus::csOK;
}

}  // namespace kx

namespace kx {

void TeEngDataCalc::BlockSalesThatDoNotPay()
{
    if (FFlags.UseMilpSolver || FFlags.StrategyMode != bsmMinimizeNPC || !FContext || !FContext->FCalc) return;
    TeEngCalculation& model = *FContext->FCalc;
    const int32_t last = model.NumberOfPeriods();
    // A market at its site's node takes the electricity in the balance: a unit that only
    // brings it there sells it all the same.
    const TeEngEnergyType* sold = MarketsAtTheirSites() ? ElectricityEnergyType() : nullptr;
    for (int32_t n = 0; n < model.Nodes().Count(); ++n) {
        TeEngNode* node = model.Nodes().Items(n);
        const int32_t count = std::min(ModelData().ProductionUnitSiteCount(n), node->EnergyConversionUnits().Count());
        for (int32_t u = 0; u < count; ++u) {
            TeEngEnergyConversionUnit& ecu = *node->EnergyConversionUnits().Items(u);
            const auto* plant = dynamic_cast<const TEnergyPlant*>(ecu.OwnerObject());
            if (!plant || plant->MustRunUnit() || plant->MustRunUnitTSUID() != 0) continue;
            // Nothing it gives has a use in the balance and nothing it takes comes from it:
            // the dispatch starts such a unit in every step, as no balance refuses it. So
            // it does where the market stands in the balance (beside a store that trades
            // on it): the market takes what the unit gives and would give the site what it
            // uses, so the unit's power is a sale there too (beside a battery a wind farm
            // sold in every hour below 0 EUR/MWh).
            bool sells = false, inBalance = false;
            for (int32_t p = 0; p < ecu.EnergyTypes().Count(); ++p) {
                const TeEngECUEnergyTypeSpecific* part = ecu.EnergyTypes().At(size_t(p));
                const TeEngNodeEnergyTypeSpecific* balance = part->NodeEnergyType();
                const bool outside = (balance ? MarketsBalance(*balance) : part->EnergyType()->IgnoreWhenDistributingEnergy()) ||
                                     part->EnergyType() == sold;
                if (part->Output()) (outside ? sells : inBalance) = true;
                if (part->Input() && !outside) inBalance = true;
            }
            if (!sells || inBalance) continue;
            const double band = double(plant->GetPrioBand());
            for (int32_t i = 1; i < last; ++i) {
                double p = ecu.GetPriority(0, i);
                for (int32_t s = 1; s < ecu.GetNumberOfPriorityStates(); ++s) p = std::min(p, ecu.GetPriority(s, i));
                // An unpriced unit keeps its band.
                if (p > band + 1e-9 && p != EngPriorityBlocked) ecu.SetPriorityOfAllStates(i, EngPriorityBlocked);
            }
        }
    }
}

}  // namespace kx
