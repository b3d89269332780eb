// Control flags, priorities, presence tests, power-curve questions, rejection units,
// the checks with messages and the maintenance hooks of the units' calculation object.
#include <algorithm>
#include <limits>

#include "document/ProjectIDData.h"
#include "foundation/axsDialogs.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/SysUtils.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/MarketsCalc.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/EnergyPlantCalcSupport.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {

// Turns a missing state 0 into an EListError that names the unit, so the accessors built on it can
// use the reference without a test. Methods that must not fail on such a unit test State0()
// themselves.
TOperState& EpcState0(TEnergyPlant& U)
{
    TOperState* st = U.State0();
    if (!st) throw EListError(QStringLiteral("The unit %1 has no operation state").arg(U.GetDataName()));
    return *st;
}

// Adds the second condition on top of EpcState0: the state needs at least one power-curve point,
// otherwise the same kind of error is raised.
TPowerCurve& EpcPoint0(TEnergyPlant& U)
{
    TOperState& st = EpcState0(U);
    if (st.PowerCurve().Count() == 0)
        throw EListError(QStringLiteral("The unit %1 has no power curve").arg(U.GetDataName()));
    return st.PowerCurve().Items(0);
}

bool EpcFlag(TEnergyPlant& U, int32_t Mask)
{
    // All bits of the mask have to be set, so a mask that combines several flags is not satisfied
    // by one of them.
    return (EpcState0(U).ControlFlags() & Mask) == Mask;
}

int32_t EpcStoresOfFuel(uint32_t FuelId, int32_t SiteNdx)
{
    const TStorageDataCalc* st = GetStorageDataCalc();
    // Without a storage calculation object there are no stores, which callers treat like a count
    // of 0.
    return st ? st->GetNumberOfStores(FuelId, SiteNdx) : 0;
}

bool EpcProducesDemandType(const TEnergyPlant& U, TDemandType Dt)
{
    switch (Dt) {
    case dtHeat: return U.Heatproduction();
    case dtElectricity: return U.Elproduction();
    case dtCooling: return U.CoolProduction();
    case dtProcHeat: return U.ProcHeatproduction();
    }
    // Reached only with a value outside the four types. Such a demand type then excludes no unit,
    // while the consumption test for demand types answers false in that case.
    return true;
}

bool EpcRejectionUsesElectricity(const TEnergyPlant& U)
{
    return U.RejectionData().ElecConsumption() > 0 || U.RejectionData().ElecConsumptionPct() > 0;
}

}  // namespace

// --- control flags and priorities ------------------------------------------------------------------------------

bool TEnergyPlantCalc::ProdToOwnElDemand(int32_t Ndx, TDateTime) const
{
    // The unnamed time argument has no effect: the flag belongs to state 0 and holds for the whole
    // calculation. The same goes for the other flag methods that take a time.
    return EpcFlag(ProdAt(Ndx), kCtrlProdToOwnElDemand);
}

bool TEnergyPlantCalc::PartialLoad(int32_t Ndx, TDateTime) const
{
    return EpcFlag(ProdAt(Ndx), kCtrlPartialLoad);
}

bool TEnergyPlantCalc::ChronoProd(int32_t Ndx, TDateTime) const
{
    return EpcFlag(ProdAt(Ndx), kCtrlChronoProd);
}

bool TEnergyPlantCalc::OperFromStart(int32_t Ndx) const
{
    const TProjectID* p = EpcProjectID();
    TEnergyPlant& u = ProdAt(Ndx);
    // The state is tested here although EpcFlag would do so too, because EpcFlag throws while this
    // method has to answer false. The flag counts only while the operation module is selected.
    if (!p || !p->OperationModuleSelected() || !u.State0()) return false;
    return EpcFlag(u, kCtrlOperFromStart);
}

bool TEnergyPlantCalc::ReverseChrono(int32_t Ndx, TDateTime) const
{
    return EpcFlag(ProdAt(Ndx), kCtrlReverseChrono);
}

bool TEnergyPlantCalc::ProdToStorage(int32_t Ndx, TDateTime, uint32_t aFuelID) const
{
    // Storage permission is kept per fuel and asked from the unit; it is not one of the control
    // flags.
    return ProdAt(Ndx).GetAllowedStorage(aFuelID);
}

double TEnergyPlantCalc::Priority(int32_t Plant, int32_t APrioPerNdx) const
{
    // The index selects the priority period. A unit without state 0 raises EListError, so loops
    // over all units have to test the state before calling.
    return EpcState0(ProdAt(Plant)).PrioritiesNew().GetItem(APrioPerNdx);
}

double TEnergyPlantCalc::MaxAllowedPrio(int32_t AProdUnitNdx, int32_t APrioPerNdx) const
{
    return EpcState0(ProdAt(AProdUnitNdx)).MaxAllowedPrioNew().GetItem(APrioPerNdx);
}

int32_t TEnergyPlantCalc::HighLowPrioValue(TAutoPrioType APC, TProductionUnitType APuUnitType, int32_t AProdUnitNdx)
{
    // The namespace prefix is needed: without it the name would resolve to this member and the
    // call would recurse without end.
    return kx::HighLowPrioValue(APC, APuUnitType, AProdUnitNdx);
}

bool TEnergyPlantCalc::AnyPlantsWithHighorLowPriorities() const
{
    return std::any_of(FProdUnits.begin(), FProdUnits.end(), [](const TEnergyPlant* u) {
        return u->AutoPrioType() == aptHigh || u->AutoPrioType() == aptLow;
    });
}

// The best chiller is the one with the lowest priority value among electrical chillers with
// calculated priority. If there is none, the start value comes back unchanged, so callers have to
// expect that large number.
double TEnergyPlantCalc::NCPCBestChillerInPeriod(int32_t APeriodNdx) const
{
    double best = 2147483647.0;
    for (int32_t i = 0; i < ProductionUnitCount(); ++i) {
        const TEnergyPlant& u = *FProdUnits[size_t(i)];
        // State0() is tested first because Priority throws for a unit without it.
        if (u.State0() && u.PUType() == puElectricalCool && u.AutoPrioType() == aptCalc)
            best = std::min(best, Priority(i, APeriodNdx));
    }
    return best;
}

// Decides the reverse-chronological flag anew for each unit with a power curve. It is set when the
// unit produces heat, has the same priority in all priority groups of its market, and may not use
// the heat store although one exists. Units without state 0 or a curve are skipped and keep their
// flags.
void TEnergyPlantCalc::SetReverseChronoFlag()
{
    const IMarketsCalc* markets = GetMarketsCalc();
    const uint32_t heat = DemandTypeToFuelId(int32_t(dtHeat));
    // Asked once before the loop, since the answer is the same for all units.
    const bool heatStore = EpcStoresOfFuel(heat, -1) > 0;
    for (TEnergyPlant* u : FProdUnits) {
        TOperState* st = u->State0();
        if (!st || st->PowerCurve().Count() == 0) continue;
        // The bit is cleared in a copy and set again below only if the conditions hold; the other
        // control flags pass through untouched.
        int32_t f = st->ControlFlags() & ~kCtrlReverseChrono;
        const TPowerCurve& pc = st->PowerCurve().Items(0);
        // When the heat column is a formula, its mere presence counts as heat production, as its
        // value depends on the time; a plain number has to be above zero.
        bool h = pc.UseFunctionInPowerCurve(pvHeatProd) ? !pc.ColumnEx(pvHeatProd).isEmpty()
                                                        : pc.ColumnValue(pvHeatProd) > 0;
        // Without a markets object one group is assumed, so there is nothing to compare and h
        // stays as it is.
        const int32_t g = markets ? markets->PriorityGroupCount(markets->UidToIndex(u->ElectricityMarketID())) : 1;
        // Comparing neighbours is enough to show that all are equal. With priorities 3, 3, 5 and
        // three groups the second comparison fails and h becomes false, which also ends the loop.
        if (h && g != 1)
            for (int32_t k = 0; k + 1 < g && h; ++k)
                if (st->PrioritiesNew().GetItem(k) != st->PrioritiesNew().GetItem(k + 1)) h = false;
        if (h && heatStore && !st->GetAllowedStorage(heat)) f |= kCtrlReverseChrono;
        st->SetControlFlags(f);
    }
}

// --- presence tests ------------------------------------------------------------------------------------------------

namespace {
bool EpcIdListHolds(const TLongWordAr& L, uint32_t Id)
{
    // The list may hold a single 0 as its empty form, so searching for id 0 can succeed on a list
    // that names nothing.
    for (int32_t i = 0; i < L.Count(); ++i)
        if (L.GetItem(i) == Id) return true;
    return false;
}
}  // namespace

bool TEnergyPlantCalc::AnyFuelConsumingUnitsWithID(uint32_t AFuelID) const
{
    return std::any_of(FProdUnits.begin(), FProdUnits.end(), [&](const TEnergyPlant* u) {
        return u->State0() && EpcIdListHolds(u->State0()->FuelInputIDs(), AFuelID);
    });
}

bool TEnergyPlantCalc::AnyFuelProducingUnitsWithID(uint32_t AFuelID) const
{
    return std::any_of(FProdUnits.begin(), FProdUnits.end(), [&](const TEnergyPlant* u) {
        return u->State0() && EpcIdListHolds(u->State0()->FuelOutputIDs(), AFuelID);
    });
}

bool TEnergyPlantCalc::AnyProductionUnitsWithConsumptionByDemandtype(TDemandType dt) const
{
    return std::any_of(FProdUnits.begin(), FProdUnits.end(), [&](const TEnergyPlant* u) {
        switch (dt) {
        case dtHeat: return u->HeatConsumption();
        case dtElectricity: return u->ElConsumption();
        case dtProcHeat: return u->ProcHeatConsumption();
        // No unit counts as a consumer of cooling, so this question is answered with false for any
        // set of units.
        case dtCooling: return false;
        }
        return false;
    });
}

bool TEnergyPlantCalc::AnyProductionUnitsWithProductionByDemandtype(TDemandType dt, double ASiteID) const
{
    return std::any_of(FProdUnits.begin(), FProdUnits.end(), [&](const TEnergyPlant* u) {
        // Site ids are compared as double because -1 stands for all sites. Each 32-bit id has an
        // exact double, and an unsigned id cannot turn into -1, so the comparison is exact.
        return (ASiteID == -1 || double(u->GetSiteID()) == ASiteID) && EpcProducesDemandType(*u, dt);
    });
}

bool TEnergyPlantCalc::AnyProductionUnitsWithProcessHeatconsumption() const
{
    return std::any_of(FProdUnits.begin(), FProdUnits.end(), [](const TEnergyPlant* u) {
        // Absorption chillers are left out: the process heat they take to make cooling does not
        // count here.
        return !(u->State0() && u->PUType() == puAbsorpCool) && u->ProcHeatConsumption();
    });
}

bool TEnergyPlantCalc::AnyProductionUnitsWithProcHeatOrHeatconsumption() const
{
    return std::any_of(FProdUnits.begin(), FProdUnits.end(), [](const TEnergyPlant* u) {
        // Units that also produce cooling are left out, so heat that only drives a chiller does
        // not make the answer true.
        return (u->HeatConsumption() || u->ProcHeatConsumption()) && !u->CoolProduction();
    });
}

bool TEnergyPlantCalc::AnyProductionUnitsWithElecConsumption() const
{
    // The power curve knows its energy types by name, so the demand type is turned into its text
    // once, before the loop. Units without a curve answer false here, while
    // CanUseThisInputEnergyType raises an error for them.
    const QString elec = DemandTypeToText(dtElectricity);
    return std::any_of(FProdUnits.begin(), FProdUnits.end(), [&](const TEnergyPlant* u) {
        const TOperState* st = u->State0();
        return st && st->PowerCurve().Count() > 0 && st->PowerCurve().Items(0).CanUseThisInputType(elec);
    });
}

bool TEnergyPlantCalc::AnyProductionUnitsWithElecID(double AUID) const
{
    return AnyPUsWithElecID(AUID, false) && AnyPUsWithElecID(AUID, true);
}

// AProdFlag selects the direction: true looks for a producer on the market, false for a consumer.
// The market id arrives as a double, so the unit's id is widened for the comparison.
bool TEnergyPlantCalc::AnyPUsWithElecID(double AUID, bool AProdFlag) const
{
    return std::any_of(FProdUnits.begin(), FProdUnits.end(), [&](const TEnergyPlant* u) {
        return double(u->ElectricityMarketID()) == AUID && (AProdFlag ? u->Elproduction() : u->ElConsumption());
    });
}

bool TEnergyPlantCalc::AnyHeatPumps() const
{
    return std::any_of(FProdUnits.begin(), FProdUnits.end(), [](const TEnergyPlant* u) {
        // Electric boilers count as heat pumps for this question.
        return u->State0() && (u->PUType() == puElecboiler || u->PUType() == puElHeatPump);
    });
}

bool TEnergyPlantCalc::AnyPowerCurveDepend() const
{
    return std::any_of(FProdUnits.begin(), FProdUnits.end(),
                       [](const TEnergyPlant* u) { return u->State0() && u->State0()->EnableFormulars(); });
}

bool TEnergyPlantCalc::IsProductionUnitTypeFound(TProductionUnitType ApuUnitType) const
{
    return std::any_of(FProdUnits.begin(), FProdUnits.end(),
                       [&](const TEnergyPlant* u) { return u->State0() && u->PUType() == ApuUnitType; });
}

bool TEnergyPlantCalc::IsStdProductionUnit(TProductionUnitType AProdunitType)
{
    switch (AProdunitType) {
    case puCHP:
    case puBoiler:
    case puElecboiler:
    case puAbsorpCool:
    case puElectricalCool:
    case puUserDefined:
    case puHeatExchanger: return true;
    default: return false;
    }
}

// One fuel-producing unit is enough for false, whatever the others do, and so ends the search.
// Otherwise at least one unit has to deliver heat, process heat or cooling; an empty plant
// therefore gives false.
bool TEnergyPlantCalc::ShowStrategyInMILP() const
{
    bool anyHeat = false;
    for (const TEnergyPlant* u : FProdUnits) {
        if (u->FuelProduction()) return false;
        anyHeat = anyHeat || u->Heatproduction() || u->ProcHeatproduction() || u->CoolProduction();
    }
    return anyHeat;
}

bool TEnergyPlantCalc::AnyHeatBlowoffUnitHasElConsumption() const
{
    return std::any_of(FBlowOffUnits.begin(), FBlowOffUnits.end(),
                       [](const TEnergyPlant* u) { return EpcRejectionUsesElectricity(*u); });
}

// Counts units, not markets: two units connected to the same market of this type count as 2.
int32_t TEnergyPlantCalc::MarketByMainMarketCount(TMainMarketType mt) const
{
    return int32_t(std::count_if(FProdUnits.begin(), FProdUnits.end(),
                                 [&](TEnergyPlant* u) { return u->ConnectedMarketByMainMarket(mt) != nullptr; }));
}

// --- power-curve questions -------------------------------------------------------------------------------------------

bool TEnergyPlantCalc::CanUseThisInputEnergyType(int32_t ApuNdx, const QString& AEnergyType) const
{
    return EpcPoint0(ProdAt(ApuNdx)).CanUseThisInputType(AEnergyType);
}

bool TEnergyPlantCalc::CanUseThisOutputEnergyType(int32_t ApuNdx, const QString& AEnergyType) const
{
    return EpcPoint0(ProdAt(ApuNdx)).CanUseThisOutputType(AEnergyType);
}

namespace {
// Finds the input or output element of an energy type at the first power-curve point. A missing
// element raises an error instead of returning null, so the three getters below can use the result
// directly. Callers that are not sure can ask CanUseThisInputEnergyType or
// CanUseThisOutputEnergyType first.
TPowerCurveElement& EpcElement(TEnergyPlant& U, const QString& AEnergyType, bool Input)
{
    TEnergyTypesColl& et = EpcPoint0(U).energyTypes();
    TPowerCurveElement* el = Input ? et.getInputelementByType(AEnergyType) : et.getOutputelementByType(AEnergyType);
    if (!el) throw EListError(QStringLiteral("The unit %1 has no energy type %2").arg(U.GetDataName(), AEnergyType));
    return *el;
}
}  // namespace

bool TEnergyPlantCalc::GetEnergyTypeInputFuelOrg(int32_t ApuNdx, const QString& AEnergyType) const
{
    return EpcElement(ProdAt(ApuNdx), AEnergyType, true).UsepuAsString();
}

QString TEnergyPlantCalc::GetEnergyTypeInputPUStr(int32_t ApuNdx, const QString& AEnergyType) const
{
    return EpcElement(ProdAt(ApuNdx), AEnergyType, true).puAsString();
}

QString TEnergyPlantCalc::GetEnergyTypeOutputPUStr(int32_t ApuNdx, const QString& AEnergyType) const
{
    return EpcElement(ProdAt(ApuNdx), AEnergyType, false).puAsString();
}

// --- rejection units -----------------------------------------------------------------------------------------------

double TEnergyPlantRes::BlowOffCapacity(TDateTime Time) const
{
    // The order matters for errors: a unit of another type, or one out of operation at this time,
    // gives 0 before its energy carrier is looked up, so a missing carrier raises an exception
    // only when the capacity is really needed.
    if (FInData->EnergyPlantType() != eptRejection || !PlantOperational(Time)) return 0;
    const TRejectionData& r = FInData->RejectionData();
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* fuel = fuels ? fuels->GetDataUID(r.FuelID()) : nullptr;
    if (!fuel)
        throw Exception(QStringLiteral("The rejected energy carrier (id %1) of %2 does not exist")
                            .arg(r.FuelID())
                            .arg(FInData->GetDataName()));
    // The capacity is entered in the power unit chosen for the rejection; the carrier's scale
    // factor brings it to the common unit, which is what allows the calculation object to add up
    // several units.
    return r.BlowOffCapacity() * fuel->GetPowerUnitScaleFactor(r.RejectionPowerUnitStr());
}

int32_t TEnergyPlantCalc::GetBlowOffCountByType(uint32_t AFuelId) const
{
    return int32_t(std::count_if(FBlowOffUnits.begin(), FBlowOffUnits.end(),
                                 [&](const TEnergyPlant* u) { return u->RejectionData().FuelID() == AFuelId; }));
}

int32_t TEnergyPlantCalc::GetBlowOffSiteCount(uint32_t AFuelId, int32_t SiteNdx) const
{
    return int32_t(std::count_if(FBlowOffUnits.begin(), FBlowOffUnits.end(), [&](const TEnergyPlant* u) {
        return u->RejectionData().FuelID() == AFuelId && EpcUnitAtSite(*u, SiteNdx);
    }));
}

TEnergyPlantRes* TEnergyPlantCalc::GetBlowOffSite(uint32_t AFuelId, int32_t SiteNdx) const
{
    // Runs over the result objects, because one of them is returned, and so has to test the unit
    // type itself. The first match wins. The object stays owned by FEnergyPlantRes; callers must
    // not delete it or keep it once that list changes.
    for (const auto& r : FEnergyPlantRes) {
        const TEnergyPlant* u = r->InData();
        if (u->EnergyPlantType() == eptRejection && u->RejectionData().FuelID() == AFuelId && EpcUnitAtSite(*u, SiteNdx))
            return r.get();
    }
    return nullptr;
}

// The result is a position in FBlowOffUnits, not an index among the production units or result
// objects, and is -1 when the site has no rejection unit for the fuel.
int32_t TEnergyPlantCalc::FirstBlowOffUnitinsiteNdx(uint32_t AFuelId, int32_t AsiteNdx) const
{
    const uint32_t site = EpcSiteNdxToUID(AsiteNdx);
    for (size_t i = 0; i < FBlowOffUnits.size(); ++i)
        if (FBlowOffUnits[i]->GetSiteID() == site && FBlowOffUnits[i]->RejectionData().FuelID() == AFuelId)
            return int32_t(i);
    return -1;
}

double TEnergyPlantCalc::BlowOffCapacity(uint32_t AFuelId, int32_t SiteNdx, TDateTime Time) const
{
    const TSitesDataCalc* sites = GetSitesDataCalc();
    // With a single site the site index is ignored and all rejection units of the fuel are added
    // up; the sites object is used only when there are several.
    const bool bySite = EpcSiteListCount() > 1;
    double s = 0;
    for (const auto& r : FEnergyPlantRes) {
        const TEnergyPlant* u = r->InData();
        if (u->EnergyPlantType() != eptRejection || u->RejectionData().FuelID() != AFuelId) continue;
        if (bySite && sites->UIDToSiteNdx(u->GetSiteID()) != SiteNdx) continue;
        s += r->BlowOffCapacity(Time);
    }
    return s;
}

bool TEnergyPlantCalc::BlowOffAtSite(uint32_t AFuelId, uint32_t SiteUID) const
{
    const bool oneSite = EpcSiteListCount() < 2;
    return std::any_of(FBlowOffUnits.begin(), FBlowOffUnits.end(), [&](const TEnergyPlant* u) {
        const uint32_t site = u->GetSiteID();
        // Site id 0 acts as a wildcard on both sides: a unit without a site serves any site, and a
        // question for site 0 accepts any unit. With fewer than two sites only the fuel has to
        // match.
        return u->RejectionData().FuelID() == AFuelId && (oneSite || site == SiteUID || site == 0 || SiteUID == 0);
    });
}

bool TEnergyPlantCalc::BlowOffECAtSite(int32_t ASiteNdx) const
{
    return std::any_of(FBlowOffUnits.begin(), FBlowOffUnits.end(), [&](const TEnergyPlant* u) {
        // An index of -1 asks for all sites. The tests run from left to right, so the index is
        // translated to an id only when it names a site of a project with several.
        const bool atSite = EpcSiteListCount() < 2 || ASiteNdx == -1 || u->GetSiteID() == EpcSiteNdxToUID(ASiteNdx);
        return atSite && EpcRejectionUsesElectricity(*u);
    });
}

// --- checks with messages ----------------------------------------------------------------------------------------------

bool TEnergyPlantCalc::IsAutoCalcPossible() const
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    for (TEnergyPlant* u : FProdUnits) {
        TOperState* st = u->State0();
        if (!st || st->PowerCurve().Count() == 0 || !fuels) continue;
        // A unit producing heat, cooling or electricity produces no fuel: only a resource
        // that another unit may take counts.
        bool producesResource = false;
        // Built-in carriers are skipped, and the loop ends as soon as one produced resource is
        // found.
        for (int32_t f = 0; f < fuels->FuelCount() && !producesResource; ++f)
            producesResource = !IsBuiltInFuelID(fuels->NdxToUid(f)) && u->FuelProductionByNdx(f);
        if (!producesResource) continue;
        TEnergyTypesColl& et = st->PowerCurve().Items(0).energyTypes();
        bool anyInput = false;
        // Input elements are found by the data name of the fuel, hence the translation from index
        // to name.
        for (int32_t f = 0; f < fuels->FuelCount() && !anyInput; ++f)
            anyInput = et.getInputelementByType(fuels->IndexToDataName(f)) != nullptr;
        if (!anyInput) continue;
        const TProjectID* p = EpcProjectID();
        // With the MILP solver selected the user is not disturbed, yet the answer remains false.
        // Without a project the message is shown as well.
        if (!p || !p->UseMilpSolver())
            axsShowMessage(
                QStringLiteral("AUTOMATIC CALCULATION NOT POSSIBLE!  Reason: There are fuel producing energy units in project "));
        return false;
    }
    return true;
}

// Looks for a producer of the demand type with a heat store at another site that receives a
// transmission of this type. With the unit at site 0, a store at site 1 and a transmission to site
// 1 the answer is true; with the store only at site 0 it is false. A single site has no
// transmission to warn about. The method shows nothing itself; the caller acts on the result.
bool TEnergyPlantCalc::RaiseMilpRegionBoilerWarning(TDemandType ADemType) const
{
    const int32_t siteCount = EpcSiteListCount();
    if (siteCount <= 1) return false;
    const TSitesDataCalc* sites = GetSitesDataCalc();
    const TTransmissionCalc* trans = GetTransmissionCalc();
    const uint32_t heat = DemandTypeToFuelId(int32_t(dtHeat));
    // Site s receives a transmission of the demand type.
    auto receives = [&](int32_t s) {
        if (!trans) return false;
        const uint32_t uid = sites->SiteNdxToUID(s);
        for (int32_t i = 0; i < trans->GetDataCount(); ++i) {
            const TTransmissionData* t = trans->GetData(i);
            if (t && t->DemandType() == ADemType && t->GetIsTransmittingTo(uid)) return true;
        }
        return false;
    };
    for (const TEnergyPlant* u : FProdUnits) {
        if (!EpcProducesDemandType(*u, ADemType)) continue;
        const int32_t own = sites->UIDToSiteNdx(u->GetSiteID());
        for (int32_t s = 0; s < siteCount; ++s)
            if (s != own && EpcStoresOfFuel(heat, s) > 0 && receives(s)) return true;
    }
    return false;
}

// --- maintenance hooks ----------------------------------------------------------------------------------------------------

namespace {
// Keeps the ids that name a production unit, in order (one 0 when none is left, the
// empty form of the list).
void EpcKeepUnitIds(TLongintAr& L, const TEnergyPlantCalc& Calc)
{
    // The ids to keep are gathered first, because the list is resized and overwritten below. From
    // 5, 9, 7 with unit 9 gone, 5 and 7 remain.
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < L.Count(); ++i) {
        const int32_t id = L.GetItem(i);
        // Ids are unsigned but stored as signed numbers. The cast to uint32_t restores large ones
        // that look negative, before they are widened to double for the lookup.
        if (id != 0 && Calc.UIDToEnergyPlantData(double(uint32_t(id)))) kept.push_back(id);
    }
    L.SetCount(std::max<int32_t>(int32_t(kept.size()), 1));
    // Provides the single 0 of the empty form; when ids were kept, the loop overwrites it at once.
    L.SetItem(0, 0);
    for (size_t i = 0; i < kept.size(); ++i) L.SetItem(int32_t(i), kept[i]);
}
}  // namespace

void TEnergyPlantCalc::OnAfterUnitDelete()
{
    // Comes before the loop, because the loop walks FProdUnits and checks ids against the
    // calculation object; both have to work on the state that is valid after the deletion.
    UpdateInternalData(0, 0);
    for (TEnergyPlant* u : FProdUnits) {
        TOperState* st = u->State0();
        if (!st) continue;
        EpcKeepUnitIds(st->OperOnlyNoProdIDs(), *this);
        EpcKeepUnitIds(st->OperOnlyProdIDs(), *this);
    }
}

// A new store is opened to the units that have its fuel among the outputs of state 0; the
// permissions of other units are left as they are. Fuel id 0 names no fuel and is ignored.
void TEnergyPlantCalc::OnAfterStorageAdd(uint32_t aFuelID)
{
    if (aFuelID == 0) return;
    for (TEnergyPlant* u : FProdUnits)
        if (u->State0() && EpcIdListHolds(u->State0()->FuelOutputIDs(), aFuelID)) u->SetAllowedStorage(aFuelID, true);
}

void TEnergyPlantCalc::OnAfterStorageDelete()
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!fuels) return;
    for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
        const uint32_t id = fuels->NdxToUid(f);
        // Only fuels whose last store is gone lose the permission. While one store of the fuel
        // remains, the units keep their setting for it.
        if (EpcStoresOfFuel(id, -1) != 0) continue;
        for (TEnergyPlant* u : FProdUnits) u->SetAllowedStorage(id, false);
    }
}

// Carries a renamed energy type into the power curves of state 0: the entry's name at each point
// and, where formulas are enabled, the calls inside that entry's input and output formulas.
void TEnergyPlantCalc::HandleDataNameChangeECU(const QString& OldName, const QString& NewName)
{
    // The name is searched together with its brackets, so renaming Gas changes "(Gas)" but leaves
    // "(Gas2)" alone.
    const QString oldCall = QLatin1Char('(') + OldName + QLatin1Char(')');
    const QString newCall = QLatin1Char('(') + NewName + QLatin1Char(')');
    for (TEnergyPlant* u : FProdUnits) {
        TOperState* st = u->State0();
        if (!st) continue;
        for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) {
            TEnergyTypesColl& et = st->PowerCurve().Items(i).energyTypes();
            for (int32_t e = 0; e < et.Count(); ++e) {
                TenergyType& entry = et.Items(e);
                if (entry.eName() != OldName) continue;
                entry.SeteName(NewName);
                if (!st->EnableFormulars()) continue;
                for (TPowerCurveElement* el : {&entry.Input(), &entry.Output()})
                    if (el->UseEX()) el->SetValueEx(ReplaceUntilGone(el->GetValueEx(), oldCall, newCall));
            }
        }
    }
}

// Moves the input and output time series of each unit from the old fuel name to the new one. The
// maps are keyed by name, so a series left under the old key would no longer be found by the new
// name.
void TEnergyPlantCalc::HandleDataNameChangeFuel(const QString& OldName, const QString& NewName)
{
    for (const auto& r : FEnergyPlantRes) {
        TEnergyPlant* u = r->InData();
        for (TFuelSeriesDic* d : {u->PowerInputTimeSeries.get(), u->PowerOutputTimeSeries.get()}) {
            // A unit may lack either map; the other one is still handled.
            if (!d) continue;
            // Taking the node out of the map allows the series to be moved instead of copied. The
            // assignment below replaces a series that already exists under the new name, where
            // inserting the node would have kept the existing one.
            auto node = d->extract(OldName);
            if (node.empty()) continue;
            node.key() = NewName;
            (*d)[NewName] = std::move(node.mapped());
        }
    }
}

}  // namespace kx
