/*
 * Builds the energy model from indexed parts, reads peaks from it, and backs up, rolls back and
 * commits its changing values. The Add methods refer to earlier objects by index, so energy types
 * and nodes have to exist before demands, storages, transmissions or units are attached to them.
 * InitializeModel readies units and fills the per-type node maps, while ApplyTracker makes a flat
 * undo list and attaches the change tracker. After that, Backup, RollbackModel and CommitModel run
 * over the flat list until a building call or Clear drops it, and then they walk the nodes again.
 */
#include "engine/EngCalculation.h"

#include "platform/rtl/DateUtils.h"

#include <algorithm>

namespace kx {

TeEngCalculation::TeEngCalculation() : FCalcStartTime(EncodeDate(2009, 1, 1)) {}

TeEngCalculation::~TeEngCalculation()
{
    // Transmissions refer to nodes and balances: release them first.
    FTransmissions.Clear();
}

// Goes from the dependent objects to what they point at: transmissions hold nodes, and both hold
// energy types. The undo list keeps raw pointers into all of these, so it is dropped before
// anything is released.
void TeEngCalculation::Clear()
{
    // The next DistributeEnergy sees this flag and calls EnsureDistributionParts, so the flow
    // network and node list are not used with a node count they were not made for.
    FDistributionReady = false;
    DropUndoTargets();
    FTransmissions.Clear();
    FNodes.Clear();
    FEnergyTypes.Clear();
}

// --- building --------------------------------------------------------------------------------

int32_t TeEngCalculation::AddEnergyType(const QString& lName)
{
    DropUndoTargets();
    FEnergyTypes.Add(FEnergyTypes.Count(), lName);
    // The index returned is also the number the type was added under: the third type gets 2.
    return FEnergyTypes.Count() - 1;
}

int32_t TeEngCalculation::AddNode(const QString& lName)
{
    DropUndoTargets();
    FDistributionReady = false;
    // The node receives the period count and length as they are now. SetNumberOfPeriods and
    // SetPeriodLength only store their fields and do not reach existing nodes, so both belong
    // before the first AddNode.
    FNodes.AddNode(FNodes.Count(), lName, &FTransmissions, FNumberOfPeriods, FPeriodLength);
    return FNodes.Count() - 1;
}

TeEngDemand* TeEngCalculation::AddDemand(int32_t NodeNdx, int32_t EnergyTypeNdx, bool lUseConstValue,
                                         bool lInfinite, double lConstValue)
{
    // A new demand can bring a new balance to the node, so a list made earlier may no longer match
    // the model; the other Add methods drop it for the same reason.
    DropUndoTargets();
    TeEngNode* node = FNodes.Items(NodeNdx);
    return node->AddDemand(FEnergyTypes.Items(EnergyTypeNdx), lUseConstValue, lInfinite, lConstValue);
}

TeEngDump* TeEngCalculation::AddDump(int32_t NodeNdx, int32_t EnergyTypeNdx, bool lUseConstValue, bool lInfinite,
                                     double lConstValue)
{
    DropUndoTargets();
    TeEngNode* node = FNodes.Items(NodeNdx);
    return node->AddDump(FEnergyTypes.Items(EnergyTypeNdx), lUseConstValue, lInfinite, lConstValue);
}

TeEngStorage* TeEngCalculation::AddStorage(int32_t NodeNdx, int32_t EnergyTypeNdx, bool lUseConstValue,
                                           bool lInfinite, double lConstValue)
{
    DropUndoTargets();
    TeEngNode* node = FNodes.Items(NodeNdx);
    return node->AddStorage(FEnergyTypes.Items(EnergyTypeNdx), lUseConstValue, lInfinite, lConstValue);
}

TeEngSupply* TeEngCalculation::AddSupply(int32_t NodeNdx, int32_t EnergyTypeNdx, bool lUseConstValue,
                                         bool lInfinite, double lConstValue)
{
    DropUndoTargets();
    TeEngNode* node = FNodes.Items(NodeNdx);
    return node->AddSupply(FEnergyTypes.Items(EnergyTypeNdx), lUseConstValue, lInfinite, lConstValue);
}

// Repeated calls for the same pair are harmless to what exists. Adding 0 to 1 creates 1 to 0 as
// the reverse and then 0 to 1; a later call for 1 to 0 finds both, creates nothing and returns the
// existing 1 to 0, with its owner object and the earlier lInfiniteOther unchanged.
TeEngTransmission* TeEngCalculation::AddTransmission(int32_t lEnergyTypeNdx, int32_t lNodeFromNdx,
                                                     int32_t lNodeToNdx, bool lInfiniteOther,
                                                     TPersistent* lOwnerObject)
{
    DropUndoTargets();
    TeEngEnergyType* et = FEnergyTypes.Items(lEnergyTypeNdx);
    TeEngNode* from = FNodes.Items(lNodeFromNdx);
    TeEngNode* to = FNodes.Items(lNodeToNdx);
    // The results are not used: the calls are made for their effect on the balance lists of the
    // two end nodes, before a transmission joins them.
    from->EnergyTypes().GetItemByEnergyTypeDef(et, from, FNumberOfPeriods);
    to->EnergyTypes().GetItemByEnergyTypeDef(et, to, FNumberOfPeriods);
    if (!FTransmissions.Get(et, to, from)) {
        TeEngTransmission* rev = FTransmissions.Add(et, to, from, true, lInfiniteOther, 0.0, 0.0, FNumberOfPeriods);
        rev->SetOwnerObject(lOwnerObject);
    }
    if (TeEngTransmission* tr = FTransmissions.Get(et, from, to)) return tr;
    // Here true stands where the reverse direction takes lInfiniteOther, so a newly created
    // forward direction is unlimited until the caller sets its capacity.
    TeEngTransmission* tr = FTransmissions.Add(et, from, to, true, true, 0.0, 0.0, FNumberOfPeriods);
    tr->SetOwnerObject(lOwnerObject);
    return tr;
}

TeEngEnergyConversionUnit* TeEngCalculation::AddEnergyConversionUnit(int32_t NodeNdx, const QString& lName,
                                                                     int32_t lOrderNdx)
{
    DropUndoTargets();
    TeEngNode* node = FNodes.Items(NodeNdx);
    TeEngEnergyConversionUnit* u = node->AddEnergyConversionUnit(node->EnergyConversionUnits().Count(), lName);
    u->SetOrderIndex(lOrderNdx);
    return u;
}

// --- reading ---------------------------------------------------------------------------------

TDateTime TeEngCalculation::GetDateTimeForInterval(int32_t lNdx) const
{
    // Intervals count from 1, unlike the zero-based steps in the loops below. TDateTime counts
    // days and the period length is in hours, hence the 24: with a length of 1.0, interval 1 is
    // the start time and interval 25 is (25 - 1) * 1.0 / 24 = 1 day later.
    return FCalcStartTime + double(lNdx - 1) * FPeriodLength / 24.0;
}

// Sums all units within a step and then takes the largest sum, so peaks at different times do not
// add up: outputs of 5, 0 and 0, 4 give 5, not 9. Without periods or matching units the result is
// 0.
double TeEngCalculation::GetAccumulatedPeakOutput(const TeEngEnergyType* lEnergyType)
{
    double peak = 0.0;
    for (int32_t k = 0; k < FNumberOfPeriods; ++k) {
        double sum = 0.0;
        for (int32_t n = 0; n < FNodes.Count(); ++n) {
            TeEngNode* node = FNodes.At(size_t(n));
            for (int32_t u = 0; u < node->EnergyConversionUnits().Count(); ++u) {
                TeEngECUEnergyTypeSpecific* part =
                    node->EnergyConversionUnits().At(size_t(u))->EnergyTypes().GetItemByEnergyTypeNoAdd(lEnergyType);
                if (part && part->Output()) sum += part->Output()->GetLoad(k, 1.0);
            }
        }
        peak = std::max(peak, sum);
    }
    return peak;
}

// Works like GetAccumulatedPeakOutput, but the nodes' own demand counts along with the units'
// inputs of the same step: a demand of 3, 1 and an input of 2, 6 make 5 and 7, so the peak is 7.
double TeEngCalculation::GetAccumulatedPeakInput(const TeEngEnergyType* lEnergyType)
{
    double peak = 0.0;
    for (int32_t k = 0; k < FNumberOfPeriods; ++k) {
        double sum = 0.0;
        for (int32_t n = 0; n < FNodes.Count(); ++n) {
            TeEngNode* node = FNodes.At(size_t(n));
            // A node may have no balance of this type, so the pointer is tested before the demand
            // is asked for.
            if (TeEngNodeEnergyTypeSpecific* b = node->EnergyTypes().GetItemByEnergyType(lEnergyType);
                b && b->DemandDefined())
                sum += b->GetDE(k);
            for (int32_t u = 0; u < node->EnergyConversionUnits().Count(); ++u) {
                TeEngECUEnergyTypeSpecific* part =
                    node->EnergyConversionUnits().At(size_t(u))->EnergyTypes().GetItemByEnergyTypeNoAdd(lEnergyType);
                if (part && part->Input()) sum += part->Input()->GetLoad(k, 1.0);
            }
        }
        peak = std::max(peak, sum);
    }
    return peak;
}

void TeEngCalculation::InitializeModel()
{
    for (int32_t n = 0; n < FNodes.Count(); ++n) {
        TeEngNode* node = FNodes.At(size_t(n));
        for (int32_t u = 0; u < node->EnergyConversionUnits().Count(); ++u) {
            TeEngEnergyConversionUnit* unit = node->EnergyConversionUnits().At(size_t(u));
            for (int32_t p = 0; p < unit->EnergyTypes().Count(); ++p) {
                TeEngECUEnergyTypeSpecific* part = unit->EnergyTypes().At(size_t(p));
                // The output takes precedence: the input is initialized here only when the part
                // has no output.
                if (part->Output())
                    part->Output()->Initialize();
                else if (part->Input())
                    part->Input()->Initialize();
            }
        }
    }
    // A separate loop, so that the units of all nodes are initialized before the first node
    // prepares its lines.
    for (int32_t n = 0; n < FNodes.Count(); ++n) FNodes.At(size_t(n))->PrepareUnitLines();
    for (int32_t e = 0; e < FEnergyTypes.Count(); ++e) {
        TeEngEnergyType* et = FEnergyTypes.Items(e);
        // The node count is set first because the entries that follow are stored by node index.
        et->SetNodeCount(FNodes.Count());
        for (int32_t n = 0; n < FNodes.Count(); ++n)
            et->SetNodeEnergyType(n, FNodes.At(size_t(n))->EnergyTypes().GetItemByEnergyType(et));
    }
}

// --- undo of the whole model -----------------------------------------------------------------

void TeEngCalculation::BuildUndoTargets()
{
    // The same quantities in the same order as the nodes' and units' own walks.
    FUndoTargets.clear();
    // Each entry sets exactly one of its two pointers, and the walkers choose by testing Array. A
    // node whose one balance has a supply and a storage, with two units beside it, gives four
    // entries: two arrays, then two units.
    for (int32_t n = 0; n < FNodes.Count(); ++n) {
        TeEngNode* node = FNodes.At(size_t(n));
        for (int32_t i = 0; i < node->EnergyTypes().Count(); ++i) {
            TeEngNodeEnergyTypeSpecific* b = node->EnergyTypes().At(size_t(i));
            if (b->SupplyDefined()) FUndoTargets.push_back({&b->Supply()->UsedSteps(), nullptr});
            if (b->DumpDefined()) FUndoTargets.push_back({&b->Dump()->DUapSteps(), nullptr});
            if (b->StorageDefined() && b->Storage()) FUndoTargets.push_back({&b->Storage()->STuSteps(), nullptr});
            for (int32_t t = 0; t < b->TransmissionsToOther().Count(); ++t)
                FUndoTargets.push_back({&b->TransmissionsToOther().At(size_t(t))->TRapSteps(), nullptr});
        }
        for (int32_t u = 0; u < node->EnergyConversionUnits().Count(); ++u)
            FUndoTargets.push_back({nullptr, node->EnergyConversionUnits().At(size_t(u))});
    }
    FUndoTargetsReady = true;
}

// Both paths have to cover the same quantities, since a change to the model can switch from one to
// the other. A new dynamic quantity therefore belongs in BuildUndoTargets as well as in the node's
// or unit's own backup, rollback and commit.
void TeEngCalculation::Backup()
{
    if (FUndoTargetsReady) {
        for (const TUndoTarget& t : FUndoTargets)
            if (t.Array)
                t.Array->Backup();
            else
                t.Unit->BackupDeltas();
        return;
    }
    for (int32_t n = 0; n < FNodes.Count(); ++n) {
        TeEngNode* node = FNodes.At(size_t(n));
        node->BackupDynamicParameters();
        for (int32_t u = 0; u < node->EnergyConversionUnits().Count(); ++u)
            node->EnergyConversionUnits().At(size_t(u))->BackupDeltas();
    }
}

// Undoes what changed since the matching Backup, so it has to reach the same arrays and units as
// that call did.
void TeEngCalculation::RollbackModel()
{
    if (FUndoTargetsReady) {
        for (const TUndoTarget& t : FUndoTargets)
            if (t.Array)
                t.Array->Rollback();
            else
                t.Unit->RollbackDeltas();
        return;
    }
    for (int32_t n = 0; n < FNodes.Count(); ++n) {
        TeEngNode* node = FNodes.At(size_t(n));
        node->RollbackDynamicParameters();
        for (int32_t u = 0; u < node->EnergyConversionUnits().Count(); ++u)
            node->EnergyConversionUnits().At(size_t(u))->RollbackDeltas();
    }
}

// Keeps the values changed since the matching Backup and closes that backup in each target.
void TeEngCalculation::CommitModel()
{
    if (FUndoTargetsReady) {
        for (const TUndoTarget& t : FUndoTargets)
            if (t.Array)
                t.Array->Commit();
            else
                t.Unit->CommitDeltas();
        return;
    }
    for (int32_t n = 0; n < FNodes.Count(); ++n) {
        TeEngNode* node = FNodes.At(size_t(n));
        node->CommitDynamicParameters();
        for (int32_t u = 0; u < node->EnergyConversionUnits().Count(); ++u)
            node->EnergyConversionUnits().At(size_t(u))->CommitDeltas();
    }
}

// Reaches further than the undo list: it takes all storages of a balance, where the undo list
// takes at most one, and also the rows of the units' priority and delta matrices. Transmissions
// come straight from the model's list, so each is visited once.
void TeEngCalculation::ForEachDynamicArray(const std::function<void(TeStepArray&)>& fn)
{
    for (int32_t n = 0; n < FNodes.Count(); ++n) {
        TeEngNode* node = FNodes.At(size_t(n));
        for (int32_t b = 0; b < node->EnergyTypes().Count(); ++b) {
            TeEngNodeEnergyTypeSpecific* bal = node->EnergyTypes().At(size_t(b));
            if (bal->Supply()) fn(bal->Supply()->UsedSteps());
            if (bal->Dump()) fn(bal->Dump()->DUapSteps());
            for (int32_t s = 0; s < bal->Storages().Count(); ++s) fn(bal->Storages().Items(s)->STuSteps());
        }
        for (int32_t u = 0; u < node->EnergyConversionUnits().Count(); ++u) {
            TeEngEnergyConversionUnit* unit = node->EnergyConversionUnits().At(size_t(u));
            fn(unit->DeltaSteps());
            for (auto& row : unit->PriorityMatrix().Rows()) fn(row);
            for (auto& row : unit->MaxDeltaMatrix().Rows()) fn(row);
        }
    }
    for (int32_t t = 0; t < FTransmissions.Count(); ++t) fn(FTransmissions.At(size_t(t))->TRapSteps());
}

void TeEngCalculation::UseUndoLogs(TeUndoLogFactory factory)
{
    // The factory is called inside the lambda, once per array, so that each array gets an undo log
    // from its own call.
    ForEachDynamicArray([factory](TeStepArray& a) { a.SetUndoLog(factory()); });
}

// Reaches only objects that exist now, so it has to run after the model is built. The arrays keep
// a pointer to FTracker, a member of this object.
void TeEngCalculation::ApplyTracker()
{
    BuildUndoTargets();
    ForEachDynamicArray([this](TeStepArray& a) { a.SetTracker(&FTracker); });
    for (int32_t n = 0; n < FNodes.Count(); ++n) {
        TeEngNode* node = FNodes.At(size_t(n));
        // Units take the tracker themselves, in addition to the arrays they own.
        for (int32_t u = 0; u < node->EnergyConversionUnits().Count(); ++u)
            node->EnergyConversionUnits().At(size_t(u))->SetTracker(&FTracker);
    }
}

// --- callbacks -------------------------------------------------------------------------------

void TeEngCalculation::DoBasicLog(const QString& Text)
{
    // Calling an empty std::function throws, so the text is dropped when no callback is set.
    if (FDoBasicLogCB) FDoBasicLogCB(Text);
}

}  // namespace kx
