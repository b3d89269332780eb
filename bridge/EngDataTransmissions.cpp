// The transmissions between the site nodes of a period's model: free links from the
// first site to every other one for carriers whose transmission is not restricted,
// and one engine transmission per allowed direction of every transmission item with
// its capacity and loss per step, its capacity-optimisation data and its solver cost.
#include "bridge/EngDataCalc.h"
#include "bridge/EngDataLinkSources.h"
#include "bridge/MySemaphore.h"

#include "formula/KXArtExpression.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "document/KVBaseData.h"
#include "sites/SitesServices.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"

#include <mutex>
#include <vector>

namespace kx {

namespace {

bool TransmissionIsBuiltInFuel(uint32_t uid)
{
    for (uint32_t id : BridgeBuiltInFuelIds)
        if (id == uid) return true;
    return false;
}

// Capacity, loss and optimisation data of one direction of an item.
void TransmissionFillDirection(TeEngCalculation& Model, TBridgeTransmission& TD, TeEngTransmission* Tr, bool Other,
                               bool Optimise, int32_t StepMinutes)
{
    if (Optimise) {
        if (TD.HydraulicWithConstraints) {
            Tr->SetMaxCapacity(TD.OptimisedHydraulicCapacity());
            // Without capacity at the largest diameter there is nothing to size; a cost
            // per unit of that capacity would divide by zero.
            if (Tr->MaxCapacity() > 0)
                Tr->SetCapacityCost(TD.OptiAnnuitizedSpecInvestCost / TD.CapacityUnitFactor / Tr->MaxCapacity() *
                                    TD.OptiUpperValue);
        } else {
            Tr->SetCapacityCost(TD.OptiAnnuitizedSpecInvestCost / TD.CapacityUnitFactor);
            Tr->SetMaxCapacity(TD.OptiUpperValue * TD.CapacityUnitFactor);
        }
    }
    const int32_t N = Model.NumberOfPeriods();
    const TDateTime start = Model.CalcStartTime();
    for (int32_t k = 0; k < N; ++k) {
        const TDateTime t = k <= 1 ? start : IncMinute(start, int64_t(k - 1) * StepMinutes);
        const double loss = TD.Loss(t);
        // Each direction of a two-way item carries half of its loss; the maximum takes
        // the whole loss on top of the capacity.
        Tr->SetLoss(k, Other ? loss / 2 : loss);
        Tr->SetTRmax(k, TD.Capacity(t) + loss);
    }
}

// True when some unit at the node produces the energy type and may hand it to another
// site, or the node produces none of it (a line fed by a store or another line).
bool TransmissionDirectionFed(TeEngCalculation& Model, int32_t Node, int32_t EnergyType)
{
    if (Node < 0 || Node >= Model.Nodes().Count() || EnergyType < 0 || EnergyType >= Model.EnergyTypes().Count())
        return true;
    const TeEngEnergyType* type = Model.EnergyTypes().Items(EnergyType);
    TeEngEnergyConversionUnitList& units = Model.Nodes().Items(Node)->EnergyConversionUnits();
    bool producer = false;
    for (int32_t u = 0; u < units.Count(); ++u) {
        TeEngECUEnergyTypeSpecificList& entries = units.Items(u)->EnergyTypes();
        for (int32_t k = 0; k < entries.Count(); ++k) {
            const TeEngOutput* out = entries.Items(k)->Output();
            if (entries.Items(k)->EnergyType() != type || !out) continue;
            if (out->TransmitToOthersAllowed()) return true;
            producer = true;
        }
    }
    return !producer;
}

}  // namespace

void TeEngDataCalc::AddingTransmissions()
{
    TeEngCalculation* Model = Calc();
    if (!Model) return;
    TeEngDataCalcContext& Ctx = *FContext;
    TEngBridgeSources& Src = Sources();
    {
        // The temperature zones, the ground temperatures and the hydraulic calculation
        // are shared by every period, and the optimiser's capacity briefly changes an
        // item's diameter: no collation runs meanwhile.
        std::unique_lock<std::mutex> Shared;
        if (Ctx.SharedObjectsMutex && (Src.Sites().size() >= 2 || !Src.Transmissions().empty()))
            Shared = std::unique_lock(*Ctx.SharedObjectsMutex);
        TMySemaphoreLock Lock(Ctx.GlbMutex, Ctx.ChainHolder());
        Src.PrepareTransmissionConstraints();
        const int32_t sites = int32_t(Src.Sites().size());
        for (const TBridgeFuel& f : Src.Fuels()) {
            if (f.RestrictedTransmission || sites < 2) continue;
            const QString name = TransmissionIsBuiltInFuel(f.UID) || f.FuelName.isEmpty() ? f.DataName : f.FuelName;
            const int32_t T = GetETypeNdx(name);
            for (int32_t j = 1; j < sites; ++j) {
                Model->AddTransmission(T, 0, j, true, nullptr);
                Model->AddTransmission(T, j, 0, true, nullptr);
            }
        }
        const TBridgeProjectFlags& flags = Flags();
        const int32_t stepMinutes = CalcIncMinutes;
        const std::vector<TBridgeTransmission*> items = Src.Transmissions();
        for (size_t i = 0; i < items.size(); ++i) {
            TBridgeTransmission& TD = *items[i];
            const bool optimise =
                flags.OptiCalculationInProgress && TD.OptiUsed && TD.OptiAnnuitizedSpecInvestCost > 0;
            const int32_t T = GetETypeNdx(TD.EnergyTypeName);
            struct TDirection {
                bool Allowed;
                int32_t From, To;
                bool Other;
                uint32_t StartSite;
            };
            const TDirection dirs[] = {{TD.AToB, TD.SiteANdx, TD.SiteBNdx, TD.BToA, TD.SiteAUID},
                                       {TD.BToA, TD.SiteBNdx, TD.SiteANdx, TD.AToB, TD.SiteBUID}};
            for (const TDirection& d : dirs) {
                if (!d.Allowed) continue;
                TeEngTransmission* Tr = Model->AddTransmission(T, d.From, d.To, false, TD.Item);
                // The model keeps one link per carrier and pair of sites: an item on a
                // free link of an unrestricted carrier gets that link, which takes its
                // capacity and loss, and its flow is the item's result.
                if (!Tr->OwnerObject()) Tr->SetOwnerObject(TD.Item);
                Tr->SetTransmissionNdx(int32_t(i));
                TransmissionFillDirection(*Model, TD, Tr, d.Other, optimise, stepMinutes);
                AddingSolverCostOnTransmission(*Tr, TD.UID, d.StartSite);
                // A unit may hand its production to other sites only where its form allows
                // it; a line whose sending site has no such unit stays idle, and the log
                // says why.
                if (!TransmissionDirectionFed(*Model, d.From, T)) {
                    const auto* item = dynamic_cast<const TKVBaseData*>(TD.Item);
                    const QString& from = Model->Nodes().Items(d.From)->Name();
                    const QString text =
                        QStringLiteral("%1: no unit at %2 may transmit %3, so nothing is sent from %2")
                            .arg(item ? item->GetDataName() : TD.EnergyTypeName, from, TD.EnergyTypeName);
                    SitesCalcLogWarningOnce(text);
                }
            }
        }
    }
}

std::vector<char> TeEngDataCalc::NodesTakingCarrier(TeEngCalculation& Model, const TeEngEnergyType* Type)
{
    // (The balances' own lists of lines are filled when the model is solved.)
    const int32_t nodes = Model.Nodes().Count();
    std::vector<char> takes(size_t(nodes), 0);
    for (int32_t n = 0; n < nodes; ++n) {
        TeEngNode* node = Model.Nodes().Items(n);
        const TeEngNodeEnergyTypeSpecific* b = node->EnergyTypes().GetItemByEnergyType(Type);
        takes[size_t(n)] = b && (b->DemandDefined() || b->StorageDefined() || b->DumpDefined() || b->SupplyDefined());
        const TeEngEnergyConversionUnitList& units = node->EnergyConversionUnits();
        for (int32_t u = 0; u < units.Count() && !takes[size_t(n)]; ++u) {
            const TeEngECUEnergyTypeSpecific* part = units.Items(u)->EnergyTypes().GetItemByEnergyTypeNoAdd(Type);
            takes[size_t(n)] = part && part->Input();
        }
    }
    const TeEngTransmissionList& lines = Model.Transmissions();
    for (int32_t t = 0; t < lines.Count(); ++t) {
        const TeEngTransmission* line = lines.At(size_t(t));
        if (line->EnergyType() == Type && line->LossDefined()) takes[size_t(line->NodeTo()->NodeIndex())] = 1;
    }
    return takes;
}

void TeEngDataCalc::NoteUnitsTheTransmitChoiceIdles()
{
    TeEngCalculation* Model = Calc();
    TeEngEnergyType* elec = ElectricityEnergyType();
    if (!Model || !elec || elec->IgnoreWhenDistributingEnergy() || Model->Nodes().Count() < 2) return;
    const TeEngTransmissionList& lines = Model->Transmissions();
    const int32_t nodes = Model->Nodes().Count();
    const std::vector<char> takes = NodesTakingCarrier(*Model, elec);
    std::vector<char> leaves(size_t(nodes), 0);
    for (int32_t t = 0; t < lines.Count(); ++t)
        if (lines.At(size_t(t))->EnergyType() == elec) leaves[size_t(lines.At(size_t(t))->NodeFrom()->NodeIndex())] = 1;
    // Ticked, the unit's power could reach another site that takes it.
    const auto elsewhere = [&](int32_t n) {
        for (int32_t o = 0; o < nodes; ++o)
            if (o != n && takes[size_t(o)]) return true;
        return false;
    };
    for (int32_t n = 0; n < nodes; ++n) {
        if (takes[size_t(n)] || !leaves[size_t(n)] || !elsewhere(n)) continue;
        TeEngNode* node = Model->Nodes().Items(n);
        const TeEngEnergyConversionUnitList& units = node->EnergyConversionUnits();
        for (int32_t u = 0; u < units.Count(); ++u) {
            const TeEngEnergyConversionUnit* unit = units.Items(u);
            const TeEngECUEnergyTypeSpecific* part = unit->EnergyTypes().GetItemByEnergyTypeNoAdd(elec);
            if (!part || !part->Output() || part->Output()->TransmitToOthersAllowed()) continue;
            SitesCalcLogWarningOnce(QStringLiteral("%1 stands still: its %2 may not leave %3 (\"%2 transmission to "
                                                   "other sites allowed\" is unticked) and nothing at %3 takes it")
                                        .arg(unit->Name(), elec->Name(), node->Name()));
        }
    }
}

TBridgeTransmissionItem::TBridgeTransmissionItem(TTransmissionCalc& Calc, TTransmissionData& Data,
                                                 TDateTime PlanningStart, std::unique_ptr<TKXArtExpression> CapExpr,
                                                 std::unique_ptr<TKXArtExpression> LossExpr)
    : FCalc(Calc), FData(Data), FPlanningStart(PlanningStart), FCapExpr(std::move(CapExpr)),
      FLossExpr(std::move(LossExpr))
{
    UID = Data.UniqueID();
    Item = &Data;
    AToB = Data.SiteACanTransmitToB();
    BToA = Data.SiteBCanTransmitToA();
    SiteAUID = Data.SiteA();
    SiteBUID = Data.SiteB();
    HydraulicWithConstraints = Calc.IncludeTransmissionConstraints() && Data.TransType() == ttHydraulic;
    OptiUsed = Data.OptiUsed();
    OptiAnnuitizedSpecInvestCost = Data.optiAnnuitizedSpecInvestCost();
    OptiUpperValue = Data.OptiUpperValue();
    CapacityUnitFactor = Data.CapacityUnitToSettingsUnit();
    HydraulicCapacityAt = [this](TDateTime T) {
        return FCalc.CapacityWithTransmissionConstraints(FData, T, nullptr, false, false);
    };
}

TBridgeTransmissionItem::~TBridgeTransmissionItem() = default;

double TBridgeTransmissionItem::Capacity(TDateTime T)
{
    return HydraulicWithConstraints ? HydraulicCapacityAt(T) : FCalc.Capacity(FData, T, FCapExpr.get(), false, true);
}

double TBridgeTransmissionItem::Loss(TDateTime T)
{
    return HydraulicWithConstraints ? FCalc.LossWithTransmissionConstraints(FData, T, nullptr, false, false)
                                    : FCalc.Loss(FData, T, FLossExpr.get(), false);
}

double TBridgeTransmissionItem::OptimisedHydraulicCapacity()
{
    const double diameter = FData.InternalDiameter();
    const bool changed = FData.GetCalcChanged();
    TFinally restore([&] {
        FData.SetInternalDiameter(diameter);
        FData.SetCalcChanged(changed);
    });
    FData.SetInternalDiameter(FData.OptiUpperValue());
    return HydraulicCapacityAt(FPlanningStart);
}

}  // namespace kx
