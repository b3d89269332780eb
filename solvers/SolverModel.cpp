// The main loop of the model and the energy balances of the nodes: storages, demands,
// supplies, dumps, transmissions, the balance row with its production and store-limit
// companions, and the rows that split self-use energy between units and the market.
#include "solvers/SolverCalc.h"
#include "solvers/SolverNames.h"

#include <algorithm>
#include <cmath>

namespace kx {

using solvernames::Make;

// Builds the linear model as text rows, one energy type, step and node at a time. The row parts of
// a node gather in one reused set of strings and flags: AddNodeBalanceParts fills it first,
// AddNodeUnits runs on it next, and CreateModel then writes the rows it calls for. Variables are
// found by a name made of type prefix, indexes and step, so a later request with the same parts
// means the same variable. Step 0 is the starting state: it fixes storage contents and gets no
// balance row. Self-use names are gathered over all nodes of a step and tied to the market after
// the last node.
void TKxSolverCalc::TNodeRows::Reset()
{
    Balance.clear();
    Production.clear();
    StoreLimit.clear();
    Kept.clear();
    Rhs = 0.0;
    HasStorage = HasActiveTransmission = NotTransmitted = NotStored = false;
    HeldAtNode = SendsOut = false;
    Dump.clear();
    Dumpable.clear();
    DumpableConst = 0.0;
}

// The name is built in FNameBuf, which the next Make overwrites; callers therefore keep the
// returned variable's FName and not the buffer.
TKxSolverVariable& TKxSolverCalc::GetStorageVariable(const TeEngEnergyType* et, int32_t k, int32_t m, int32_t t,
                                                     double hi)
{
    Make(FNameBuf, "St", TypePrefix(et), k, "_", m, "_", t);
    bool isNew;
    return GetOrAdd(false, hi, isNew);
}

TKxSolverVariable& TKxSolverCalc::GetStorageCapVariable(const TeEngEnergyType* et, int32_t k, int32_t m,
                                                        const TeEngStorage* st)
{
    Make(FNameBuf, "StCap", TypePrefix(et), k, "_", m);
    bool isNew;
    return GetOrAdd(false, st->MaxCapacity(), isNew);
}

TKxSolverVariable& TKxSolverCalc::GetSupplyVariable(const TeEngEnergyType* et, int32_t k, int32_t t,
                                                    const TeEngSupply* su)
{
    Make(FNameBuf, "Su", TypePrefix(et), k, "_", t);
    bool isNew;
    TKxSolverVariable& v = GetOrAdd(false, su->Value(t), isNew);
    // The cost is added only when the variable is new, because the same getter is called again
    // when the solution is read back. Step 0 costs nothing.
    if (isNew && t > 0) {
        const double c = su->GetCost(t);
        if (c != 0.0) AddObjective(v.FName, c * FCalcEngine->PeriodLength());
    }
    return v;
}

// The name has no step: one variable stands for the whole horizon. The rows "peak - supply >= 0"
// of the steps push it up to the highest supply, so supplies of 3, 7 and 5 need a peak of at least
// 7, and the cost is charged once.
TKxSolverVariable& TKxSolverCalc::GetSupplyPeakVariable(const TeEngEnergyType* et, int32_t k, const TeEngSupply* su)
{
    Make(FNameBuf, "SuPeak", TypePrefix(et), k);
    bool isNew;
    TKxSolverVariable& v = GetOrAdd(false, KxSolverInfinite, isNew);
    if (isNew) AddObjective(v.FName, su->PeakCost());
    return v;
}

TKxSolverVariable& TKxSolverCalc::GetDumpVariable(const TeEngEnergyType* et, int32_t k, int32_t t,
                                                  const TeEngDump* du)
{
    Make(FNameBuf, "Du", TypePrefix(et), k, "_", t);
    bool isNew;
    TKxSolverVariable& v = GetOrAdd(false, du->Value(t), isNew);
    if (isNew && t > 0) {
        const double c = du->GetCost(t);
        if (c != 0.0) AddObjective(v.FName, c * FCalcEngine->PeriodLength());
    }
    return v;
}

// Both end nodes ask for the same variable, which enters the sender's balance with minus and the
// receiver's with plus.
TKxSolverVariable& TKxSolverCalc::GetTransmissionVariable(const TeEngEnergyType* et, const TeEngTransmission* tr,
                                                          int32_t t)
{
    Make(FNameBuf, "Tr", TypePrefix(et), tr->NodeFrom()->NodeIndex(), "_", tr->NodeTo()->NodeIndex(), "_", t);
    bool isNew;
    // With a capacity cost the flow gets no bound of its own, since the row against the TransCap
    // variable limits it; TRmax then only decides whether the flow takes part in a step.
    const double hi = tr->CapacityCost() != KxSolverInfinite ? KxSolverInfinite : tr->GetTRmax(t);
    return GetOrAdd(false, hi, isNew);
}

TKxSolverVariable& TKxSolverCalc::GetTransCapVariable(const TeEngTransmission* tr)
{
    Make(FNameBuf, "TransCap", tr->TransmissionNdx());
    bool isNew;
    TKxSolverVariable& v = GetOrAdd(false, tr->MaxCapacity(), isNew);
    if (isNew) AddObjective(v.FName, tr->CapacityCost());
    return v;
}

// Tells whether the far end of a line has anything to do with the energy. The units of the node
// are counted whatever energy types they use, and a missing entry counts as unused.
bool TKxSolverCalc::IsNodeEnergyTypeUsed(const TeEngNodeEnergyTypeSpecific* b) const
{
    if (!b) return false;
    if (b->DemandDefined() || b->SupplyDefined() || b->StorageDefined() || b->DumpDefined()) return true;
    // A line's loss that arrives is a consumption of its own: a site with nothing else
    // on it still takes it, and only its units may send it heat.
    const TeEngTransmissionList& in = b->TransmissionsFromOther();
    for (int32_t i = 0; i < in.Count(); ++i)
        if (in.Items(i)->LossDefined()) return true;
    return b->Node() && b->Node()->EnergyConversionUnits().Count() > 0;
}

// Sign rule of the balance: what reaches the node is plus, what leaves it is minus, and fixed
// consumption is summed in Rhs. A demand of 5 with a supply and a dump gives "+ Su - Du = 5". The
// row texts are only extended here, so the caller must have reset them.
void TKxSolverCalc::AddNodeBalanceParts(TeEngNodeEnergyTypeSpecific* b, TeEngEnergyType* et, int32_t k, int32_t t,
                                        TNodeRows& rows)
{
    std::string row;
    if (b->StorageDefined()) {
        rows.HasStorage = true;
        TeEngStorageList& list = b->Storages();
        for (int32_t m = 0; m < list.Count(); ++m) {
            TeEngStorage* st = list.Items(m);
            const double maxContent = st->GetSTmax(t);
            const bool capCost = st->CapacityCost() != KxSolverInfinite;
            TKxSolverVariable& s = GetStorageVariable(et, k, m, t, capCost ? st->MaxCapacity() : maxContent);
            if (capCost) {
                const TKxSolverVariable& cap = GetStorageCapVariable(et, k, m, st);
                // Step 0 comes once per storage, so the capacity cost is added there and not
                // repeated; the later steps each keep their content below the capacity.
                if (t > 0)
                    AddRow(cap.FName, " - ", s.FName, " >= 0");
                else
                    AddObjective(cap.FName, st->CapacityCost());
            }
            // The desired final content is a floor, held between 0 and the room of the step: 120
            // wanted with room for 100 asks for 100, where a floor of 120 could not be met.
            if (t == FN - 1) {
                row.assign(s.FName);
                row += " >= ";
                AppendLpNumber(row, std::min(maxContent, std::max(0.0, st->UltimoMaxDesired())));
                AddRowText({}, row);
            }
            if (t > 0) {
                const double lossEmpty = st->GetLossEmptyStorage(t);
                const double lossFull = st->GetLossFullStorage(t);
                // A storage without room at this step has no content to lose from.
                const double r = st->EndContentLossRatio(t);
                // The steps run upwards, so this variable already exists from the step before.
                const TKxSolverVariable& prev = GetStorageVariable(et, k, m, t - 1, st->GetSTmax(t - 1));
                // Rising content counts as use of the node's energy and falling content as a
                // source. The loss ratio goes with this step's content only; the previous content
                // is passed 0.
                rows.Balance += " - ";
                rows.Balance += StorageRateTerm(s, r);
                rows.Balance += " + ";
                rows.Balance += StorageRateTerm(prev, 0.0);
                if (st->LossDefined()) {
                    // The loss of an empty storage does not depend on its content, so it is a
                    // constant beside the demand.
                    if (lossEmpty > 0) rows.Rhs += lossEmpty;
                    if (lossFull > 0 && maxContent > 0)
                        for (std::string* limit : {&rows.StoreLimit, &rows.Kept}) {
                            *limit += " - ";
                            AppendLpNumber(*limit, r);
                            *limit += ' ';
                            *limit += s.FName;
                        }
                }
            }
            // The starting content is an equality, held within the room like the final one, so the
            // first step can draw only on what is really there.
            if (t == 0) {
                row.assign(s.FName);
                row += " = ";
                AppendLpNumber(row, std::min(maxContent, std::max(0.0, st->GetSTu(0))));
                AddRowText({}, row);
            }
        }
    }
    // Everything below belongs to real steps; at step 0 only the storage rows are wanted.
    if (t == 0) return;
    if (b->DemandDefined()) rows.Rhs += b->Demand()->Value(t);
    if (b->SupplyDefined()) {
        TeEngSupply* su = b->Supply();
        const TKxSolverVariable& v = GetSupplyVariable(et, k, t, su);
        rows.Balance += " + ";
        rows.Balance += v.FName;
        // An infinite peak cost marks a supply without one, and a cost of 0 would make the extra
        // variable and rows pointless.
        if (su->PeakCost() != KxSolverInfinite && su->PeakCost() != 0.0) {
            const TKxSolverVariable& peak = GetSupplyPeakVariable(et, k, su);
            AddRow(peak.FName, " - ", v.FName, " >= 0");
        }
    }
    if (b->DumpDefined()) {
        const TKxSolverVariable& v = GetDumpVariable(et, k, t, b->Dump());
        rows.Balance += " - ";
        rows.Balance += v.FName;
        for (std::string* limit : {&rows.StoreLimit, &rows.Kept}) {
            *limit += " - ";
            *limit += v.FName;
        }
        if (b->Dump()->OnlyAllowedOutputs(t) && b->Dump()->GetDUmax(t) > 0) rows.Dump = v.FName;
    }
    // Copied before any flow is added, so Production holds the node's own terms without its lines.
    rows.Production = rows.Balance;
    auto transmission = [&](TeEngTransmission* tr) -> const TKxSolverVariable& {
        const TKxSolverVariable& v = GetTransmissionVariable(et, tr, t);
        if (tr->CapacityCost() != KxSolverInfinite) {
            const TKxSolverVariable& cap = GetTransCapVariable(tr);
            AddRow(cap.FName, " - ", v.FName, " >= 0");
        }
        return v;
    };
    const TeEngTransmissionList& in = b->TransmissionsFromOther();
    for (int32_t i = 0; i < in.Count(); ++i) {
        TeEngTransmission* tr = in.Items(i);
        // The receiving node carries the loss, whether anything flows or not.
        if (tr->LossDefined()) rows.Rhs += tr->GetLoss(t);
        if (tr->GetTRmax(t) > 0) {
            // A line whose far end has no use for the energy does not count as active and so does
            // not call for the Production row.
            if (IsNodeEnergyTypeUsed(tr->NodeFromSpec())) rows.HasActiveTransmission = true;
            const TKxSolverVariable& v = transmission(tr);
            rows.Balance += " + ";
            rows.Balance += v.FName;
        }
    }
    const TeEngTransmissionList& out = b->TransmissionsToOther();
    for (int32_t i = 0; i < out.Count(); ++i) {
        TeEngTransmission* tr = out.Items(i);
        if (tr->GetTRmax(t) > 0) {
            const TKxSolverVariable& v = transmission(tr);
            const double c = tr->GetCost(t);
            // Charged at the sending end only; the receiving node meets the same variable and
            // would charge it twice.
            if (c != 0.0) AddObjective(v.FName, c);
            if (IsNodeEnergyTypeUsed(tr->NodeToSpec())) rows.HasActiveTransmission = true;
            rows.Balance += " - ";
            rows.Balance += v.FName;
            // Outgoing flow is taken off StoreLimit but not off Kept. This is the one difference
            // between the two that arises here.
            rows.StoreLimit += " - ";
            rows.StoreLimit += v.FName;
            rows.SendsOut = true;
        }
    }
}

// Writes one sum per direction for the step: market term M with unit parts a and b gives "- M + a
// + b = 0". The lists hold views, so the names they point to must stay in place until this has
// run.
void TKxSolverCalc::AddSelfUseMarketRows()
{
    // A missing market term counts as 0: the row then holds the units' parts alone.
    auto marketRow = [this](const std::string& marketTerm, const std::vector<std::string_view>& a,
                            const std::vector<std::string_view>* b) {
        std::string row;
        if (!marketTerm.empty()) {
            row = "- ";
            row += marketTerm;
        }
        auto add = [&row](std::string_view name) {
            row += " + ";
            row += name;
        };
        for (std::string_view n : a) add(n);
        if (b)
            for (std::string_view n : *b) add(n);
        row += " = 0";
        AddRowText({}, row);
    };
    if (!FSelfUseExportVars.empty()) marketRow(FMarketInputTerm, FSelfUseExportVars, nullptr);
    if (!FSelfUseImportVars.empty()) marketRow(FMarketOutputTerm, FSelfUseImportVars, &FSelfUseDemandImportVars);
}

// Steps lie outside nodes because the self-use rows need the names of all nodes of a step. An
// early return leaves a partial model, and CalculateLp checks the flag before it starts a solver.
void TKxSolverCalc::CreateModel()
{
    FCalcEngine->SetupCalculation(true);
    FN = FCalcEngine->NumberOfPeriods();
    TeEngEnergyTypeList& types = FCalcEngine->EnergyTypes();
    TeEngNodeList& nodes = FCalcEngine->Nodes();
    TNodeRows rows;
    std::string row;
    for (int32_t e = 0; e < types.Count(); ++e) {
        TeEngEnergyType* et = types.Items(e);
        const bool ignored = et->IgnoreWhenDistributingEnergy();
        for (int32_t t = 0; t < FN; ++t) {
            // Cleared for each type and step, or names of an earlier step would enter this step's
            // market rows.
            FSelfUseExportVars.clear();
            FSelfUseImportVars.clear();
            FSelfUseDemandImportVars.clear();
            FMarketInputTerm.clear();
            FMarketOutputTerm.clear();
            for (int32_t k = 0; k < nodes.Count(); ++k) {
                TeEngNode* node = nodes.Items(k);
                rows.Reset();
                TeEngNodeEnergyTypeSpecific* b = node->EnergyTypes().GetItemByEnergyType(et);
                // An ignored type gets no storage, demand, supply, dump or line terms, but its
                // units are still handled below.
                if (b && !ignored) AddNodeBalanceParts(b, et, k, t, rows);
                AddNodeUnits(node, et, k, t, rows);
                if (t == 0) continue;
                // With no variable in the balance the row would read "0 = Rhs". That holds for a
                // Rhs of 0 within rounding; a demand of 5 with nothing to meet it makes the whole
                // model infeasible.
                if (rows.Balance.empty()) {
                    if (std::fabs(rows.Rhs) > 1e-12) {
                        FInfeasibleInCreateModel = true;
                        return;
                    }
                    continue;
                }
                row.assign(rows.Balance);
                row += " = ";
                AppendLpNumber(row, rows.Rhs);
                AddRowText({}, row);
                // Keeps the node's own terms within its own need, so nothing is left to send: with
                // a Rhs of 5, a production of 8 is ruled out although a line could carry the 3.
                if (rows.NotTransmitted && rows.HasActiveTransmission && !rows.Production.empty()) {
                    row.assign(rows.Production);
                    row += " <= ";
                    AppendLpNumber(row, rows.Rhs);
                    AddRowText({}, row);
                }
                if (!rows.Dump.empty()) {
                    // What is dumped comes from the outputs that may dump in the step.
                    row.assign(rows.Dump);
                    // Appended directly to the dump's name, so each Dumpable term must bring its
                    // own leading sign.
                    row += rows.Dumpable;
                    row += " <= ";
                    AppendLpNumber(row, rows.DumpableConst);
                    AddRowText({}, row);
                }
                // With a Rhs of 5, 8 of output that may not be stored needs 3 to go by line, dump
                // or storage loss.
                if (rows.NotStored && rows.HasStorage && !rows.StoreLimit.empty()) {
                    row.assign(rows.StoreLimit);
                    row += " <= ";
                    AppendLpNumber(row, rows.Rhs);
                    AddRowText({}, row);
                }
                // The store's row lets output that may not be stored leave over a line; what
                // serves the node only may not, or it came back over another (the free
                // links of a carrier there and back) into the store.
                if (rows.HeldAtNode && rows.HasStorage && rows.SendsOut) {
                    // Here the same 8 fails even when a line takes the 3, since Kept gives no
                    // credit for flow sent out.
                    row.assign(rows.Kept);
                    row += " <= ";
                    AppendLpNumber(row, rows.Rhs);
                    AddRowText({}, row);
                }
                // Splits all fixed consumption in Rhs, losses included, into a bought and a
                // self-produced part: of 10, 4 from own production leaves 6 imported. A node with
                // an empty balance never gets this far.
                if (et->IsSelfUseType() && b && b->DemandDefined()) {
                    const std::string& T = TypePrefix(et);
                    Make(FNameBuf, "DeImported", T, k, "_", t);
                    bool isNew;
                    const TKxSolverVariable& imported = GetOrAdd(false, rows.Rhs, isNew);
                    Make(FNameBuf, "DeUsedProd", T, k, "_", t);
                    const TKxSolverVariable& used = GetOrAdd(false, rows.Rhs, isNew);
                    row.assign(imported.FName);
                    row += " + ";
                    row += used.FName;
                    row += " = ";
                    AppendLpNumber(row, rows.Rhs);
                    AddRowText({}, row);
                    // The imported part joins the units' imports in the market row of this step.
                    FSelfUseDemandImportVars.push_back(imported.FName);
                }
            }
            // Must follow the node loop, when the lists and market terms of the step are complete.
            AddSelfUseMarketRows();
        }
    }
}

}  // namespace kx
