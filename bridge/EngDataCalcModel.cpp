// The carriers and the fuel storages of a period's engine model, the inlet/outlet
// stores of a site, and the dummy units that make an infeasible mixed-integer model
// feasible.
#include "bridge/EngDataCalc.h"
#include "engine/EngBalanceCheck.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// After every unit's priority: the cooling units' bands (1e9 and above, their fixed low
// priority 2e9) and the stores' re-priced rows (2.1e9 and above) included. At 1e9 the
// stand-in for missing cooling came before an electrical chiller under the least net
// production cost, which then never ran.
constexpr double DummyUnitPriority = 1e13;
constexpr double DummyUnitLoad = 1000000.0;
constexpr double DummyUnitCost = 100000000.0;
constexpr double DummyStoreUnitCost = 150000000.0;

TeEngEnergyConversionUnit* NodeUnitNamed(TeEngNode& Node, const QString& Name)
{
    const TeEngEnergyConversionUnitList& units = Node.EnergyConversionUnits();
    for (int32_t k = 0; k < units.Count(); ++k)
        if (units.Items(k)->Name() == Name) return units.Items(k);
    return nullptr;
}

bool NodeHasUnit(TeEngCalculation& Calc, int32_t NodeNdx, const QString& Name)
{
    return NodeUnitNamed(*Calc.Nodes().Items(NodeNdx), Name) != nullptr;
}

// Raises Unit's load of the line by Add MW in step K (the line rises with the operating
// point from 0 to 1, as a stand-in's does).
void RaiseLoad(TeEngEnergyConversionUnit& Unit, TeEngBaseDataLoads& Line, int32_t K, double Add)
{
    const double slope = Line.GetLoad(K, 1.0) - Line.GetLoad(K, 0.0);
    // An off code (below 0) is no load.
    if (slope > 0) Unit.SetDelta(K, std::max(0.0, Unit.GetDelta(K)) + Add / slope);
}

// Unit's load of the line in step K (MW), as RaiseLoad sets it.
double LoadOf(TeEngEnergyConversionUnit& Unit, TeEngBaseDataLoads& Line, int32_t K)
{
    return std::max(0.0, Unit.GetDelta(K)) * (Line.GetLoad(K, 1.0) - Line.GetLoad(K, 0.0));
}

// A dummy unit at a node with the dummy priority in every step of priority state 0.
// The mixed-integer model writes it as one column in MW (bounded by its capacity, no
// on/off decision): as the share of its 1,000,000 MW a solver's tolerance of 1e-6 on
// the column was a whole MW the node's balance missed (HiGHS left the stand-in for
// missing electricity at -7.27e-7, taken at 0, and the site had 0.727 MW over).
TeEngEnergyConversionUnit* AddDummyUnit(TeEngCalculation& Calc, int32_t NodeNdx, const QString& Name)
{
    TeEngEnergyConversionUnit* U = Calc.AddEnergyConversionUnit(NodeNdx, Name, 0);
    U->SetIsSpecialSingleInputOutputUnit(true);
    for (int32_t k = 0; k <= Calc.NumberOfPeriods(); ++k) U->SetPriority(0, k, DummyUnitPriority);
    return U;
}

bool FuelTransmissionRestricted(const std::vector<TBridgeFuel>& Fuels, const QString& TypeName)
{
    for (const TBridgeFuel& F : Fuels)
        if ((F.DataName == TypeName || F.FuelName == TypeName) && F.RestrictedTransmission) return true;
    return false;
}

}  // namespace

void TeEngDataCalc::AddingEnergyTypes()
{
    TEngBridgeSources& Src = Sources();
    TeEngCalculation& C = *Calc();
    for (TBridgeDemandType Dt : {bdtHeat, bdtElectricity, bdtCooling, bdtProcHeat}) C.AddEnergyType(Src.BuiltInFuelName(Dt));
    for (const TBridgeFuel& F : Src.Fuels())
        if (std::find(std::begin(BridgeBuiltInFuelIds), std::end(BridgeBuiltInFuelIds), F.UID) == std::end(BridgeBuiltInFuelIds))
            C.AddEnergyType(F.FuelName);
    for (const TBridgeStorage* S : Src.Storages())
        if (S->UsesInletOutlet) C.AddEnergyType(S->EnergyTypeStr);
}

void TeEngDataCalc::AddingGeneralEnergyStores(int32_t ANodeNdx, int32_t ASiteNdx, TDateTime AStartDt, bool AFirstRun,
                                              bool /*ALastRun*/)
{
    TeEngDataCalcContext& Ctx = *FContext;
    TEngBridgeSources& Src = Sources();
    TeEngCalculation& C = *Calc();
    const std::vector<TBridgeSite> Sites = Src.Sites();
    const uint32_t SiteUID = Sites.at(size_t(ASiteNdx)).UID;
    const int32_t N = C.NumberOfPeriods();
    const std::vector<TBridgeStorage*> Storages = Src.Storages();
    for (size_t i = 0; i < Storages.size(); ++i) {
        const TBridgeStorage& S = *Storages[i];
        if (!S.IsFuelStorage || S.SiteUID != SiteUID || S.UsesInletOutlet) continue;
        TeEngStorage* St = C.AddStorage(ANodeNdx, GetETypeNdx(S.EnergyTypeStr), false, false, 0);
        St->SetOwnerObject(nullptr);
        if (!S.Name.isEmpty()) St->SetName(S.Name);
        if (FFlags.OptiCalculationInProgress && S.OptiUsed) {
            if (S.OptiAnnuitizedSpecInvestCost > 0) {
                if (S.IsVolume) {
                    St->SetCapacityCost(S.OptiAnnuitizedSpecInvestCost * S.OptiVolumeEnergyFactor);
                    St->SetMaxCapacity(S.OptiUpperValue / S.OptiVolumeEnergyFactor);
                } else {
                    St->SetCapacityCost(S.OptiAnnuitizedSpecInvestCost / S.EnergyUnitScale);
                    St->SetMaxCapacity(S.OptiUpperValue * S.EnergyUnitScale);
                }
            }
            St->SetSTu(0, 0);
            St->SetUltimoMaxDesired(0);
            (*Ctx.fUltimoMaxstorage)[St] = 0;
            St->SetSTmax(0, St->MaxCapacity());
            for (int32_t j = 1; j <= N; ++j)
                St->SetSTmax(j, S.InOperation(TimeOfStep(j)) ? St->GetGivenSTmax(0) : 0.0);
            continue;
        }
        const auto PrimoAtStart = [&] { return std::max(0.0, S.PrimoContent(AStartDt) - S.UnusedCapacity(AStartDt)); };
        if (!FFlags.TransferInMonthCalc || AFirstRun)
            St->SetSTu(0, PrimoAtStart());
        else
            St->SetSTu(0, S.LastContent(Ctx.fMonthNdx - 1) - S.UnusedCapacity(AStartDt));
        if (FFlags.MarketModuleSelected) {
            // The trading state's content at its current step belongs to the trading
            // module; without it the period starts from the primo content.
            St->SetSTu(0, PrimoAtStart());
        }
        TKXArtExpression* LossFull = i < Ctx.fLossFullArtExpr.size() ? Ctx.fLossFullArtExpr[i].get() : nullptr;
        TKXArtExpression* LossEmpty = i < Ctx.fLossEmptyArtExpr.size() ? Ctx.fLossEmptyArtExpr[i].get() : nullptr;
        for (int32_t j = 0; j <= N; ++j) {
            const TDateTime Tj = IncMinute(AStartDt, int64_t(j) * CalcIncMinutes);
            const bool InOp = S.InOperation(TimeOfStep(j));
            double Capacity = 0;
            if (InOp) Capacity = S.StorageCapacity(Tj) - S.UnusedCapacity(Tj);
            St->SetSTmax(j, S.IsVolume ? std::max(0.0, Capacity) : Capacity);
            if (S.IncludeLoss && InOp) {
                St->SetLossFullStorage(j, S.LossFull(Tj, LossFull));
                St->SetLossEmptyStorage(j, S.LossEmpty(Tj, LossEmpty));
            }
        }
        if (N >= 1) St->SetSTmax(0, St->GetGivenSTmax(1));
        const TDateTime TEnd = IncMinute(AStartDt, int64_t(N) * CalcIncMinutes);
        const double Ultimo = S.UltimoContent(TEnd) - S.UnusedCapacity(TEnd);
        St->SetWantedEndContent(Ultimo);
        (*Ctx.fUltimoMaxstorage)[St] = Ultimo;
        if (FFlags.MarketModuleSelected) {
            if (Ctx.fCalcModeType == cmtVerifySpotExec) St->SetWantedEndContent(0);
            if (Ctx.fCalcModeType == cmtFinal) {
                St->SetWantedEndContent((*Ctx.fUltimoMaxstorage)[St]);
                St->SetSTmax(N, St->UltimoMaxDesired());
            }
        }
    }
}

void TeEngDataCalc::AddingSiteInletOutletStores(int32_t ASiteNdx, TDateTime AStartDt, bool AFirstRun, bool ALastRun)
{
    TeEngDataCalcContext& Ctx = *FContext;
    TEngBridgeSources& Src = Sources();
    const uint32_t SiteUID = Src.Sites().at(size_t(ASiteNdx)).UID;
    const std::vector<TBridgeStorage*> Storages = Src.Storages();
    int32_t k = 0;
    for (size_t i = 0; i < Storages.size(); ++i) {
        if (!Storages[i]->UsesInletOutlet || Storages[i]->SiteUID != SiteUID) continue;
        if (i >= Ctx.fStoreOandM.size()) Ctx.fStoreOandM.resize(i + 1);
        Ctx.fStoreOandM[i].assign(size_t(Calc()->NumberOfPeriods()), TStoreOandMRec{});
        AddingInletOutletStorage(ASiteNdx, k, Ctx.fYearNdx, AStartDt, Ctx.fMonthNdx, AFirstRun, ALastRun);
        ++k;
    }
}

void TeEngDataCalc::AddDummyMissDemandUnits()
{
    TeEngDataCalcContext& Ctx = *FContext;
    TeEngCalculation& C = *Calc();
    const std::vector<TBridgeFuel> Fuels = Sources().Fuels();
    const std::vector<double> Loads{DummyUnitLoad, 0.0};
    TeEngNodeList& Nodes = C.Nodes();
    const int32_t NodeCount = Nodes.Count();  // dummy units add no nodes
    // The market meets the electricity it exchanges freely: a stand-in's line would take
    // the carrier back into every node's balance.
    const TeEngEnergyType* Exchanged = ElectricityExchangedWithMarket();
    for (int32_t n = 0; n < NodeCount; ++n) {
        TeEngNode* Node = Nodes.Items(n);
        for (int32_t e = 0; e < C.EnergyTypes().Count(); ++e) {
            TeEngEnergyType* E = C.EnergyTypes().Items(e);
            if (E == Exchanged) continue;
            TeEngNodeEnergyTypeSpecific* Bal = Node->EnergyTypes().GetItemByEnergyType(E);
            if (!Bal) continue;
            const bool MustRunOut = Nodes.HasAnyMustRunUnitsWithOutput(E);
            const bool MustRunIn = Nodes.HasAnyMustRunUnitsWithInput(E);
            // The balance's own lists of lines are filled when the model is solved: a
            // line's loss that arrives here counts from the model's lines. A site with
            // nothing on it but such a loss needs the stand-in as much as one with a
            // demand: what no unit can bring it is its heat not met.
            bool LossArrives = false;
            for (int32_t t = 0; t < C.Transmissions().Count() && !LossArrives; ++t) {
                const TeEngTransmission* Tr = C.Transmissions().At(size_t(t));
                LossArrives = Tr->NodeTo() == Node && Tr->EnergyType() == E && Tr->LossDefined();
            }
            const bool DemandOrLoss = Bal->HasDemandOrLoss() || LossArrives;
            // A model the market module keeps between the runs of a trading step has its
            // dummy units from the first solve.
            // A store's own carrier whose flows the schedule fixed needs no stand-in: its
            // trials, every one a run over the rest of the period, only cost time.
            if (Ctx.fInletOutLetMapping && Ctx.fInletOutLetMapping->ScheduledStoreTypes.contains(E)) continue;
            const QString notPossible = ProductionNotPossibleUnitName(E->Name());
            const QString missing = MissingEnergyUnitName(E->Name());
            // Where the market stands in the balance (on the priority path the electricity
            // of a store that trades on it, or at a market's own node under
            // MarketsAtTheirSites) it gives whatever the node lacks and
            // takes whatever it has over: nothing there is missing or in excess. A
            // stand-in there ran at its whole capacity in every step (a million MW booked
            // as demand not met beside a battery): beside the market's unlimited amounts
            // no trial saw its output.
            const bool marketGives = EngUnlimitedSupply(*Bal), marketTakes = EngUnlimitedDump(*Bal);
            if (MustRunOut && !marketTakes && !NodeHasUnit(C, n, notPossible)) {
                TeEngEnergyConversionUnit* U = AddDummyUnit(C, n, notPossible);
                Ctx.DummyUnitsAdded = true;
                TeEngInput* In = U->AddInput(E, 2, Loads);
                In->SetIgnoreWhenDistributingEnergy(false);
                In->SetStaticCost(DummyUnitCost);
            }
            if ((DemandOrLoss || MustRunIn) && !marketGives && !NodeHasUnit(C, n, missing)) {
                TeEngEnergyConversionUnit* U = AddDummyUnit(C, n, missing);
                Ctx.DummyUnitsAdded = true;
                TeEngOutput* Out = U->AddOutput(E, 2, Loads, {}, true);
                Out->SetIgnoreWhenDistributingEnergy(false);
                Out->SetProductionToStoreAllowed(false);
                Out->SetServesItsNodeOnly(true);
                Out->SetTransmitToOthersAllowed(!FuelTransmissionRestricted(Fuels, E->Name()));
                Out->SetStaticCost(DummyUnitCost);
                if (Ctx.fInletOutLetMapping) {
                    const auto open = Ctx.fInletOutLetMapping->ScheduledShortSteps.constFind(E);
                    if (open != Ctx.fInletOutLetMapping->ScheduledShortSteps.constEnd())
                        for (int32_t k = 0; k <= C.NumberOfPeriods() && size_t(k) < open->size(); ++k)
                            if (!(*open)[size_t(k)]) {
                                U->SetDelta(k, -1);
                                U->SetUserLocked(k, true);
                            }
                }
            }
            bool StoreType = false;
            if (Ctx.fInletOutLetMapping)
                for (TeEngEnergyType* T : std::as_const(Ctx.fInletOutLetMapping->StoreEnergyTypeList))
                    if (T == E) StoreType = true;
            // The mixed-integer model needs this stand-in where a store's wanted end
            // content cannot be reached (at a cost above any other). In the dispatch by
            // priority it filled the store from nothing whenever a discharge had emptied
            // it: a battery that never charged sold its content again and again.
            if (StoreType && !FFlags.UseMilpSolver && !Bal->DemandDefined() && !DemandOrLoss && !MustRunIn) continue;
            if (StoreType && !marketGives && !Bal->DemandDefined() && !DemandOrLoss && !MustRunIn &&
                !NodeHasUnit(C, n, missing)) {
                TeEngEnergyConversionUnit* U = AddDummyUnit(C, n, missing);
                Ctx.DummyUnitsAdded = true;
                TeEngOutput* Out = U->AddOutput(E, 2, Loads, {}, true);
                Out->SetIgnoreWhenDistributingEnergy(false);
                Out->SetTransmitToOthersAllowed(false);
                Out->SetStaticCost(DummyStoreUnitCost);
            }
        }
    }
}

double TeEngDataCalc::StandInObjectiveUpTo(int32_t LastStep)
{
    TeEngCalculation& C = *Calc();
    const int32_t last = std::min(LastStep, C.NumberOfPeriods() - 1);
    double sum = 0;
    for (int32_t n = 0; n < C.Nodes().Count(); ++n) {
        TeEngEnergyConversionUnitList& units = C.Nodes().Items(n)->EnergyConversionUnits();
        for (int32_t i = 0; i < units.Count(); ++i) {
            TeEngEnergyConversionUnit& U = *units.Items(i);
            if (!IsMissingEnergyUnit(U.Name()) && !IsProductionNotPossibleUnit(U.Name())) continue;
            for (int32_t p = 0; p < U.EnergyTypes().Count(); ++p) {
                TeEngBaseDataLoads* line = U.EnergyTypes().Items(p)->GetLoads();
                if (!line) continue;
                for (int32_t k = 1; k <= last; ++k) sum += line->GetLoad(k, U.GetDelta(k)) * line->GetCost(k);
            }
        }
    }
    return sum * C.PeriodLength();
}

void TeEngDataCalc::BookSolverShortfallsOnStandIns()
{
    // A small shortfall keeps a stand-in at a millionth of its capacity, below the
    // solvers' integrality and feasibility tolerances: CBC left 0.009 MW of cooling to
    // no one (the stand-in at 0, the row within its tolerance) and the balance check
    // refused the period; a line's flow taken at its capacity from just past it leaves
    // the receiving site that much short and the sending one that much over. As far as
    // those tolerances reach, a node's shortfall is its stand-in's for missing energy
    // (demand not met); its excess is the stand-in's for production not possible, or,
    // where the stand-in for missing energy runs, that much less demand not met.
    // Anything larger is left to the check, and so is what it lets pass (the results
    // stay as they were).
    // (A millionth of the capacity: CBC left a balance row beside its stand-in 0.114 MW
    // short, above its own tolerance of 1e-7 times the row's largest coefficient, while
    // the stand-in's column was a share of its capacity, 1e6 in the row. Its column is
    // in MW now, which leaves such rows far closer; the bound stays.)
    constexpr double Hidden = DummyUnitLoad * 1e-6;  // MW
    TeEngCalculation& C = *Calc();
    for (int32_t n = 0; n < C.Nodes().Count(); ++n) {
        TeEngNode* Node = C.Nodes().Items(n);
        for (int32_t b = 0; b < Node->EnergyTypes().Count(); ++b) {
            TeEngNodeEnergyTypeSpecific* Bal = Node->EnergyTypes().Items(b);
            if (!EngBalanceIsChecked(*Bal)) continue;
            TeEngEnergyType* E = Bal->EnergyType();
            TeEngEnergyConversionUnit* Missing = NodeUnitNamed(*Node, MissingEnergyUnitName(E->Name()));
            TeEngEnergyConversionUnit* NotPossible = NodeUnitNamed(*Node, ProductionNotPossibleUnitName(E->Name()));
            TeEngECUEnergyTypeSpecific* Out = Missing ? Missing->EnergyTypes().GetItemByEnergyTypeNoAdd(E) : nullptr;
            TeEngECUEnergyTypeSpecific* In = NotPossible ? NotPossible->EnergyTypes().GetItemByEnergyTypeNoAdd(E) : nullptr;
            TeEngBaseDataLoads* MissingLine = Out ? Out->Output() : nullptr;
            TeEngBaseDataLoads* NotPossibleLine = In ? In->Input() : nullptr;
            if (!MissingLine && !NotPossibleLine) continue;
            const TEngBalanceMisses M = EngBalanceMissesOf(C, *Node, *Bal, true);
            for (size_t k = 1; k < M.Miss.size(); ++k) {
                const double miss = M.Miss[k];
                if (std::abs(miss) <= BalanceCheckRelTol * M.Scale[k] || std::abs(miss) < EngBalanceShownFloor ||
                    std::abs(miss) > Hidden)
                    continue;
                const int32_t K = int32_t(k);
                if (miss < 0 && MissingLine)
                    RaiseLoad(*Missing, *MissingLine, K, -miss);
                else if (miss > 0 && NotPossibleLine)
                    RaiseLoad(*NotPossible, *NotPossibleLine, K, miss);
                else if (miss > 0 && MissingLine && LoadOf(*Missing, *MissingLine, K) >= miss)
                    RaiseLoad(*Missing, *MissingLine, K, -miss);
            }
        }
    }
}

}  // namespace kx
