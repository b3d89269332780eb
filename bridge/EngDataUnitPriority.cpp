#include "bridge/EngDataUnitPriority.h"

#include "bridge/EngDataCommit.h"
#include "platform/rtl/RtlMath.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace kx {

double EngLoadFractionOfPower(std::span<const double> Loads, double P)
{
    const size_t n = Loads.size();
    if (n == 0) return -1;
    if (n == 1 || !(P < Loads[0] - EngCompareEpsilon)) return 1;
    const double last = Loads[n - 1];
    if (P < last - EngCompareEpsilon) return -1;
    if (std::fabs(P - last) <= EngCompareEpsilon) return 0;
    const double m = double(n - 1);
    for (size_t j = 0; j + 1 < n; ++j) {
        const double hi = Loads[j], lo = Loads[j + 1];
        if (hi > P && P >= lo) return 1 - double(j + 1) / m + (P - lo) / (m * (hi - lo));
    }
    return 0;
}

namespace {

// The step of a time in the model: Round((t - start) / step length in days + 1).
int32_t PriorityStepOfTime(const TeEngCalculation& Model, TDateTime t)
{
    return int32_t(Round((t - Model.CalcStartTime()) / (Model.PeriodLength() / 24.0) + 1));
}

void PrioritySetBoth(TeEngEnergyConversionUnit* U, int32_t i, double v)
{
    U->SetPriority(0, i, v);
    if (U->GetNumberOfPriorityStates() > 1) U->SetPriority(1, i, v);
}

double PriorityLineLoad(TeEngBaseDataLoads* line, int32_t i, double f) { return line ? line->GetLoad(i, f) : 0.0; }

// Blow-off of heat, process heat and cooling in step i for outputs whose strategy
// allows it only at a negative priority.
void PrioritySetBlowOff(const TEngUnitPrioritySources& S, TeEngEnergyConversionUnit* U, const TEngPriorityUnit& P,
                        int32_t i)
{
    struct TBlowOffCase {
        bool Produces;
        uint32_t Carrier;
        const QString& Name;
        TBlowOffStrategy Strategy;
    };
    const TBlowOffCase cases[] = {
        {P.HeatProduction, S.HeatId, S.HeatName, P.HeatBlowOff},
        {P.ProcHeatProduction, S.ProcHeatId, S.ProcHeatName, P.ProcHeatBlowOff},
        {P.CoolProduction, S.CoolId, S.CoolName, P.CoolBlowOff},
    };
    for (const TBlowOffCase& c : cases) {
        if (!c.Produces || c.Strategy != bosOnlyNegative) continue;
        if (!S.BlowOffCount || S.BlowOffCount(c.Carrier) <= 0) continue;
        TeEngECUEnergyTypeSpecific* part = EngPartNamed(*U, c.Name);
        if (!part || !part->Output()) continue;
        const double m = std::min(U->GetPriority(1, i), U->GetPriority(0, i));
        part->Output()->SetDumpAllowed(i, m < 0);
    }
}

}  // namespace

TEngPriorityUnit EngPriorityUnitOf(TEnergyPlant& Plant)
{
    TEngPriorityUnit u;
    u.Plant = &Plant;
    u.AutoPrio = Plant.AutoPrioType();
    u.PrioBand = Plant.GetPrioBand();
    u.ElProduction = Plant.Elproduction();
    u.ElConsumption = Plant.ElConsumption();
    u.HeatProduction = Plant.Heatproduction();
    u.ProcHeatProduction = Plant.ProcHeatproduction();
    u.CoolProduction = Plant.CoolProduction();
    u.HeatBlowOff = Plant.HeatBlowOffStrategy();
    u.ProcHeatBlowOff = Plant.ProcHeatBlowOffStrategy();
    u.CoolBlowOff = Plant.CoolingBlowOffStrategy();
    return u;
}

void EngUpdatePriorityInPeriod(TeEngCalculation& Model, const TEngUnitPrioritySources& S, TDateTime ATime,
                               TeEngEnergyConversionUnit* AUnit, double ALoad, bool ACoverOwnDemand)
{
    TEngPriorityUnit pu;
    if (!AUnit || !S.UnitOf || !S.UnitOf(AUnit, pu)) return;
    const TEngPriorityUnit* plant = &pu;
    const int32_t i = PriorityStepOfTime(Model, ATime);
    const bool several = AUnit->GetNumberOfPriorityStates() > 1;

    if (plant->AutoPrio == aptCalc && !S.AnyPaymentFormula) {
        PrioritySetBoth(AUnit, i, double(plant->PrioBand));
        return;
    }
    if (plant->AutoPrio == aptHigh || plant->AutoPrio == aptLow) {
        PrioritySetBoth(AUnit, i, S.HighLowPrio ? double(S.HighLowPrio(*plant)) : 0.0);
        return;
    }

    const bool noLoad = ALoad == EngNoLoad;
    const bool producer = plant->ElProduction;
    const bool elec = producer || plant->ElConsumption;
    TeEngECUEnergyTypeSpecific* el = elec ? EngPartNameContains(*AUnit, S.ElecName) : nullptr;
    if (elec) {
        const double f = AUnit->GetMaxDelta(0, i);
        const double e = (el ? PriorityLineLoad(el->Output(), i, f) + PriorityLineLoad(el->Input(), i, f) : 0.0);
        if (std::fabs(e) <= 1e-6) {
            PrioritySetBoth(AUnit, i, EngPriorityBlocked);
            return;
        }
    }
    const double L = ALoad;
    TEngNPCRequest req;
    req.ECU = AUnit;
    req.Plant = plant->Plant;
    req.Time = ATime;
    req.Step = i;
    req.ResDemand = L;
    req.CoverOwnDemand = ACoverOwnDemand;
    if (!noLoad) {
        if (S.CalcPowerCurve) S.CalcPowerCurve(AUnit, L, i, true);
        req.WorkingCurve = true;
    }
    AUnit->SetPriority(0, i, S.NPCPriority ? S.NPCPriority(req) : 0.0);
    AUnit->MaxDeltaMatrix().Set(0, i, 1.0);
    if (!several) return;

    if (AUnit->GetPriority(0, i) == EngPriorityBlocked) {
        AUnit->SetPriority(1, i, EngPriorityBlocked);
        return;
    }
    // The second state is priced even when the evaluation fails, and the blow-off
    // permissions follow the rows as they stand then.
    struct TBlowOffGuard {
        const TEngUnitPrioritySources& S;
        TeEngEnergyConversionUnit* U;
        const TEngPriorityUnit& P;
        int32_t i;
        ~TBlowOffGuard() { PrioritySetBlowOff(S, U, P, i); }
    } guard{S, AUnit, pu, i};
    if (!elec || !el) return;
    TeEngBaseDataLoads* line = producer ? static_cast<TeEngBaseDataLoads*>(el->Output())
                                        : static_cast<TeEngBaseDataLoads*>(el->Input());
    if (!line) return;
    const double minDelta = AUnit->GetMinDelta(i);
    const double pMax = line->GetLoad(i, 1.0);
    const double pMin = line->GetLoad(i, minDelta);
    if (L == 0 || (producer && L >= pMax)) {
        AUnit->SetPriority(1, i, AUnit->GetPriority(0, i));
        AUnit->MaxDeltaMatrix().Set(1, i, 1.0);
        return;
    }
    const double load = L > pMin ? L : pMin;
    if (S.CalcPowerCurve) S.CalcPowerCurve(AUnit, load, i, false);
    if (L > pMin) {
        const std::span<const double> row = line->GetValue(i);
        AUnit->MaxDeltaMatrix().Set(1, i, std::max(0.0, EngLoadFractionOfPower(row, L)));
    } else {
        AUnit->MaxDeltaMatrix().Set(1, i, minDelta);
    }
    TEngNPCRequest req1 = req;
    req1.WorkingCurve = true;
    req1.ResDemand = L;
    req1.CoverOwnDemand = true;
    AUnit->SetPriority(1, i, S.NPCPriority ? S.NPCPriority(req1) : 0.0);
}

namespace {

// The state-0 (single state) or state-1 priority of an electrical chiller in step k.
double ChillerReferencePrio(TeEngEnergyConversionUnit* U, int32_t k)
{
    return U->GetNumberOfPriorityStates() < 2 ? U->GetPriority(0, k) : U->GetPriority(1, k);
}

bool ChillerIsCalcElectrical(const TEngChillerUnit& u)
{
    return u.ECU && u.Type == puElectricalCool && u.AutoPrio == aptCalc;
}

}  // namespace

void EngModifyAbsorpCoolerPriorities(TeEngCalculation& Model, const TEngChillerSources& S,
                                     std::vector<TeEngEnergyConversionUnit*>& BestChillers)
{
    const int32_t N = Model.NumberOfPeriods();
    const bool npc = S.Mode == smMinimizeNPC;
    if (npc) BestChillers.resize(size_t(std::max(N, 0)), nullptr);
    for (const TEngChillerUnit& A : S.Units) {
        if (!A.ECU || A.Type != puAbsorpCool) continue;
        for (int32_t k = npc ? 1 : 0; k < N; ++k) {
            if (!S.ElectricalChillerFound || A.AutoPrio != aptCalc) {
                A.ECU->SetPriority(0, k, EngChillerNoReferencePrio);
                continue;
            }
            if (npc) {
                if (A.ECU->GetPriority(0, k) == EngPriorityBlocked) continue;
                // The highest priority wins; among equal ones the first in walk order.
                TeEngEnergyConversionUnit*& best = BestChillers[size_t(k)];
                best = nullptr;
                double h = EngUnsetPrio, top = EngUnsetPrio;
                for (const TEngChillerUnit& u : S.Units) {
                    if (!ChillerIsCalcElectrical(u)) continue;
                    h = std::max(h, ChillerReferencePrio(u.ECU, k));
                    if (h > top) {
                        best = u.ECU;
                        top = h;
                    }
                }
                const double e = S.CoolingRatio ? S.CoolingRatio(A, k) : 0.0;
                if (!best) {
                    A.ECU->SetPriority(0, k, EngChillerNoReferencePrio);
                    continue;
                }
                const double I =
                    best->GetPriority(best->GetNumberOfPriorityStates() - 1, k) - 1000000000.0 - 1000000.0;
                const double d = A.ECU->GetPriority(0, k) - 1000000000.0;
                A.ECU->SetPriority(0, k, 1000000000.0 + (d - I) * e);
            } else {
                const TEngChillerUnit* B = nullptr;
                double h = 0, top = -1;
                for (const TEngChillerUnit& u : S.Units) {
                    if (!ChillerIsCalcElectrical(u)) continue;
                    h = std::max(h, u.ECU->GetPriority(0, k));
                    if (h > top) B = &u;
                    top = h;
                }
                // Electrical chillers without a calculated priority give no reference:
                // the chiller is treated like one without electrical chillers.
                if (!B) {
                    A.ECU->SetPriority(0, k, EngChillerNoReferencePrio);
                    continue;
                }
                const double d = S.UserMaxAllowed ? S.UserMaxAllowed(A, *B, EngModelStepStart(Model, k)) : 0.0;
                A.ECU->SetPriority(0, k, 1000000000.0 - d);
            }
        }
    }
}

std::vector<const TeEngEnergyConversionUnit*> EngChainInputPriorities(TeEngCalculation& Model,
                                                                      const TEngChainSources& S)
{
    std::vector<const TeEngEnergyConversionUnit*> chained;
    const int32_t last = Model.NumberOfPeriods();
    auto isIn = [](const std::vector<const TeEngEnergyType*>& List, const TeEngEnergyType* T) {
        return std::find(List.begin(), List.end(), T) != List.end();
    };
    // The steps in which a unit making heat and cooling is ranked per unit of its cooling.
    std::map<const TeEngEnergyConversionUnit*, std::vector<char>> rankedPerCooling;
    // The unit's full-load product in step i (what its priority is per unit of), 1 for
    // a unit that makes none of the products.
    auto perUnit = [&](TeEngEnergyConversionUnit& U, int32_t i) {
        bool cooling = S.Cooling && S.PerCooling && S.PerCooling(U);
        if (const auto it = rankedPerCooling.find(&U); !cooling && it != rankedPerCooling.end())
            cooling = i >= 0 && size_t(i) < it->second.size() && it->second[size_t(i)];
        double product = 0;
        for (int32_t p = 0; p < U.EnergyTypes().Count(); ++p) {
            TeEngECUEnergyTypeSpecific* part = U.EnergyTypes().Items(p);
            if (!part->Output()) continue;
            if (cooling ? part->EnergyType() == S.Cooling : isIn(S.Products, part->EnergyType()))
                product += part->Output()->GetLoad(i, 1.0);
        }
        return product > 1e-12 ? product : 1.0;
    };
    for (int32_t n = 0; n < Model.Nodes().Count(); ++n) {
        const TeEngNode& node = *Model.Nodes().Items(n);
        TeEngEnergyConversionUnitList& units = Model.Nodes().Items(n)->EnergyConversionUnits();
        const int32_t count = std::min(n < int32_t(S.ProductionUnits.size()) ? S.ProductionUnits[size_t(n)] : 0,
                                       units.Count());
        // The consumers, each input with its suppliers, and their priorities as the
        // payments gave them.
        struct TChainInput {
            TeEngECUEnergyTypeSpecific* In;
            std::vector<TeEngEnergyConversionUnit*> Suppliers;
        };
        struct TConsumer {
            TeEngEnergyConversionUnit* U;
            std::vector<TChainInput> Inputs;
            std::vector<double> Own;
            bool FromAny = false;
        };
        std::vector<TConsumer> consumers;
        for (int32_t k = 0; k < count; ++k) {
            TeEngEnergyConversionUnit& U = *units.Items(k);
            if (!S.Chained || !S.Chained(U)) continue;
            TConsumer c{&U, {}, {}, S.TakesFromAny && S.TakesFromAny(U)};
            for (int32_t p = 0; p < U.EnergyTypes().Count(); ++p) {
                TeEngECUEnergyTypeSpecific* in = U.EnergyTypes().Items(p);
                const TeEngEnergyType* carrier = in->EnergyType();
                if (!in->Input() || isIn(S.Priced, carrier)) continue;
                TChainInput input{in, {}};
                for (int32_t j = 0; j < count; ++j) {
                    TeEngEnergyConversionUnit& C = *units.Items(j);
                    TeEngECUEnergyTypeSpecific* out = C.EnergyTypes().GetItemByEnergyTypeNoAdd(carrier);
                    // Not a unit that takes the consumer's own output back.
                    if (&C == &U || !out || !out->Output() || (S.Supplier && !S.Supplier(C)) ||
                        U.AnyOfMyOutputsInputsOnOther(C.EnergyTypes()))
                        continue;
                    input.Suppliers.push_back(&C);
                }
                if (!input.Suppliers.empty()) c.Inputs.push_back(std::move(input));
            }
            if (c.Inputs.empty()) continue;
            c.Own.resize(size_t(std::max(last + 1, 0)));
            for (int32_t i = 0; i <= last; ++i) c.Own[size_t(i)] = U.GetPriority(0, i);
            chained.push_back(&U);
            consumers.push_back(std::move(c));
        }
        // A supplier may itself be a consumer: each pass prices the chains by the
        // suppliers' priorities of the pass before, until they stay (a chain of n links
        // takes n passes).
        for (size_t pass = 0; pass <= consumers.size(); ++pass) {
            bool changed = false;
            std::vector<std::vector<double>> rows;
            for (const TConsumer& c : consumers) {
                std::vector<double> row = c.Own;
                for (int32_t i = 0; i <= last; ++i) {
                    if (c.Own[size_t(i)] == EngPriorityBlocked) continue;
                    for (const TChainInput& input : c.Inputs) {
                        const double taken = input.In->Input()->GetLoad(i, 1.0);
                        if (taken <= 1e-12) continue;
                        double cheapest = 0, at = 0;
                        bool found = false;
                        // (price per unit of the carrier, full-load output) of the suppliers.
                        std::vector<std::pair<double, double>> offers;
                        for (TeEngEnergyConversionUnit* C : input.Suppliers) {
                            const double given =
                                C->EnergyTypes().GetItemByEnergyTypeNoAdd(input.In->EnergyType())->Output()->GetLoad(i, 1.0);
                            const double prio = C->GetPriority(0, i);
                            if (given <= 1e-12 || prio == EngPriorityBlocked) continue;
                            double perCarrier = prio * perUnit(*C, i) / given;
                            if (c.FromAny) offers.emplace_back(perCarrier, given);
                            // Where the supplier runs for its power anyway and rejects what
                            // no one takes, what the consumer takes costs nothing more: at
                            // the supplier's price below 0 it came before the units whose
                            // own output of its product earns.
                            else if (perCarrier < 0 && S.RejectsBelowZero &&
                                     S.RejectsBelowZero(*C, input.In->EnergyType()))
                                perCarrier = 0;
                            if (!found || perCarrier < cheapest) {
                                cheapest = perCarrier;
                                at = prio;
                                found = true;
                            }
                        }
                        if (!found) continue;
                        if (c.FromAny) {
                            // Its heat is what the suppliers give beyond the node's demand of
                            // the carrier, met cheapest first: priced at the first supplier
                            // with room left (the dearest where none has).
                            std::stable_sort(offers.begin(), offers.end(),
                                             [](const auto& a, const auto& b) { return a.first < b.first; });
                            const TeEngNodeEnergyTypeSpecific* balance =
                                node.EnergyTypes().GetItemByEnergyType(input.In->EnergyType());
                            double rest = balance ? balance->GetDE(i) : 0.0;
                            for (const auto& [price, given] : offers) {
                                cheapest = price;
                                if (given > rest + 1e-9) break;
                                rest -= given;
                            }
                        }
                        row[size_t(i)] += taken / perUnit(*c.U, i) * cheapest;
                        if (!c.FromAny) row[size_t(i)] = std::max(row[size_t(i)], at);
                    }
                    changed = changed || row[size_t(i)] != c.U->GetPriority(0, i);
                }
                rows.push_back(std::move(row));
            }
            if (!changed) break;
            for (size_t k = 0; k < consumers.size(); ++k)
                for (int32_t i = 0; i <= last; ++i) consumers[k].U->SetPriorityOfAllStates(i, rows[k][size_t(i)]);
        }
        // A unit making cooling beside heat or process heat is ranked by its cost of
        // cooling: its priority at full load less each such output at the price the site's
        // carrier has in the step (the first other supplier, cheapest first, with room left
        // beside the node's demand of it, as an absorption chiller's heat is priced), per
        // unit of its cooling. In a step where no other unit makes that carrier, its heat
        // can come from it alone: its cooling then costs nothing beside that heat (less,
        // where the unit earns), so it comes before the other units making cooling, which
        // left that heat not met.
        std::vector<std::pair<TeEngEnergyConversionUnit*, std::vector<double>>> joints;
        auto joint = [&](const TeEngEnergyConversionUnit& U) {
            return S.Cooling && S.HeatAndCooling && S.HeatAndCooling(U) &&
                   U.EnergyTypes().GetItemByEnergyTypeNoAdd(S.Cooling) &&
                   U.EnergyTypes().GetItemByEnergyTypeNoAdd(S.Cooling)->Output();
        };
        for (int32_t k = 0; k < count; ++k) {
            TeEngEnergyConversionUnit& U = *units.Items(k);
            if (!joint(U)) continue;
            std::vector<double> row(size_t(std::max(last + 1, 0)));
            std::vector<char> perCooling(row.size(), 0);
            for (int32_t i = 0; i <= last; ++i) {
                const double prio = row[size_t(i)] = U.GetPriority(0, i);
                const double cooling = U.EnergyTypes().GetItemByEnergyTypeNoAdd(S.Cooling)->Output()->GetLoad(i, 1.0);
                if (prio == EngPriorityBlocked || cooling <= 1e-12) continue;
                double cost = prio * perUnit(U, i);
                bool priced = true;
                for (int32_t p = 0; p < U.EnergyTypes().Count() && priced; ++p) {
                    TeEngECUEnergyTypeSpecific* part = U.EnergyTypes().Items(p);
                    if (!part->Output() || !isIn(S.Products, part->EnergyType())) continue;
                    const double made = part->Output()->GetLoad(i, 1.0);
                    if (made <= 1e-12) continue;
                    std::vector<std::pair<double, double>> offers;
                    for (int32_t j = 0; j < count; ++j) {
                        TeEngEnergyConversionUnit& C = *units.Items(j);
                        TeEngECUEnergyTypeSpecific* out = C.EnergyTypes().GetItemByEnergyTypeNoAdd(part->EnergyType());
                        if (&C == &U || !out || !out->Output() || joint(C) || (S.Supplier && !S.Supplier(C))) continue;
                        const double given = out->Output()->GetLoad(i, 1.0), at = C.GetPriority(0, i);
                        if (given <= 1e-12 || at == EngPriorityBlocked) continue;
                        offers.emplace_back(at * perUnit(C, i) / given, given);
                    }
                    if (offers.empty()) {
                        priced = false;
                        break;
                    }
                    std::stable_sort(offers.begin(), offers.end(),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
                    const TeEngNodeEnergyTypeSpecific* balance = node.EnergyTypes().GetItemByEnergyType(part->EnergyType());
                    double rest = balance ? balance->GetDE(i) : 0.0, price = 0;
                    for (const auto& [offer, given] : offers) {
                        price = offer;
                        if (given > rest + 1e-9) break;
                        rest -= given;
                    }
                    cost -= made * price;
                }
                row[size_t(i)] = priced ? cost / cooling : std::min(0.0, prio * perUnit(U, i) / cooling);
                perCooling[size_t(i)] = 1;
            }
            rankedPerCooling[&U] = std::move(perCooling);
            joints.emplace_back(&U, std::move(row));
        }
        for (const auto& [U, row] : joints)
            for (int32_t i = 0; i <= last; ++i) U->SetPriorityOfAllStates(i, row[size_t(i)]);
        // How dear a supplier a consumer taking from any may take from in each step: up to
        // the price at which its product costs what the other units making it ask at the
        // margin of the node's demand (it neither takes a dearer supplier's input nor a
        // supplier's surplus where they make it cheaper); where they cannot meet the
        // demand, up to the chiller band.
        for (const TConsumer& c : consumers) {
            if (!c.FromAny) continue;
            const TeEngEnergyType* product = S.Cooling && S.PerCooling && S.PerCooling(*c.U) ? S.Cooling : nullptr;
            auto limits = std::make_shared<std::vector<double>>(size_t(std::max(last + 1, 0)), EngChainMaxAllowedPrio);
            const TeEngNodeEnergyTypeSpecific* balance =
                product ? node.EnergyTypes().GetItemByEnergyType(product) : nullptr;
            for (int32_t i = 0; product && i <= last; ++i) {
                double perProduct = 0;
                for (const TChainInput& input : c.Inputs) perProduct += input.In->Input()->GetLoad(i, 1.0);
                perProduct /= perUnit(*c.U, i);
                if (perProduct <= 1e-12) continue;
                std::vector<std::pair<double, double>> others;
                for (int32_t j = 0; j < count; ++j) {
                    TeEngEnergyConversionUnit& C = *units.Items(j);
                    TeEngECUEnergyTypeSpecific* out = C.EnergyTypes().GetItemByEnergyTypeNoAdd(product);
                    if (&C == c.U || !out || !out->Output()) continue;
                    const double given = out->Output()->GetLoad(i, 1.0), prio = C.GetPriority(0, i);
                    if (given <= 1e-12 || prio == EngPriorityBlocked) continue;
                    others.emplace_back(prio * perUnit(C, i) / given, given);
                }
                std::stable_sort(others.begin(), others.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                double rest = balance ? balance->GetDE(i) : 0.0;
                for (const auto& [price, given] : others) {
                    if (given + 1e-9 >= rest) {
                        (*limits)[size_t(i)] =
                            std::min(EngChainMaxAllowedPrio, (price - c.Own[size_t(i)]) / perProduct);
                        break;
                    }
                    rest -= given;
                }
            }
            c.U->SetEngMaxAllowedPriorityProvider(
                [limits](TeEngEnergyConversionUnit*, TeEngEnergyConversionUnit*, TPriorityType, int32_t ReqStep,
                         int32_t) { return (*limits)[size_t(std::clamp(ReqStep, 0, int32_t(limits->size()) - 1))]; });
        }
        // Any other consumer ranked by its chain takes a supplier's output (drawn, or a
        // surplus offered at the supplier's turn) only as dear as keeps its product no
        // dearer than each other unit of the node making that product that still has room
        // in the step: a process-heat unit that came first for its own demand offered its
        // surplus to the heat exchanger, whose heat then pushed a cheaper heat unit, not
        // tried yet, off the demand. At the consumer's own turn those units have had
        // theirs, and what room is left to them the demand did not want.
        for (const TConsumer& c : consumers) {
            if (c.FromAny) continue;
            // What the provider reads in a step: per unit of the carrier, each price is a
            // unit's priority times its scale (its full-load product over its output of
            // the carrier), 0 where it gives none.
            struct TOffer {
                TeEngEnergyConversionUnit* U;
                std::vector<double> Scale;
                // For a unit of another node: the balance of its product here and its node.
                const TeEngNodeEnergyTypeSpecific* Here = nullptr;
                const TeEngNode* Far = nullptr;
            };
            struct TInput {
                std::vector<double> Taken;  // per unit of the consumer's product
                std::vector<TOffer> Suppliers;
            };
            struct TLimit {
                std::vector<double> Own;
                std::vector<TInput> Inputs;
                std::vector<TOffer> Makers;  // the node's other units making its product
            };
            auto at = std::make_shared<TLimit>();
            at->Own = c.Own;
            const auto offer = [&](TeEngEnergyConversionUnit& U, const TeEngEnergyType* T) {
                TOffer o{&U, std::vector<double>(size_t(std::max(last + 1, 0)), 0.0)};
                const TeEngECUEnergyTypeSpecific* out = U.EnergyTypes().GetItemByEnergyTypeNoAdd(T);
                for (int32_t i = 0; out && out->Output() && i <= last; ++i)
                    if (const double given = out->Output()->GetLoad(i, 1.0); given > 1e-12)
                        o.Scale[size_t(i)] = perUnit(U, i) / given;
                return o;
            };
            for (const TChainInput& input : c.Inputs) {
                TInput x;
                for (int32_t i = 0; i <= last; ++i)
                    x.Taken.push_back(input.In->Input()->GetLoad(i, 1.0) / perUnit(*c.U, i));
                for (TeEngEnergyConversionUnit* C : input.Suppliers)
                    x.Suppliers.push_back(offer(*C, input.In->EnergyType()));
                at->Inputs.push_back(std::move(x));
            }
            for (int32_t p = 0; p < c.U->EnergyTypes().Count(); ++p) {
                const TeEngECUEnergyTypeSpecific* part = c.U->EnergyTypes().Items(p);
                if (!part->Output() || !isIn(S.Products, part->EnergyType())) continue;
                for (int32_t j = 0; j < count; ++j) {
                    TeEngEnergyConversionUnit& M = *units.Items(j);
                    const TeEngECUEnergyTypeSpecific* out =
                        M.EnergyTypes().GetItemByEnergyTypeNoAdd(part->EnergyType());
                    if (&M != c.U && out && out->Output() && (!S.Supplier || S.Supplier(M)))
                        at->Makers.push_back(offer(M, part->EnergyType()));
                }
                // And the units of the other nodes whose output may leave their site, as
                // far as a line of the product brings it here (the lines join the nodes
                // after the priorities, so the provider finds them): a cheaper heat unit
                // behind the heat line was pushed off the demand by the exchanger's heat
                // as one of the node's own would have been.
                const TeEngNodeEnergyTypeSpecific* here = node.EnergyTypes().GetItemByEnergyType(part->EnergyType());
                for (int32_t m = 0; here && m < Model.Nodes().Count(); ++m) {
                    const TeEngNode* far = Model.Nodes().Items(m);
                    if (far == &node) continue;
                    TeEngEnergyConversionUnitList& farUnits = Model.Nodes().Items(m)->EnergyConversionUnits();
                    const int32_t farCount = std::min(
                        m < int32_t(S.ProductionUnits.size()) ? S.ProductionUnits[size_t(m)] : 0, farUnits.Count());
                    for (int32_t j = 0; j < farCount; ++j) {
                        TeEngEnergyConversionUnit& M = *farUnits.Items(j);
                        const TeEngECUEnergyTypeSpecific* out =
                            M.EnergyTypes().GetItemByEnergyTypeNoAdd(part->EnergyType());
                        if (!out || !out->Output() || !out->Output()->TransmitToOthersAllowed() ||
                            (S.Supplier && !S.Supplier(M)))
                            continue;
                        TOffer o = offer(M, part->EnergyType());
                        o.Here = here;
                        o.Far = far;
                        at->Makers.push_back(std::move(o));
                    }
                }
            }
            if (at->Makers.empty()) continue;
            c.U->SetEngMaxAllowedPriorityProvider([at, last](TeEngEnergyConversionUnit*,
                                                             TeEngEnergyConversionUnit* Delivering,
                                                             TPriorityType ReqPriority, int32_t ReqStep, int32_t) {
                const size_t i = size_t(std::clamp(ReqStep, 0, std::max(last, 0)));
                const auto price = [i](const TOffer& O) {
                    const double prio = O.U->GetPriority(0, int32_t(i));
                    return O.Scale[i] <= 0 || prio == EngPriorityBlocked ? std::optional<double>()
                                                                         : std::optional<double>(prio * O.Scale[i]);
                };
                // The consumer's chain in the step with the delivering unit's carrier at a
                // price p: Base + Weight x p.
                double base = at->Own[i], weight = 0;
                TPriorityType limit = ReqPriority;
                const auto roomAt = [i](const TeEngEnergyConversionUnit& U) {
                    const int32_t k = int32_t(i);
                    if (U.GetUserLocked(k) || U.GetILocked(0, k)) return false;
                    const double now = U.GetDelta(k);
                    return !IsStartupOrShutdownDelta(now) && U.GetMaxDelta(0, k) - std::max(now, 0.0) > 1e-9;
                };
                for (const TInput& input : at->Inputs) {
                    if (input.Taken[i] <= 1e-12) continue;
                    const auto delivering = std::find_if(input.Suppliers.begin(), input.Suppliers.end(),
                                                         [&](const TOffer& O) { return O.U == Delivering; });
                    if (delivering != input.Suppliers.end()) {
                        weight += input.Taken[i];
                        // Nor dearer than another supplier of the input that runs in the
                        // step with room left (the process boiler's surplus beside the
                        // CHP unit of process heat that ran for the dairy alone).
                        for (const TOffer& o : input.Suppliers)
                            if (o.U != Delivering && delivering->Scale[i] > 0 && o.U->GetDelta(int32_t(i)) > 0 &&
                                roomAt(*o.U))
                                if (const std::optional<double> v = price(o))
                                    limit = std::min(limit, *v / delivering->Scale[i]);
                        continue;
                    }
                    std::optional<double> cheapest;
                    for (const TOffer& o : input.Suppliers)
                        if (const std::optional<double> v = price(o))
                            cheapest = cheapest ? std::min(*cheapest, *v) : *v;
                    if (cheapest) base += input.Taken[i] * *cheapest;
                }
                if (weight <= 1e-12) return ReqPriority;
                // A unit of another node has room here only as far as the line from its
                // node has (net of what flows back), none without a line.
                const auto lineRoom = [i](const TOffer& O) {
                    if (!O.Far) return true;
                    const TeEngEnergyType* type = O.Here->EnergyType();
                    const TeEngTransmission* in = O.Here->TransmissionsFromOther().Get(type, O.Far, O.Here->Node());
                    if (!in) return false;
                    const TeEngTransmission* back = O.Here->TransmissionsToOther().Get(type, O.Here->Node(), O.Far);
                    const int32_t k = int32_t(i);
                    return in->GetTRmax(k) - in->GetTRap(k) + (back ? back->GetTRap(k) : 0.0) > 1e-9;
                };
                for (const TOffer& m : at->Makers)
                    if (m.U != Delivering && roomAt(*m.U) && lineRoom(m))
                        if (const std::optional<double> v = price(m)) limit = std::min(limit, (*v - base) / weight);
                return limit;
            });
        }
    }
    return chained;
}

TEngStoreTariffRows EngStoreTariffPriorities(const TEngStoreTariffSources& S)
{
    TEngStoreTariffRows r;
    const int32_t P = std::max(S.PeriodCount, 0);
    r.Inlet.assign(size_t(P), 0.0);
    r.Outlet.assign(size_t(P), 0.0);
    r.MaxAllowed.assign(size_t(P), 0.0);
    if (P == 0) return r;
    std::vector<double> C(size_t(P), 0.0);
    const double eff = S.InletEfficiency / 100 * (S.OutletEfficiency / 100);
    for (int32_t i = 0; i < P; ++i) {
        const int32_t Q = P < 2 ? 0 : i + 1;
        double spot = -S.FixedTariff(Q, false);
        if (S.SetSpotPrice) S.SetSpotPrice(spot);
        C[size_t(i)] = -S.StoreCost(i + 1, false);
        r.Inlet[size_t(i)] = C[size_t(i)] * eff;
        spot = S.FixedTariff(Q, true);
        if (S.SetSpotPrice) S.SetSpotPrice(spot);
        r.Outlet[size_t(i)] = -S.StoreCost(i + 1, true);
    }
    if (P < 2) {
        r.MaxAllowed[0] = EngUnsetPrio;
        if (C[0] <= -r.Outlet[0]) r.MaxAllowed[0] = r.Inlet[0];
        return r;
    }
    for (int32_t i = 0; i < P; ++i) {
        r.MaxAllowed[size_t(i)] = EngUnsetPrio;
        for (int32_t k = 1; k < P; ++k)
            if (C[size_t(k)] <= -r.Outlet[size_t(i)]) {
                r.MaxAllowed[size_t(i)] = r.Inlet[size_t(k)];
                break;
            }
    }
    return r;
}

}  // namespace kx
