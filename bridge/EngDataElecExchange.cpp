// A site's electricity on the priority path where a market exchanges it freely: the
// carrier leaves the nodes' balances, demand and units alike, and the collation books
// the site's demand against the units' flows as the market's import or export.
#include "bridge/EngDataCalc.h"

#include "bridge/EngDataCalcContext.h"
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

}  // namespace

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
                for (int32_t k = 1; k < N; ++k) {
                    const double notMet = OutputAt(*standIn, E, k);
                    if (notMet <= kNotMetTolerance) continue;
                    bool supplied = E == exchanged;
                    for (TeEngEnergyConversionUnit* I : imports)
                        if (I->Node() == node && I->EnergyTypes().GetItemByEnergyTypeNoAdd(E) && I->GetDelta(k) < 1 - 1e-6)
                            supplied = true;
                    if (!supplied) continue;
                    Ctx.FCalcErrMsg =
                        QStringLiteral("The demand for %1 at %2 in the step from %3 is booked as demand not met "
                                       "(%4 MW) while its market could still supply it")
                            .arg(E->Name(), node->Name(), FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), TimeOfStep(k)),
                                 QString::number(notMet, 'f', 3))
                            .toStdString();
                    return TCalculationStatus::csFailed;
                }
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
            // the dispatch starts such a unit in every step, as no balance refuses it.
            bool sells = false, inBalance = false;
            for (int32_t p = 0; p < ecu.EnergyTypes().Count(); ++p) {
                const TeEngECUEnergyTypeSpecific* part = ecu.EnergyTypes().At(size_t(p));
                const bool outside = part->EnergyType()->IgnoreWhenDistributingEnergy() || part->EnergyType() == sold;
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
