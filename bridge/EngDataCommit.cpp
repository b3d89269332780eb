/*
 * Walks the steps of a just committed block, works out how much own electricity demand is still
 * uncovered in each, and rewrites the priorities that depend on it. ECUInserted first screens out
 * starts that cannot matter, then handles units, stores and absorption chillers in that order
 * within each step. Operating points and priorities are read from and written to the engine's
 * units directly, so each call sees what has been committed so far. The only state kept between
 * calls is the cache of electricity parts in the sources.
 */
#include "bridge/EngDataCommit.h"

#include "formula/KVCTimeValue.h"
#include "platform/rtl/RtlMath.h"

#include <algorithm>
#include <cmath>

namespace kx {

TDateTime EngModelStepStart(const TeEngCalculation& Model, int32_t k)
{
    // Step 1 falls on the start time itself. The whole offset is rounded, not each step, so
    // rounding errors do not add up: with a step length of 0.25 hours, step 5 starts 4 x 0.25 x 60
    // = 60 minutes in.
    return IncMinute(Model.CalcStartTime(), Round(double(k - 1) * Model.PeriodLength() * 60.0));
}

TeEngECUEnergyTypeSpecific* EngPartNameContains(const TeEngEnergyConversionUnit& E, const QString& Fragment)
{
    TeEngECUEnergyTypeSpecific* found = nullptr;
    // QString::contains is true for an empty fragment, so without this check every part would
    // match.
    if (Fragment.isEmpty()) return nullptr;
    const auto& parts = E.EnergyTypes();
    for (int32_t i = 0; i < parts.Count(); ++i)
        if (parts.At(size_t(i))->EnergyType()->Name().contains(Fragment)) found = parts.At(size_t(i));
    return found;
}

TeEngECUEnergyTypeSpecific* TEngCommitSources::ElecPartOf(const TeEngEnergyConversionUnit& E) const
{
    const int32_t parts = E.EnergyTypes().Count();
    // An entry counts only while the unit still has as many parts as when it was looked up;
    // otherwise the search runs again and replaces it. A nullptr result is cached too. ElecName is
    // not part of the key, so it must be set before the first call.
    for (const TElecPart& p : FElecParts)
        if (p.Unit == &E && p.Parts == parts) return p.Part;
    TeEngECUEnergyTypeSpecific* part = EngPartNameContains(E, ElecName);
    std::erase_if(FElecParts, [&E](const TElecPart& p) { return p.Unit == &E; });
    FElecParts.push_back(TElecPart{&E, parts, part});
    return part;
}

TeEngECUEnergyTypeSpecific* EngPartNamed(const TeEngEnergyConversionUnit& E, const QString& Name)
{
    TeEngECUEnergyTypeSpecific* found = nullptr;
    const auto& parts = E.EnergyTypes();
    for (int32_t i = 0; i < parts.Count(); ++i)
        if (parts.At(size_t(i))->EnergyType()->Name() == Name) found = parts.At(size_t(i));
    return found;
}

const TTransformerPriorities* EngTransformerPair(const TTransformerPriorityTable& Table, int32_t Row, int32_t k)
{
    if (Row < 0 || size_t(Row) >= Table.size()) return nullptr;
    const auto& row = Table[size_t(Row)];
    if (k < 0 || size_t(k) >= row.size()) return nullptr;
    // Points into the table, so it is valid only until the table is changed. The step number is
    // used as the index without a shift.
    return &row[size_t(k)];
}

void EngRepriceInletOutletPair(TeEngEnergyConversionUnit* Inlet, TeEngEnergyConversionUnit* Outlet, int32_t k,
                               const TTransformerPriorities* Pair, double U, double OutletCapacity,
                               bool IslandOperation)
{
    if (IslandOperation || !Pair) return;
    const double P1 = Pair->ImportPrio;
    const double P2 = Pair->ExportPrio;
    if (Outlet) {
        const bool several = Outlet->GetNumberOfPriorityStates() > 1;
        if (several) Outlet->SetPriority(1, k, EngInletOutletPrioOffset - P1);
        // With P1 = 50, P2 = 30, U = 2 and a capacity of 8, c is 0.25. State 0 then gets -12.5 +
        // 22.5 = 10 plus the offset, state 1 the offset less 50, and 0.25 goes into the delta
        // matrix for state 1.
        const double c = OutletCapacity > 0 ? std::min(U / OutletCapacity, 1.0) : (U > 0 ? 1.0 : 0.0);
        Outlet->SetPriority(0, k, -P1 * c + P2 * (1 - c) + EngInletOutletPrioOffset);
        if (several) Outlet->MaxDeltaMatrix().Set(1, k, c);
    }
    if (Inlet) {
        Inlet->SetPriority(0, k, P1 + EngInletOutletPrioOffset);
        if (Inlet->GetNumberOfPriorityStates() >= 2) {
            Inlet->SetPriority(1, k, EngInletOutletPrioOffset - P2);
            Inlet->MaxDeltaMatrix().Set(1, k, 0.0);
        }
    }
}

namespace {

// The power of a unit's electricity part at its operating point in step k, output
// positive and input negative; 0 while the unit is off there.
double CommitElecBalanceAt(const TeEngEnergyConversionUnit& E, const TEngCommitSources& S, int32_t k, bool WithOutput,
                           bool WithInput)
{
    TeEngECUEnergyTypeSpecific* el = S.ElecPartOf(E);
    if (!el) return 0;
    const double f = E.GetDelta(k);
    // Written as a negation so that a NaN operating point also counts as off.
    if (!(f > 0)) return 0;
    double sum = 0;
    if (WithOutput && el->Output()) sum += el->Output()->GetLoad(k, f);
    if (WithInput && el->Input()) sum -= el->Input()->GetLoad(k, f);
    return sum;
}

// The input (or output) of a part at full load in step k; 0 without the part or line.
double CommitFullLoad(TeEngECUEnergyTypeSpecific* part, int32_t k, bool Input)
{
    if (!part) return 0;
    TeEngBaseDataLoads* line = Input ? static_cast<TeEngBaseDataLoads*>(part->Input())
                                     : static_cast<TeEngBaseDataLoads*>(part->Output());
    return line ? line->GetLoad(k, 1.0) : 0.0;
}

}  // namespace

double TEngCommitHandler::ElecDemandAtStep(int32_t k) const
{
    return FS.ElecDemand ? FS.ElecDemand->Value(EngModelStepStart(FModel, k)) : 0.0;
}

double TEngCommitHandler::UncoveredElecDemand(int32_t k) const
{
    const double D = ElecDemandAtStep(k);
    double sum = 0;
    for (const auto& u : FS.Units) {
        if (!u.ECU || (u.MarketId != FS.ElecDemandMarketId && u.MarketId != 0)) continue;
        sum += CommitElecBalanceAt(*u.ECU, FS, k, true, true);
    }
    // Discharging covers demand and charging adds to it: a demand of 10 with units giving 7 and an
    // inlet drawing 2 leaves 5 uncovered.
    for (const auto& s : FS.Stores) {
        if (s.Outlet) sum += CommitElecBalanceAt(*s.Outlet, FS, k, true, false);
        if (s.Inlet) sum += CommitElecBalanceAt(*s.Inlet, FS, k, false, true);
    }
    const double r = std::max(0.0, D - sum);
    // Rounding residue must become an exact 0, because the outlet re-pricing takes any U above 0
    // as full use when a store has no outlet capacity.
    return r <= EngCompareEpsilon ? 0.0 : r;
}

void TEngCommitHandler::RepriceChiller(const TEngCommitSources::TUnit& U, int32_t k, TDateTime t)
{
    TeEngEnergyConversionUnit* A = U.ECU;
    if (!(FS.ElectricalChillerFoundAuto && U.AutoPrio == aptCalc)) {
        A->SetPriority(0, k, EngChillerNoReferencePrio);
        return;
    }
    const double H = CommitFullLoad(EngPartNamed(*A, FS.HeatName), k, true) +
                     CommitFullLoad(EngPartNamed(*A, FS.ProcHeatName), k, true);
    TeEngECUEnergyTypeSpecific* cool = EngPartNamed(*A, FS.CoolName);
    const double cop = (H > 0 && cool) ? CommitFullLoad(cool, k, false) / H : 0.0;
    // Refreshes the chiller's own priority first, since the formula at the end reads it back and
    // would otherwise build on the result of an earlier re-pricing.
    if (FS.UpdatePriorityInPeriod) FS.UpdatePriorityInPeriod(t, A, 0, false);
    TeEngEnergyConversionUnit* B = nullptr;
    if (FS.BestChillers && k >= 0 && size_t(k) < FS.BestChillers->size()) B = (*FS.BestChillers)[size_t(k)];
    if (!B) {
        A->SetPriority(0, k, EngChillerNoReferencePrio);
        return;
    }
    const double band = double(U.PrioBand);
    const double ref = B->GetPriority(B->GetNumberOfPriorityStates() - 1, k) - 1000000000.0 - 1000000.0;
    // With a band of 100, an own priority of 140, ref = 60 and a ratio of 0.5, the result is 100 -
    // (60 - 40) x 0.5 = 90. A ratio of 0 leaves just the band.
    A->SetPriority(0, k, band - (ref - (A->GetPriority(0, k) - band)) * cop);
}

bool TEngCommitHandler::ECUInserted(const TSortInfo& Item)
{
    if (!FS.MinimizeNPC || FS.TradingModule) return false;
    if (!(FS.PrivateWireEnabled || !FS.Stores.empty() || FS.AbsorptionChillerFound)) return false;
    // Asked at every start: without a store nothing is repriced unless the unit's market
    // is a private wire, which no market is here.
    if (FS.Stores.empty() && !FS.AnyPrivateWireMarket) return false;
    TeEngEnergyConversionUnit* E = Item.SECU();
    if (!E) return false;
    TeEngECUEnergyTypeSpecific* el = FS.ElecPartOf(*E);
    // A unit without an electricity line leaves the uncovered demand as it was.
    if (!el || (!el->Output() && !el->Input())) return false;
    const uint32_t marketId = FS.UnitMarketId ? FS.UnitMarketId(*E) : FS.ElecDemandMarketId;
    const int32_t Mi = FS.MarketIndex ? FS.MarketIndex(marketId) : -1;
    const bool privateWire = Mi >= 0 && FS.IsPrivateWire && FS.IsPrivateWire(Mi);
    if (!(privateWire || !FS.Stores.empty())) return false;

    const uint32_t miUid = FS.MarketUid ? FS.MarketUid(Mi) : 0;
    // Only a priority written here asks the engine to re-sort: a re-sort wakes every
    // waiting candidate, and answered after each start of any unit beside a store
    // without transformer priorities, it had the engine re-read its whole list each time.
    bool repriced = false;
    for (int32_t j = 0; j < Item.SMinPeriods(); ++j) {
        const int32_t k = Item.SNdx() + j;
        const TDateTime t = EngModelStepStart(FModel, k);
        // Taken once per step; the re-pricing below changes priorities, not operating points, so
        // the value holds for the whole step.
        const double U = UncoveredElecDemand(k);

        // The position p is also the unit index handed to PlantOperational, so units missing from
        // the model must keep their place in the list with a null ECU.
        for (size_t p = 0; p < FS.Units.size(); ++p) {
            const auto& u = FS.Units[p];
            if (!(u.ElProduction || u.ElConsumption) || !u.ECU) continue;
            if (FS.PlantOperational && !FS.PlantOperational(int32_t(p), t)) continue;
            TeEngEnergyConversionUnit* E2 = u.ECU;
            // Skips units that are blocked, belong to another market, have no private wire or
            // already run at full load.
            if (E2->GetPriority(0, k) == EngPriorityBlocked || u.MarketId != miUid || !u.PrivateWire ||
                !(E2->GetDelta(k) < 1))
                continue;
            // Only units in the demand's own market that do not consume electricity are priced
            // against the uncovered demand; the others get a load of 0.
            const double L = (u.MarketId != FS.ElecDemandMarketId || u.ElConsumption) ? 0.0 : U;
            const bool cover = !(E2->GetNumberOfPriorityStates() >= 2 && FS.IslandOperMode == iomPure);
            if (FS.UpdatePriorityInPeriod) {
                FS.UpdatePriorityInPeriod(t, E2, L, cover);
                repriced = true;
            }
        }

        if (FS.IslandOperMode == iomNone)
            for (size_t s = 0; s < FS.Stores.size(); ++s) {
                const auto& st = FS.Stores[s];
                if (FS.StoreInOperation && !FS.StoreInOperation(int32_t(s), t)) continue;
                if (FS.StoreOutflowOn && FS.StoreOutflowOn(int32_t(s), t)) continue;
                const TTransformerPriorities* pair =
                    FS.TransformerPriorities ? EngTransformerPair(*FS.TransformerPriorities, 0, k) : nullptr;
                // Tests the same conditions as the function called next, so that a store left
                // unchanged does not trigger a re-sort.
                if (!pair || FS.IslandOperation) continue;
                EngRepriceInletOutletPair(st.Inlet, st.Outlet, k, pair, U, st.OutletCapacity, FS.IslandOperation);
                repriced = true;
            }

        // Comes after the unit loop because RepriceChiller reads the reference chiller's priority,
        // which that loop may just have updated for this step.
        for (const auto& u : FS.Units)
            if (u.Type == puAbsorpCool && u.ECU && !FS.CoolingRankedByCost) {
                RepriceChiller(u, k, t);
                repriced = true;
            }
    }
    return repriced;
}

}  // namespace kx
