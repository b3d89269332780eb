// The spot-trade steps around the solve in the market module: before the solve the
// model takes what the trading plan has fixed and the shape the calculation mode asks
// for; after it the solve's outcome goes into the boiler displacement, the spot bids and
// the units' trade records. Without the trading module's state the period is solved as
// it stands.
#include "bridge/EngDataCalc.h"
#include "bridge/EngDataModelData.h"
#include "bridge/EngDataPaymentScope.h"
#include "bridge/EngDataUnitPriority.h"
#include "bridge/TradeState.h"
#include "foundation/QELVerRegDm.h"
#include "engine/EngLoads.h"
#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "engine/EngStorage.h"
#include "formula/KVCTimeValue.h"
#include "formula/KXArtExpression.h"
#include "solvers/rOziDSolver.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantNPC.h"
#include "units/PowerCurveData.h"
#include "sites/EnergyCarrierIds.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kx {

namespace {

constexpr double NoPrio = 2147483647.0;
constexpr double PrioIndependent = -2147483647.0;
bool Traded(const TEnergyPlant& U) { return U.Elproduction() || U.ElConsumption(); }

// What a cost of the trading plan is reduced by: the "kMarkt" setting
// "PriorityAlreadyPlannedProduction" of the trading module.
double PriorityAlreadyPlannedProduction()
{
    TQELVerReg* reg = QELVerRegOrNil();
    return reg ? reg->AXReadInteger(QStringLiteral("kMarkt"), QStringLiteral("PriorityAlreadyPlannedProduction"), 10000,
                                    false)
               : 10000;
}

// The engine unit's load on a carrier at a load fraction in period t (0 without it).
double PartLoad(TeEngEnergyConversionUnit& E, const QString& Carrier, bool Input, int32_t t, double f)
{
    if (f <= 0) return 0;
    const auto& parts = E.EnergyTypes();
    for (int32_t i = 0; i < parts.Count(); ++i) {
        TeEngECUEnergyTypeSpecific* p = parts.At(size_t(i));
        if (!p->EnergyType() || p->EnergyType()->Name() != Carrier) continue;
        if (Input && p->Input()) return p->Input()->GetLoad(t, f);
        if (!Input && p->Output()) return p->Output()->GetLoad(t, f);
    }
    return 0;
}

const QString& Elec()
{
    static const QString s = UnitDemandTypeText(dtElectricity);
    return s;
}
const QString& Heat()
{
    static const QString s = UnitDemandTypeText(dtHeat);
    return s;
}

int32_t Periods(const TeEngEnergyConversionUnit& E) { return int32_t(E.DeltaArr().size()); }

// The load fraction at which the unit's electricity output (a consumer: its input) is P
// in period p: 1 at or above the top load point, -1 below the lowest one. A unit without
// such a line is not held.
double ElecFraction(TeEngEnergyConversionUnit& E, bool Input, int32_t p, double P)
{
    const auto& parts = E.EnergyTypes();
    for (int32_t i = 0; i < parts.Count(); ++i) {
        TeEngECUEnergyTypeSpecific* part = parts.At(size_t(i));
        if (!part->EnergyType() || part->EnergyType()->Name() != Elec()) continue;
        TeEngBaseDataLoads* line = Input ? static_cast<TeEngBaseDataLoads*>(part->Input())
                                         : static_cast<TeEngBaseDataLoads*>(part->Output());
        if (line) return EngLoadFractionOfPower(line->GetValue(p), P);
    }
    return 1;
}

// The cost of the unit's electricity loads in period p (what the mixed-integer solver
// reads). The engine's power unit is the program's, so no conversion is needed.
void ElecCost(TeEngEnergyConversionUnit& E, int32_t p, double V)
{
    const auto& parts = E.EnergyTypes();
    for (int32_t i = 0; i < parts.Count(); ++i) {
        TeEngECUEnergyTypeSpecific* part = parts.At(size_t(i));
        if (!part->EnergyType() || part->EnergyType()->Name() != Elec()) continue;
        if (part->Output()) part->Output()->SetCost(p, V);
        if (part->Input()) part->Input()->SetCost(p, V);
    }
}

// Holds the unit in period p at most at P MW of electricity, from standstill up.
void HoldAtMost(TeEngEnergyConversionUnit& E, bool Consumer, int32_t p, double P)
{
    if (p >= Periods(E)) return;
    E.MaxDeltaMatrix().Set(0, p, ElecFraction(E, Consumer, p, P));
    if (E.MinDeltaArr().size() > size_t(p)) E.SetMinDeltaAt(p, 0);
}

// The cost of the unit's heat output loads in period p (what the mixed-integer solver
// reads): set to V, or raised by it.
void HeatCost(TeEngEnergyConversionUnit& E, int32_t p, double V, bool Raise)
{
    const auto& parts = E.EnergyTypes();
    for (int32_t i = 0; i < parts.Count(); ++i) {
        TeEngECUEnergyTypeSpecific* part = parts.At(size_t(i));
        if (!part->EnergyType() || part->EnergyType()->Name() != Heat() || !part->Output()) continue;
        part->Output()->SetCost(p, Raise ? part->Output()->GetCost(p) + V : V);
    }
}

void Lock(TeEngEnergyConversionUnit& E, int32_t p, bool V)
{
    if (p >= 0) E.SetUserLocked(p, V);
}

void SetSingleStart(TeEngEnergyConversionUnit& E, int32_t p, bool V)
{
    if (p >= 0 && p < int32_t(E.AllowSingleIntervalStartArr().size())) E.SetAllowSingleIntervalStart(p, V);
}

// Period p of a unit left to the solver, at most at the load fraction V.
void HoldAtRealised(TeEngEnergyConversionUnit& E, int32_t p, double V)
{
    E.SetDelta(p, -2);
    Lock(E, p, false);
    E.MaxDeltaMatrix().Set(0, p, V);
    if (E.MinDeltaArr().size() > size_t(p)) E.SetMinDeltaAt(p, 0);
    SetSingleStart(E, p, true);
}


void SetPrio(TeEngEnergyConversionUnit& E, int32_t p, double V)
{
    if (E.GetNumberOfPriorityStates() > 0 && p >= 0 && p < Periods(E)) E.SetPriority(0, p, V);
}

double Prio(const TeEngEnergyConversionUnit& E, int32_t p)
{
    return E.GetNumberOfPriorityStates() > 0 && p >= 0 && p < Periods(E) ? E.GetPriority(0, p) : NoPrio;
}

}  // namespace

void FreeKeptMarketModel(TeEngDataCalcContext& Ctx)
{
    if (!Ctx.FCalc) return;
    --Ctx.CreatedEnginesCount;
    Ctx.fInletOutLetMapping.reset();
    Ctx.fExternalElectricityMapping.reset();
    Ctx.fBestChillerECUList.reset();
    Ctx.fUltimoMaxstorage.reset();
    Ctx.fMapEnergyTypeDic.reset();
    Ctx.FreeExpressions();
    Ctx.FSolverCalc.reset();
    Ctx.FCalc.reset();
}

std::vector<TeEngDataCalc::TTradeRow> TeEngDataCalc::TradeRows() const
{
    std::vector<TTradeRow> rows;
    TeEngCalculation* Model = Calc();
    if (!Model) return rows;
    const std::vector<TEnergyPlant*> plants = ModelData().ProductionUnits();
    int32_t row = -1;
    for (int32_t n = 0; n < Model->Nodes().Count(); ++n) {
        TeEngNode* node = Model->Nodes().Items(n);
        const int32_t count = std::min(ModelData().ProductionUnitSiteCount(n), node->EnergyConversionUnits().Count());
        for (int32_t k = 0; k < count; ++k) {
            TTradeRow r;
            r.Row = ++row;
            r.E = node->EnergyConversionUnits().Items(k);
            r.U = dynamic_cast<TEnergyPlant*>(r.E->OwnerObject());
            if (r.U) {
                const auto it = std::find(plants.begin(), plants.end(), r.U);
                r.PlantIndex = it == plants.end() ? -1 : int32_t(it - plants.begin());
                r.Producer = r.U->Elproduction();
                r.Consumer = !r.Producer && r.U->ElConsumption();
                r.Traded = Traded(*r.U);
            }
            rows.push_back(r);
        }
    }
    return rows;
}

// ---- the steps around the solve ----------------------------------------------------------

void TeEngDataCalc::SpotTradeStepBeforeSolve(bool& ALastRun)
{
    if (FContext->fCalcModeType == cmtFinal) {
        InsertRealizedProductions();
        ALastRun = true;
    } else {
        ModifyPrioritiesAndDeltaBeforeSpotTrade();
    }
}

void TeEngDataCalc::SpotTradeStepAfterSolve()
{
    if (!FFlags.MarketModuleSelected) return;
    TBridgeTradeState* T = BridgeTradeState();
    if (!T || !T->Walking) {
        lFinalTradeCalc = false;
        return;
    }
    T->MyCalc = this;
    lFinalTradeCalc = T->FActualAbsStepNdx == T->AnaEndNdx - 1;
    if (T->FActualAbsStepNdx >= T->AnaEndNdx) {
        lFinalTradeCalc = false;
        return;
    }
    switch (FContext->fCalcModeType) {
    case cmtSpotInit:
        if (T->SpotTradePlanned()) {
            CalcBoilerDisplacementOrder();
            UpdateDisplacementMatrix();
        } else {
            CalcSpotMarketBid();
        }
        break;
    case cmtSpotFinal:
        if (T->FTradeCaller == tccKaloriMARKT) UpdateDeltas();
        break;
    case cmtSpotBoilersOnly:
        UpdateDisplacementMatrix();
        break;
    case cmtSpotBoilerSubst:
        UpdateDisplacementMatrix();
        if (FContext->fLastBoilerSubstFlag) CalcSpotMarketBid();
        break;
    case cmtVerifySpotExec:
        UpdateSpotCompleted();
        break;
    default:
        break;
    }
}

// ---- the model set-up for the spot-trade runs ------------------------------------------

void TeEngDataCalc::ModifyPrioritiesAndDeltaBeforeSpotTrade()
{
    TBridgeTradeState* T = BridgeTradeState();
    TeEngCalculation* Model = Calc();
    // Outside a walk the period is solved as it was built.
    if (!T || !T->Walking || !Model) return;
    TeEngDataCalcContext& Ctx = *FContext;
    const TCalcModeType mode = Ctx.fCalcModeType;
    const int32_t N = Model->NumberOfPeriods();
    const double stepsInDay = std::max(1, T->StepsInDay());
    if (mode == cmtSpotInit) Ctx.fNPOMatrix.clear();
    const double R = PriorityAlreadyPlannedProduction();
    const bool regulating = mode == cmtUpwardReg || mode == cmtDownwardReg;
    // The units' priorities as the model was built for this run (row r, entry p: period
    // p + 1), from which the set-up below starts. Every run of a walk builds its model
    // afresh, so nothing a run changed of them reaches the next run.
    if (FModelBuiltForThisRun) {
        const std::vector<TTradeRow> rows = TradeRows();
        Ctx.fPrioMatrix.assign(rows.size(), {});
        for (const TTradeRow& r : rows) {
            std::vector<double>& saved = Ctx.fPrioMatrix[size_t(r.Row)];
            saved.resize(size_t(std::max(0, N - 1)));
            for (int32_t p = 0; p <= N - 2; ++p) saved[size_t(p)] = Prio(*r.E, p + 1);
        }
    }

    // The net production costs of the initialisation: the payments at the unit's first
    // load point, the electricity priced at 0 (a spot bid must not contain the price it
    // is bid against).
    std::optional<TPaymentResetScope> payments;
    std::vector<double> scratch;
    if (mode == cmtSpotInit) {
        payments.emplace(*this);
        SetCalcTypePaymentFunctions(ectNPO, Ctx.fMonthNdx);
    }
    auto npcAt = [&](TEnergyPlant& U, TeEngEnergyConversionUnit& E, int32_t p, TDateTime At) {
        return UnitNPCAtStep(U, E, p, At, NPCNoResidualDemand, scratch);
    };

    // The heat demands of the window: their prognoses while the walk plans with them.
    TeEngEnergyType* heat = nullptr;
    for (int32_t e = 0; e < Model->EnergyTypes().Count(); ++e)
        if (Model->EnergyTypes().Items(e)->Name() == Heat()) heat = Model->EnergyTypes().Items(e);
    bool heatUsed = false;
    for (int32_t n = 0; heat && !heatUsed && n < Model->Nodes().Count(); ++n) {
        TeEngEnergyConversionUnitList& units = Model->Nodes().Items(n)->EnergyConversionUnits();
        for (int32_t k = 0; k < units.Count() && !heatUsed; ++k) {
            const auto& parts = units.Items(k)->EnergyTypes();
            for (int32_t i = 0; i < parts.Count(); ++i)
                if (parts.At(size_t(i))->EnergyType() == heat) heatUsed = true;
        }
    }
    if (heatUsed)
        for (int32_t n = 0; n < Model->Nodes().Count(); ++n) {
            TeEngNodeEnergyTypeSpecific* bal = Model->Nodes().Items(n)->EnergyTypes().GetItemByEnergyType(heat);
            TeEngDemand* demand = bal ? bal->Demand() : nullptr;
            if (!demand) continue;
            const uint32_t site = ModelData().SiteUID(n);
            for (int32_t p = 1; p <= N - 1; ++p) {
                const TDateTime t = T->ActualDt + double(p - 1) * CalcIncMinutes / 1440.0;
                demand->SetDE(p, T->UsePrognosis ? ModelData().DemandProgInBasePU(kHeatFuelID, t, site)
                                                 : ModelData().DemandInBasePU(kHeatFuelID, t, site));
            }
        }

    for (const TTradeRow& r : TradeRows()) {
        TeEngEnergyConversionUnit& E = *r.E;
        if (r.U) {
            // A start lasts the unit's minimum operating time, except while a single
            // step is checked or regulated.
            const int32_t m = T->FRegTradeCalcInProgress || mode == cmtVerifySpotExec
                                  ? 1
                                  : std::max(1, int32_t(std::lround(r.U->MinimumOperatingTime())));
            E.SetStartGroupLength0(m);
        }
        if (mode == cmtSpotInit) {
            Ctx.fNPOMatrix.emplace_back(size_t(std::max(0, N)), 0.0);
        } else {
            const bool havePrio = size_t(r.Row) < Ctx.fPrioMatrix.size();
            for (int32_t p = 0; p <= N - 2; ++p) {
                // The saved priorities, where the trading plan holds any.
                if (havePrio && size_t(p) < Ctx.fPrioMatrix[size_t(r.Row)].size())
                    SetPrio(E, p + 1, Ctx.fPrioMatrix[size_t(r.Row)][size_t(p)]);
                if (regulating && p == T->FRegStepNdx) continue;
                if (r.PlantIndex >= 0 &&
                    ModelData().PlantOperationalInPeriod(r.PlantIndex, TimeOfStep(p + 1), TimeOfStep(p + 2))) {
                    if (p + 1 < Periods(E)) E.SetDelta(p + 1, -2);
                    Lock(E, p + 1, false);
                    SetSingleStart(E, p + 1, false);
                }
            }
        }
        if (!r.U) continue;
        // The start state: what the previous step did, or the unit's state at the start.
        if (Periods(E) > 0) {
            if (T->FActualAbsStepNdx != 0) {
                const int32_t prev = T->FActualAbsStepNdx - 1;
                if (prev >= 0 && size_t(prev) < r.U->TradeAr().size() && r.U->TradeAr()[size_t(prev)].OperationState > 0)
                    E.SetDelta(0, r.U->TradeAr()[size_t(prev)].OperationState);
            } else {
                const std::vector<TBridgeProductionUnit*> units = Sources().ProductionUnits();
                const bool on = r.PlantIndex >= 0 && size_t(r.PlantIndex) < units.size() &&
                                units[size_t(r.PlantIndex)] && units[size_t(r.PlantIndex)]->OperFromStart;
                E.SetDelta(0, on ? 1 : 0);
            }
        }
        const TTradeAr& tr = r.U->TradeAr();
        if (r.Traded && T->FTradeCaller == tccSimulation) {
            for (int32_t p = 1; p <= N - 1; ++p)
                if (mode == cmtVerifySpotExec || mode == cmtFinal) SetSingleStart(E, p, true);
            const int32_t c = std::min(T->FLastLockNdx, N - 1);
            SetPrio(E, 0, PrioIndependent);
            for (int32_t p = 1; p <= c; ++p) {
                const int32_t i = T->FActualAbsStepNdx + p - 1;
                if (i < 0 || size_t(i) >= tr.size()) break;
                const TTradeRecord& rec = tr[size_t(i)];
                SetPrio(E, p, 1000000000.0 + c - p);
                if (rec.SpotWon == swAllWon) {
                    // A won bid goes ahead of every ordinary unit, at the won operation.
                    SetPrio(E, p, double(p) - 2001000000.0);
                    if (p < Periods(E)) E.SetMaxDelataOnPrio(p, rec.SpotDelta);
                    SetSingleStart(E, p, true);
                }
            }
            for (int32_t p = std::max(1, T->FLastLockNdx); p <= N - 2; ++p) {
                if (mode == cmtSpotInit) {
                    Ctx.fNPOMatrix[size_t(r.Row)][size_t(p)] = npcAt(*r.U, E, p, T->ActualDt + (p - 1) / stepsInDay + 0.00001);
                } else if (mode == cmtSpotBoilerSubst) {
                    if (Prio(E, p) != NoPrio) SetPrio(E, p, Prio(E, p) + 999900000.0);
                } else if (mode == cmtSpotBoilersOnly) {
                    SetPrio(E, p, 1000000000.0);
                    if (p < Periods(E)) E.SetDelta(p, -2);
                }
            }
        } else if (r.Traded) {
            for (int32_t p = 1; p <= std::min(N - 1, int32_t(tr.size())); ++p) {
                const int32_t i = T->FActualAbsStepNdx + p - 1;
                if (i < 0 || size_t(i) >= tr.size()) break;
                const TTradeRecord& rec = tr[size_t(i)];
                if (rec.PlannedElecProd != -1) {
                    SetPrio(E, p,
                            double(rec.PlannedElecProdPrioReduction) -
                                (r.U->AutoPrioType() == aptHigh ? 2000000000.0 : 1999999500.0));
                    if (FFlags.UseMilpSolver) ElecCost(E, p, double(rec.PlannedElecProdPrioReduction) - R);
                    // The plan holds the unit at the planned power.
                    HoldAtMost(E, r.Consumer, p, rec.PlannedElecProd);
                    SetSingleStart(E, p, true);
                } else if (mode == cmtSpotInit) {
                    Ctx.fNPOMatrix[size_t(r.Row)][size_t(p)] = npcAt(*r.U, E, p, T->ActualDt + (p - 1) / stepsInDay + 0.00001);
                } else if (mode == cmtSpotBoilersOnly) {
                    // The boilers alone meet the demand: on the priority path a free step
                    // of a traded unit goes behind them (as in the simulation), so that
                    // only a unit that must run is bid independently of the price.
                    if (r.U->AutoPrioType() == aptHigh || !FFlags.UseMilpSolver)
                        SetPrio(E, p, 1000000000.0);
                    else if (Prio(E, p) == NoPrio)
                        ElecCost(E, p, R);
                } else if (mode == cmtSpotBoilerSubst) {
                    if (Prio(E, p) != NoPrio && r.U->AutoPrioType() == aptHigh) SetPrio(E, p, Prio(E, p) + 999900000.0);
                }
                if (rec.LimitElecProd == -2)
                    Lock(E, p, true);
                else if (rec.LimitElecProd != -1)
                    HoldAtMost(E, r.Consumer, p, rec.LimitElecProd);
                if (p < Periods(E)) E.SetDelta(p, -2);
            }
        } else {
            for (int32_t p = 1; p <= N - 1; ++p) {
                const bool operational =
                    r.PlantIndex >= 0 &&
                    ModelData().PlantOperationalInPeriod(r.PlantIndex, TimeOfStep(p), TimeOfStep(p + 1));
                if (mode == cmtSpotInit) {
                    const TAutoPrioType a = r.U->AutoPrioType();
                    Ctx.fNPOMatrix[size_t(r.Row)][size_t(p)] =
                        a == aptHigh  ? PrioIndependent
                        : a == aptLow ? 1000000000.0
                                      : npcAt(*r.U, E, p, T->ActualDt + p / stepsInDay + 0.00001);
                } else if (mode == cmtSpotBoilerSubst) {
                    if (T->FTradeCaller == tccSimulation) {
                        if (p > T->FLastLockNdx && Ctx.fBoilerSubstNdx >= r.U->NPOBoilerIndex) {
                            // The substituted boilers are off.
                            Lock(E, p, true);
                            if (p < Periods(E)) E.SetDelta(p, -1);
                        }
                    } else if (p < Periods(E)) {
                        E.SetDelta(p, -2);
                        if (r.U->NPOBoilerIndex >= 0 && r.U->AutoPrioType() != aptHigh &&
                            p > T->FLastLockNdx && r.U->Heatproduction()) {
                            if (Ctx.fBoilerSubstNdx >= r.U->NPOBoilerIndex) E.SetDelta(p, -1);
                            HeatCost(E, p, 1000 - R, true);
                        }
                    }
                } else if (p < Periods(E)) {
                    if (!operational) {
                        E.SetDelta(p, -1);
                        Lock(E, p, true);
                    } else {
                        E.SetDelta(p, -2);
                        E.SetMaxDelataOnPrio(p, 1);
                        Lock(E, p, false);
                    }
                }
                // Boilers only: the mixed-integer solver takes the boilers' heat first.
                if (mode == cmtSpotBoilersOnly && p > T->FLastLockNdx && r.U->Heatproduction())
                    HeatCost(E, p, 100 - R, false);
            }
        }
    }
    // What the regulating trade has fixed in the regulating step (its trial, its won
    // bids), after the set-up that leaves that step to the engine.
    if (T->FRegTradeCalcInProgress)
        for (const auto& [id, value] : T->RegulatingPresets)
            for (const TTradeRow& r : TradeRows())
                if (r.U && r.U->UniqueID() == id && T->FRegStepNdx < Periods(*r.E)) {
                    r.E->SetDelta(T->FRegStepNdx, value);
                    Lock(*r.E, T->FRegStepNdx, true);
                }
    // The stores: nothing is kept for the end in the boilers-only run.
    if (Ctx.fUltimoMaxstorage)
        for (auto it = Ctx.fUltimoMaxstorage->cbegin(); it != Ctx.fUltimoMaxstorage->cend(); ++it)
            const_cast<TeEngStorage*>(it.key())->SetWantedEndContent(mode == cmtSpotBoilersOnly ? 0 : it.value());
}

// ---- the boiler displacement -----------------------------------------------------------

void TeEngDataCalc::CalcBoilerDisplacementOrder()
{
    TeEngDataCalcContext& Ctx = *FContext;
    struct TBoilerOrderEntry {
        TEnergyPlant* U;
        double Mean;
    };
    std::vector<TBoilerOrderEntry> list;
    const std::vector<TTradeRow> rows = TradeRows();
    // The units a traded unit's production may displace: heat-only units the user marked
    // for the substitution. A project in which none is marked (a new unit is not) has
    // every heat-only unit marked, as older projects were converted: without a displaced
    // unit no calculated bid would get a price.
    const auto heatOnly = [](const TTradeRow& r) {
        return !r.Traded && !r.U->Elproduction() && !r.U->ElConsumption() && r.U->Heatproduction();
    };
    const bool anyMarked = std::any_of(rows.begin(), rows.end(), [&](const TTradeRow& r) {
        return r.U && heatOnly(r) && r.U->UseInBoilerSubstitutionKaloriMarkt();
    });
    for (const TTradeRow& r : rows) {
        if (!r.U) continue;
        TBoilerOrderEntry e{r.U, PrioIndependent};
        if (heatOnly(r) && (!anyMarked || r.U->UseInBoilerSubstitutionKaloriMarkt())) {
            double sum = 0;
            const int32_t n = Periods(*r.E);
            for (int32_t p = 0; p < n; ++p) sum += Prio(*r.E, p);
            e.Mean = n > 0 ? sum / n : 0;
        }
        list.push_back(e);
    }
    // Largest mean first; equal means keep the model order.
    std::stable_sort(list.begin(), list.end(),
                     [](const TBoilerOrderEntry& a, const TBoilerOrderEntry& b) { return a.Mean > b.Mean; });
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].Mean > PrioIndependent) {
            list[i].U->NPOBoilerIndex = int32_t(i);
            Ctx.fBoilerCount = int32_t(i) + 1;
        } else {
            list[i].U->NPOBoilerIndex = -1;
        }
    }
}

int32_t TeEngDataCalc::PlantIndexOfBoilerRank(int32_t Rank) const
{
    const std::vector<TEnergyPlant*> plants = ModelData().ProductionUnits();
    for (size_t i = 0; i < plants.size(); ++i)
        if (plants[i] && plants[i]->NPOBoilerIndex == Rank) return int32_t(i);
    return -1;
}

void TeEngDataCalc::UpdateDisplacementMatrix()
{
    TBridgeTradeState* T = BridgeTradeState();
    TeEngDataCalcContext& Ctx = *FContext;
    TeEngCalculation* Model = Calc();
    if (!T || !Model) return;
    const TCalcModeType mode = Ctx.fCalcModeType;
    const int32_t N = Model->NumberOfPeriods();
    const std::vector<TTradeRow> rows = TradeRows();
    if (mode == cmtSpotInit) Ctx.fDisplacementMatrix.assign(rows.size(), {});
    for (const TTradeRow& r : rows) {
        if (!r.U || !r.Traded || size_t(r.Row) >= Ctx.fDisplacementMatrix.size()) continue;
        std::vector<int32_t>& row = Ctx.fDisplacementMatrix[size_t(r.Row)];
        if (mode == cmtSpotInit) row.assign(size_t(std::max(0, N)), -1);
        for (int32_t t = 0; t < N && size_t(t) < row.size(); ++t) {
            const double f = t < Periods(*r.E) ? r.E->GetDelta(t) : 0;
            if (mode == cmtSpotBoilersOnly) {
                if (f > 0) row[size_t(t)] = -2147483647;
            } else if (mode == cmtSpotBoilerSubst) {
                const bool open = row[size_t(t)] == -1 || (T->FActualAbsStepNdx == 0 && T->FTradeCaller == tccSimulation);
                if (!open || f <= 0) continue;
                if (T->FTradeCaller == tccSimulation) {
                    row[size_t(t)] = PlantIndexOfBoilerRank(Ctx.fBoilerSubstNdx);
                } else if (size_t(t) < r.U->TradeAr().size() && r.U->TradeAr()[size_t(t)].PlannedElecProd == -1) {
                    row[size_t(t)] = PlantIndexOfBoilerRank(Ctx.fBoilerSubstNdx);
                }
            }
        }
    }
}

// ---- the spot bids ----------------------------------------------------------------------

bool TeEngDataCalc::IsBidOutOfRange(double X) { return X < -1999999000.0 || X > 997999000.0; }

void TeEngDataCalc::CalcSpotMarketBid()
{
    TBridgeTradeState* T = BridgeTradeState();
    TeEngDataCalcContext& Ctx = *FContext;
    TeEngCalculation* Model = Calc();
    if (!T || !Model) return;
    const int32_t N = Model->NumberOfPeriods();
    const int32_t stepsInDay = std::max(1, T->StepsInDay());
    const bool sim = T->FTradeCaller == tccSimulation;
    int32_t start = 1, end = T->AnaEndNdx + 1;
    if (sim) {
        start = std::max(1, T->FLastLockNdx + 1);
        if (T->FActualAbsStepNdx != 0)
            end = stepsInDay + start + 1;
        else if (T->IsSpotTradedInThisTimeStep())
            end = 2 * stepsInDay + 1;
        else
            end = stepsInDay - T->FActualStepNdxInDay + 1;
    }
    const std::vector<TTradeRow> rows = TradeRows();
    const std::vector<TEnergyPlant*> plants = ModelData().ProductionUnits();
    auto boilerRow = [&](int32_t PlantNdx) -> const TTradeRow* {
        for (const TTradeRow& r : rows)
            if (r.PlantIndex == PlantNdx) return &r;
        return nullptr;
    };
    // The displaced boiler's cost in period t: its priority, which on the mixed-integer
    // path no unit has (there its net production cost of the initialisation).
    auto boilerPrio = [&](const TTradeRow* B, int32_t t) {
        if (!B) return 0.0;
        if (!FFlags.UseMilpSolver) return Prio(*B->E, t);
        return size_t(B->Row) < Ctx.fNPOMatrix.size() && size_t(t) < Ctx.fNPOMatrix[size_t(B->Row)].size()
                   ? Ctx.fNPOMatrix[size_t(B->Row)][size_t(t)]
                   : 0.0;
    };
    auto plannedFree = [&](const TTradeRow& r, int32_t Rec) {
        if (sim) return true;
        return Rec >= 0 && size_t(Rec) < r.U->TradeAr().size() && r.U->TradeAr()[size_t(Rec)].PlannedElecProd == -1;
    };
    const TBiddingType method = T->SpotBiddingPriceMethod();
    Ctx.fSpotBidMatrix.assign(rows.size(), {});
    for (const TTradeRow& r : rows) {
        if (!r.U || !r.Traded) continue;
        std::vector<double>& bid = Ctx.fSpotBidMatrix[size_t(r.Row)];
        bid.assign(size_t(std::max(0, N + 1)), 0.0);
        // A walk's window ends two periods after its last bid: they have neither a net
        // production cost nor the shape of the boilers-only and substitution runs, so
        // nothing is offered there (a bid of 0 would sell at any price). The trading
        // program's run prices every period of its calculation period up to the last.
        const int32_t last = sim ? N - 2 : N - 1;
        for (size_t t = size_t(std::max(0, last + 1)); t < bid.size(); ++t) bid[t] = NoPrio;
        for (int32_t t = 1; t <= last; ++t) {
            const double f = t < Periods(*r.E) ? r.E->GetDelta(t) : 0;
            const double pel = PartLoad(*r.E, Elec(), r.Consumer, t, f);
            if (method == btFixed) {
                if (pel <= 0) {
                    bid[size_t(t)] = NoPrio;
                } else if (TConnectedMarket* m = r.U->ConnectedMarketByMainMarket(mmtWholesale);
                           m && Ctx.fExtCondArtExpr) {
                    bid[size_t(t)] = Ctx.fExtCondArtExpr->ComputeStrN(T->ActualDt + double(t - 1) / stepsInDay,
                                                                      m->BiddingPriceAsFormula());
                }
            } else if (method == btPriceIndependent) {
                if (pel > 0) bid[size_t(t)] = PrioIndependent;
            } else {
                if (plannedFree(r, t - 1) && !sim && !T->AnyPriceDependent() && pel > 0) {
                    bid[size_t(t)] = PrioIndependent;
                } else if (!(plannedFree(r, t - 1) && pel > 0)) {
                    bid[size_t(t)] = NoPrio;
                } else {
                    const int32_t k = size_t(r.Row) < Ctx.fDisplacementMatrix.size() &&
                                              size_t(t) < Ctx.fDisplacementMatrix[size_t(r.Row)].size()
                                          ? Ctx.fDisplacementMatrix[size_t(r.Row)][size_t(t)]
                                          : -1;
                    if (k == -1) continue;
                    if (k == -2147483647) {
                        bid[size_t(t)] = PrioIndependent;
                        continue;
                    }
                    const double bp = boilerPrio(boilerRow(k), t);
                    const double npo = size_t(r.Row) < Ctx.fNPOMatrix.size() &&
                                               size_t(t) < Ctx.fNPOMatrix[size_t(r.Row)].size()
                                           ? Ctx.fNPOMatrix[size_t(r.Row)][size_t(t)]
                                           : 0;
                    const double pheat = PartLoad(*r.E, Heat(), false, t, f);
                    const double price =
                        IsBidOutOfRange(npo) ? npo : IsBidOutOfRange(bp) ? -bp : (npo - bp) * pheat / pel;
                    bid[size_t(t)] = r.Consumer ? -price : price;
                }
            }
        }
    }
    // The bids into the trade records, and in a simulation the award.
    for (int32_t t = start; t < end && T->FActualAbsStepNdx + t <= T->AnaEndNdx; ++t) {
        const int32_t i = T->FActualAbsStepNdx + t - 1;
        for (const TTradeRow& r : rows) {
            if (!r.U || !r.Traded || i < 0 || size_t(i) >= r.U->TradeAr().size()) continue;
            const std::vector<double>& bid = Ctx.fSpotBidMatrix[size_t(r.Row)];
            if (size_t(t) >= bid.size()) continue;
            const double b = bid[size_t(t)];
            TTradeRecord& rec = r.U->TradeAr()[size_t(i)];
            const double f = t < Periods(*r.E) ? r.E->GetDelta(t) : 0;
            const double pout = PartLoad(*r.E, Elec(), false, t, f), pin = PartLoad(*r.E, Elec(), true, t, f);
            if (plannedFree(r, i)) {
                rec.SpotBidPrice = b;
                rec.SpotOffered = b != NoPrio;
            }
            if (!sim) {
                if (rec.SpotOffered) rec.SpotBoilerSubstMW = r.Producer ? pout : pin;
                continue;
            }
            if (b == PrioIndependent) {
                rec.SpotWon = swAllWon;
                rec.SpotWonMW = r.Producer ? pout : pin;
                rec.SpotDelta = f;
            } else if (rec.SpotOffered) {
                const TTimeValue* S = UnitSpotPriceSeries(*r.U);
                const double price = S ? S->Value(T->ActualDt + double(t - 1) / stepsInDay) : 0;
                const bool won = r.Producer ? price > b : price < b;
                rec.SpotWon = won ? swAllWon : swNotWon;
                rec.SpotWonMW = won ? (r.Producer ? pout : pin) : 0;
                rec.SpotDelta = won ? f : 0;
            }
        }
    }
}

// ---- spot results and the realised operation ---------------------------------------------

void TeEngDataCalc::UpdateDeltas()
{
    TeEngCalculation* Model = Calc();
    if (!Model) return;
    const int32_t N = Model->NumberOfPeriods();
    for (const TTradeRow& r : TradeRows()) {
        if (!r.U) continue;
        TTradeAr& tr = r.U->TradeAr();
        for (int32_t i = 1; i <= std::min(N - 1, int32_t(tr.size()) - 1); ++i) {
            const double v = i < Periods(*r.E) ? r.E->GetDelta(i) : 0;
            tr[size_t(i - 1)].OperationState = !r.Traded ? -2 : v < 0 ? -1 : v;
        }
    }
}

void TeEngDataCalc::UpdateSpotCompleted()
{
    TBridgeTradeState* T = BridgeTradeState();
    if (!T || !Calc()) return;
    for (const TTradeRow& r : TradeRows()) {
        if (!r.U) continue;
        const int32_t i = T->FActualAbsStepNdx;
        if (i < 0 || size_t(i) >= r.U->TradeAr().size()) continue;
        TTradeRecord& rec = r.U->TradeAr()[size_t(i)];
        const double v = Periods(*r.E) > 1 ? r.E->GetDelta(1) : 0;
        rec.OperationState = !r.Traded ? -2 : v > 0.0000001 ? v : 0;
        if (r.Traded && rec.SpotWon == swAllWon) {
            rec.SpotWonandCompleted = v > 0;
            rec.SpotWonAndDropped = !rec.SpotWonandCompleted;
        }
    }
}

void TeEngDataCalc::InsertRealizedProductions()
{
    TeEngCalculation* Model = Calc();
    if (!Model) return;
    const int32_t N = Model->NumberOfPeriods();
    const double R = PriorityAlreadyPlannedProduction();
    for (const TTradeRow& r : TradeRows()) {
        if (!r.U || !r.Traded) continue;
        const TTradeAr& tr = r.U->TradeAr();
        for (int32_t i = 1; i <= std::min(N, int32_t(tr.size())); ++i) {
            if (i >= Periods(*r.E)) break;
            const double v = tr[size_t(i - 1)].OperationState;
            if (FFlags.UseMilpSolver && v > 0) {
                // Locked at its realised operation, the unit left the mixed-integer
                // solver meeting the whole demand by the boiler beside it: the realised
                // operation caps the unit instead, and its electricity gets the planned
                // steps' cost (the engine's power unit is the program's, so the cost
                // needs no conversion), so that what was sold is produced.
                HoldAtRealised(*r.E, i, v);
                ElecCost(*r.E, i, -R);
                continue;
            }
            r.E->SetDelta(i, v);
            Lock(*r.E, i, true);
        }
    }
}

}  // namespace kx
