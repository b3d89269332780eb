// What the editors, the calculation and the reports ask of a unit: which energies it
// takes and gives, which items it uses and refers to, and how it follows renames.
#include <QtCore/QCoreApplication>

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/KVCUtils.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/UnitsServices.h"

namespace kx {

namespace {
QString QueryText(const char* S)
{
    return QCoreApplication::translate("EnergyPlant", S);
}

// A service that is not set counts as no market, the same as a count of 0.
bool NoWholesaleMarket()
{
    const auto& f = UnitsServices().WholesaleMarketCount;
    return !f || f() == 0;
}

bool IsSolarKind(TProductionUnitType T)
{
    return T == puSolarCollector || T == puSolarPV || T == puTubeSolarCollector;
}
}  // namespace

// Without the project's fuel calculation no ID is known, so ContainsFuelInput and
// ContainsFuelOutput then answer false for whatever they are asked.
bool TEnergyPlant::FuelKnownById(uint32_t Id) const
{
    TFuelDataCalc* f = GetFuelDataCalc();
    return f && f->GetDataUID(Id) != nullptr;
}

bool TEnergyPlant::CanUseThisInputEnergyType(const QString& Name) const
{
    const TOperState* st = State0();
    if (!st) return false;
    // One row that takes the energy is enough, even if the others don't. The fuel queries by index
    // below are narrower and look at the first row only.
    for (int32_t i = 0; i < st->PowerCurve().Count(); ++i)
        if (st->PowerCurve().Items(i).CanUseThisInputType(Name)) return true;
    return false;
}

bool TEnergyPlant::CanUseThisOutputEnergyType(const QString& Name) const
{
    const TOperState* st = State0();
    if (!st) return false;
    for (int32_t i = 0; i < st->PowerCurve().Count(); ++i)
        if (st->PowerCurve().Items(i).CanUseThisOutputType(Name)) return true;
    return false;
}

// --- capabilities --------------------------------------------------------------------------------

bool TEnergyPlant::Elproduction() const
{
    // The capability is found by name: the demand type's text is looked for among the rows'
    // outputs. The six queries that follow work the same way, with the direction and the type
    // changed.
    return IsProdUnit() && CanUseThisOutputEnergyType(UnitDemandTypeText(dtElectricity));
}
bool TEnergyPlant::ElConsumption() const
{
    return IsProdUnit() && CanUseThisInputEnergyType(UnitDemandTypeText(dtElectricity));
}
bool TEnergyPlant::CoolProduction() const
{
    return IsProdUnit() && CanUseThisOutputEnergyType(UnitDemandTypeText(dtCooling));
}
bool TEnergyPlant::Heatproduction() const
{
    return IsProdUnit() && CanUseThisOutputEnergyType(UnitDemandTypeText(dtHeat));
}
bool TEnergyPlant::ProcHeatproduction() const
{
    return IsProdUnit() && CanUseThisOutputEnergyType(UnitDemandTypeText(dtProcHeat));
}
bool TEnergyPlant::HeatConsumption() const
{
    return IsProdUnit() && CanUseThisInputEnergyType(UnitDemandTypeText(dtHeat));
}
bool TEnergyPlant::ProcHeatConsumption() const
{
    return IsProdUnit() && CanUseThisInputEnergyType(UnitDemandTypeText(dtProcHeat));
}

bool TEnergyPlant::FuelProductionByNdx(int32_t Ndx) const
{
    const TOperState* st = State0();
    TFuelDataCalc* f = GetFuelDataCalc();
    if (!IsProdUnit() || !st || st->PowerCurve().Count() == 0 || !f) return false;
    // The index is turned into the fuel's name, as the curves know their carriers by name. Ndx is
    // not checked here; the callers in this file stay within 0 to FuelCount() - 1.
    return st->PowerCurve().Items(0).CanUseThisOutputType(f->IndexToDataName(Ndx));
}

bool TEnergyPlant::FuelConsumptionByNdx(int32_t Ndx) const
{
    const TOperState* st = State0();
    TFuelDataCalc* f = GetFuelDataCalc();
    if (!IsProdUnit() || !st || st->PowerCurve().Count() == 0 || !f) return false;
    return st->PowerCurve().Items(0).CanUseThisInputType(f->IndexToDataName(Ndx));
}

bool TEnergyPlant::FuelProduction() const
{
    TFuelDataCalc* f = GetFuelDataCalc();
    // The test of f is part of the loop condition, so a missing fuel calculation simply gives no
    // turns and the answer false.
    for (int32_t j = 0; f && j < f->FuelCount(); ++j)
        if (FuelProductionByNdx(j)) return true;
    return false;
}

bool TEnergyPlant::FuelConsumption() const
{
    TFuelDataCalc* f = GetFuelDataCalc();
    for (int32_t j = 0; f && j < f->FuelCount(); ++j)
        if (FuelConsumptionByNdx(j)) return true;
    return false;
}

int32_t TEnergyPlant::ActivePowerCurveColumns() const
{
    // Each capability counts for one column, and all fuels of a direction share one: a unit that
    // burns two fuels and gives heat and electricity counts 1 + 1 + 1 = 3.
    return int32_t(Elproduction()) + int32_t(Heatproduction()) + int32_t(ProcHeatproduction()) +
           int32_t(ElConsumption()) + int32_t(CoolProduction()) + int32_t(HeatConsumption()) +
           int32_t(ProcHeatConsumption()) + int32_t(FuelProduction()) + int32_t(FuelConsumption());
}

// CalcNPCPriority adds this to the payments' sum, which keeps the two kinds of chiller apart from
// each other and from other units. A sum of -250 becomes 999999750 for an absorption chiller and
// 1000999750 for an electrical one. Both bands lie between HighLowPrioValue's cooling results for
// high (999000000 plus index) and low (2000000000 minus index), so ordinary sums stay between the
// fixed priorities.
int32_t TEnergyPlant::GetPrioBand() const
{
    switch (PUType()) {
        case puAbsorpCool: return 1000000000;
        case puElectricalCool: return 1001000000;
        default: return 0;
    }
}

bool TEnergyPlant::NPCPerCooling() const
{
    // Chillers count per cooling whatever their curve says. Another unit does so only if cooling
    // comes without heat and process heat; one that gives both cooling and heat is calculated as
    // ectNPO, not ectNPOCool.
    if (PUType() == puAbsorpCool || PUType() == puElectricalCool) return true;
    return CoolProduction() && !Heatproduction() && !ProcHeatproduction();
}

bool TEnergyPlant::HasMaxAllowed(bool AUserDefinedStrategy, bool ACooling) const
{
    // A unit that takes no energy has nothing that could be limited, so it is out before the kind
    // or the strategy is looked at.
    if (!ElConsumption() && !HeatConsumption() && !ProcHeatConsumption() && !FuelConsumption()) return false;
    if (ACooling) return PUType() == puAbsorpCool;
    bool result = false;
    const TOperState* st = State0();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const auto& produced = SitesServices().FuelProducedByEnergyUnit;
    // Looks for an input fuel that some unit of the project produces. If the service is not set
    // the search is skipped, and the fallbacks below decide alone.
    if (st && st->PowerCurve().Count() > 0 && fuels && produced) {
        const TEnergyTypesColl& et = st->PowerCurve().Items(0).energyTypes();
        for (int32_t i = 0; i < et.Count() && !result; ++i) {
            const TenergyType& e = et.Items(i);
            if (!e.IsFuel()) continue;
            const uint32_t id = fuels->DataNameToUid(e.eName());
            // An ID of 0 is a name without a fuel. The ID is resolved before the service is asked,
            // so the service gets only fuels that exist.
            if (id != 0 && fuels->GetDataUID(id) && produced(id)) result = true;
        }
    }
    if (!result) result = ProcHeatConsumption() || HeatConsumption() || FuelProduction();
    // Consumed electricity counts only when there is no wholesale market. The fallbacks run one
    // after the other, and each is tried only while the result is still false.
    if (!result && NoWholesaleMarket()) result = ElConsumption();
    if (!result && AUserDefinedStrategy) result = PUType() == puAbsorpCool;
    return result;
}

TMaxAlReason TEnergyPlant::MaxAllowedReason() const
{
    const auto& userDefined = UnitsServices().StrategyUserDefined;
    // With a user-defined strategy an absorption chiller has this reason at once, before its fuels
    // and heat are looked at. A strategy service that is not set counts as not user-defined.
    if (PUType() == puAbsorpCool && userDefined && userDefined()) return marAbsorpCool;
    TMaxAlReason r = marNone;
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const auto& produced = SitesServices().FuelProducedByEnergyUnit;
    for (int32_t j = 0; fuels && j < fuels->FuelCount(); ++j) {
        if (!CanUseThisInputEnergyType(fuels->IndexToDataName(j))) continue;
        // For one fuel the order of the branches is the order of precedence: a fuel produced in
        // the project comes before process heat, process heat before heat, and a missing market
        // last.
        if (produced && produced(fuels->NdxToUid(j)))
            r = marFuelProduction;
        else if (ProcHeatConsumption())
            r = marProcHeat;
        else if (HeatConsumption())
            r = marHeat;
        else if (NoWholesaleMarket())
            r = marElecNoMarket;
    }
    return r;
}

bool TEnergyPlant::IsHeatExchanger() const
{
    if (!State0()) return false;
    if (PUType() == puHeatExchanger) return true;
    // A user-defined unit counts as an exchanger by what flows through it: process heat in, heat
    // out, and none of the other electricity, heat or cooling flows. Fuels play no part in the
    // test.
    if (PUType() == puUserDefined)
        return Heatproduction() && ProcHeatConsumption() && !Elproduction() && !ElConsumption() && !CoolProduction() &&
               !HeatConsumption() && !ProcHeatproduction();
    return false;
}

bool TEnergyPlant::BlowOffAllowedInAnyPriority(TDemandType ADemandType) const
{
    TBlowOffStrategy s;
    switch (ADemandType) {
        case dtHeat: s = FHeatBlowOffStrategy; break;
        case dtCooling: s = FCoolingBlowOffStrategy; break;
        case dtProcHeat: s = FProcHeatBlowOffStrategy; break;
        default: return false;
    }
    // Blow-off limited to negative priorities is enough for a yes.
    return s == bosAll || s == bosOnlyNegative;
}

void TEnergyPlant::SetBlowOffAllowedInAllPriorities(TDemandType ADemandType, bool Value)
{
    // This writes only the two ends of the scale. Reading bosOnlyNegative through
    // BlowOffAllowedInAnyPriority gives true, and writing that true back here would widen it to
    // bosAll.
    const TBlowOffStrategy s = Value ? bosAll : bosNone;
    switch (ADemandType) {
        case dtHeat: SetHeatBlowOffStrategy(s); break;
        case dtCooling: SetCoolingBlowOffStrategy(s); break;
        case dtProcHeat: SetProcHeatBlowOffStrategy(s); break;
        default: break;
    }
}

QString TEnergyPlant::getMyElecEnergyType() const
{
    const auto& f = SitesServices().MarketEnergyType;
    return f ? f(FElectricityMarketID) : QString();
}

TKVBaseData* TEnergyPlant::HistoryTS(const QString& EnergyTypeName) const
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return nullptr;
    // A negative index means that no history series is mapped to this energy type; HasHistory
    // rests on the null returned for it.
    const int32_t n = ext->GetWeatherNdxFromTSHistMapList(FTSHistMapList, EnergyTypeName);
    return n >= 0 ? ext->GetWeather(n) : nullptr;
}

bool TEnergyPlant::HasHistory(const QString& EnergyTypeName) const
{
    return HistoryTS(EnergyTypeName) != nullptr;
}

double TEnergyPlant::optiAnnuitizedSpecInvestCost() const
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    // Without project data the interest rate goes in as 0. The annuity factor spreads the specific
    // investment over the lifetime: a factor of 0.08 turns 1000 per unit into 80.
    const double rate = pid && pid->GetData() ? pid->GetData()->OptiAnnuityInterestRate() : 0;
    return FOptiSpecInvestmentPerUnit * AnnuityFactor(rate, FOptiLifeTime);
}

void TEnergyPlant::SetRestrictElProdToOwnDemands(bool Value)
{
    TOperState* st = State0();
    if (!st) return;
    // Only this one flag is set or taken out, and the state's other control flags pass through
    // unchanged. The unit is marked as changed even if the flag already had the value.
    st->SetControlFlags(Value ? (st->ControlFlags() | kCtrlProdToOwnElDemand)
                              : (st->ControlFlags() & ~kCtrlProdToOwnElDemand));
    SetCalcChanged(true);
    SetChanged(true);
}

// --- markets ------------------------------------------------------------------------------------------

uint32_t TEnergyPlant::GetElecMarketID() const
{
    // The stored ID is hidden, not erased, while there is no market, so it shows again once one
    // exists. GetElecMarket looks up the stored ID directly.
    return NoWholesaleMarket() ? 0 : FElectricityMarketID;
}

TKVBaseData* TEnergyPlant::GetElecMarket() const
{
    const auto& f = UnitsServices().WholesaleMarket;
    return f ? f(FElectricityMarketID) : nullptr;
}

// --- fuels ----------------------------------------------------------------------------------------------

bool TEnergyPlant::ContainsFuelInput(uint32_t aFuelID) const
{
    // An ID the project no longer has is refused first, so it does not match even if the unit
    // still holds it in a list.
    if (!FuelKnownById(aFuelID)) return false;
    // A rejection unit keeps its energies in its own data as well. The electricity input counts
    // only while the unit consumes electricity; otherwise its ID may be set without being in use.
    // If neither matches, the state's list is still searched.
    if (FEnergyPlantType == eptRejection) {
        if (FRejectionData->FuelID() == aFuelID) return true;
        if (FRejectionData->HasElConsumption() && FRejectionData->ElecInputID() == aFuelID) return true;
    }
    const TOperState* st = State0();
    if (!st) return false;
    for (int32_t i = 0; i < st->FuelInputIDs().Count(); ++i)
        if (st->FuelInputIDs()[i] == aFuelID) return true;
    return false;
}

bool TEnergyPlant::ContainsFuelOutput(uint32_t aFuelID) const
{
    const TOperState* st = State0();
    if (!st || !FuelKnownById(aFuelID)) return false;
    for (int32_t i = 0; i < st->FuelOutputIDs().Count(); ++i)
        if (st->FuelOutputIDs()[i] == aFuelID) return true;
    return false;
}

std::vector<TFuelColorPair> TEnergyPlant::GetOutputFuels()
{
    std::vector<TFuelColorPair> r;
    const TOperState* st = State0();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!st || !fuels) return r;
    // IDs without a fuel are passed over, and the order of the state's list is kept. FuelName is
    // not filled here, while GetInputFuels does fill it.
    for (int32_t i = 0; i < st->FuelOutputIDs().Count(); ++i)
        if (TFuels* f = fuels->GetDataUID(st->FuelOutputIDs()[i])) {
            TFuelColorPair p;
            p.FuelID = f->UniqueID();
            p.Color = f->Color();
            r.push_back(p);
        }
    return r;
}

std::vector<TFuelColorPair> TEnergyPlant::GetInputFuels()
{
    std::vector<uint32_t> ids;
    if (FEnergyPlantType == eptRejection) {
        // These IDs are collected unchecked because the last loop looks each one up again and
        // drops those without a fuel. They come before the state's inputs, and an ID present in
        // both places is returned twice.
        ids.push_back(FRejectionData->FuelID());
        if (FRejectionData->HasElConsumption()) ids.push_back(FRejectionData->ElecInputID());
    }
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (const TOperState* st = State0())
        for (int32_t i = 0; i < st->FuelInputIDs().Count(); ++i)
            if (fuels && fuels->GetDataUID(st->FuelInputIDs()[i])) ids.push_back(st->FuelInputIDs()[i]);
    std::vector<TFuelColorPair> r;
    for (uint32_t id : ids)
        if (TFuels* f = fuels ? fuels->GetDataUID(id) : nullptr) {
            TFuelColorPair p;
            p.Color = f->Color();
            p.FuelID = id;
            p.FuelName = f->GetDataName();
            r.push_back(p);
        }
    return r;
}

int32_t TEnergyPlant::GetNewColor() const
{
    const auto& paletteFn = ExtCondServices().DiagramPalette;
    const std::vector<int32_t> palette = paletteFn ? paletteFn() : std::vector<int32_t>{};
    if (palette.empty()) return 0;
    const std::vector<TEnergyPlant*> units = ProductionUnitsOfCurrentAlternative();
    for (int32_t c : palette) {
        bool used = false;
        // The unit's own colour does not count as used, so it may be given the colour it already
        // has. With a palette of 1, 2, 3 and other units on 1 and 3 the answer is 2; if all are
        // taken it is the first entry, and 0 without a palette.
        for (const TEnergyPlant* u : units)
            if (u != this && u->Color() == c) used = true;
        if (!used) return c;
    }
    return palette.front();
}

void TEnergyPlant::GetUsedEnergyTypesForPresentation(QStringList& ASL) const
{
    // The list is added to, not cleared, and a text already in it is skipped, so one list can
    // gather the energies of several units.
    auto add = [&](const QString& s) {
        if (!ASL.contains(s)) ASL << s;
    };
    if (Heatproduction()) add(QueryText("Heat production"));
    if (HeatConsumption()) add(QueryText("Heat consumption"));
    if (ProcHeatproduction()) add(QueryText("Process heat production"));
    if (ProcHeatConsumption()) add(QueryText("Process Heat consumption"));
    if (Elproduction()) add(QueryText("Electric production"));
    if (ElConsumption()) add(QueryText("Electric consumption"));
    if (CoolProduction()) add(QueryText("Cooling production"));
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!fuels) return;
    bool anyProducing = false;
    const auto& produced = SitesServices().FuelProducedByEnergyUnit;
    for (int32_t j = 0; produced && j < fuels->FuelCount(); ++j)
        if (produced(fuels->NdxToUid(j))) anyProducing = true;
    // Whether fuel names get a suffix depends on the whole project, not on this unit: once any
    // fuel is produced by a unit, a bare name would not tell the direction. A fuel named Gas is
    // then listed as "Gas consumption", otherwise just as "Gas".
    const QString prodSuffix = anyProducing ? QLatin1Char(' ') + QueryText("production") : QString();
    const QString consSuffix = anyProducing ? QLatin1Char(' ') + QueryText("consumption") : QString();
    for (int32_t j = 0; j < fuels->FuelCount(); ++j)
        if (FuelProductionByNdx(j)) add(fuels->IndexToDataName(j) + prodSuffix);
    for (int32_t j = 0; j < fuels->FuelCount(); ++j)
        if (FuelConsumptionByNdx(j)) add(fuels->IndexToDataName(j) + consSuffix);
}

void TEnergyPlant::FreeAndNillFormularInPowercurves()
{
    // The rows stay and lose only their expressions; after this a cell's formula is no longer
    // there to be evaluated until it is compiled again.
    if (TOperState* st = State0())
        for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) st->PowerCurve().Items(i).FreeExpressions();
    ClearPartsCalculationData();
}

// --- used items --------------------------------------------------------------------------------------------

void TEnergyPlant::GetMyUsedTSList(bool All)
{
    QList<TKVBaseData*>& list = MyUsedTSList();
    list.clear();
    // With All false, a unit of fixed high or low priority reports no series, even if its curve
    // formulas name some. The list has been cleared before, so no earlier result remains.
    if (!All && (FAutoPrioType == aptHigh || FAutoPrioType == aptLow)) return;
    if (!IsProdUnit() || !State0()) return;
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    const TOperState& st = *State0();
    const TProductionUnitType t = st.ProductionUnitType();
    const QStringList hp = t == puElHeatPump ? HeatPumpFormulaTexts() : QStringList();
    for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
        TExtCondWeather* w = ext->GetWeather(i);
        const QString sym = ext->GetWeatherSymbol(i);
        bool use = false;
        // Symbols in the curve count only for kinds that are described by their curve formulas.
        // Solar units, wind farms, heat pumps and electrolysers are left out here: the first two
        // are matched by the series IDs of their parts, and only with All, the heat pump by its
        // own formula texts. Electrolysers have no branch and add no series.
        if (st.EnableFormulars() && t != puWindfarm && !IsSolarKind(t) && t != puElHeatPump && t != puElectrolyzer &&
            IsSymbolUsedInPowerCurve(sym))
            use = true;
        else if (All && IsSolarKind(t) &&
                 (int32_t(w->UniqueID()) == FSolarUnit->AmbientWeatherTSID() ||
                  int32_t(w->UniqueID()) == FSolarUnit->DiffuseRadTSID() ||
                  int32_t(w->UniqueID()) == FSolarUnit->DirectOrAggregatedRadTSID()))
            use = true;
        else if (All && t == puWindfarm && w->UniqueID() == WindFarmTSID())
            use = true;
        else if (t == puElHeatPump)
            for (const QString& f : hp)
                if (FormulaUsesSymbol(f.toLower(), sym)) use = true;
        // The test on the list keeps a series from being entered twice.
        if (use && !list.contains(w)) list << w;
    }
}

void TEnergyPlant::GetMyUsedDemandList()
{
    QList<TKVBaseData*>& list = MyUsedDemandList();
    list.clear();
    if (!IsProdUnit() || !State0()) return;
    const auto& svc = UnitsServices();
    // All three services are needed, as the loop counts, compares and fetches with them; if one is
    // not set the list stays empty. The fixed priority, which can empty the list of series, has no
    // influence here.
    if (!svc.DemandCount || !svc.DemandSymbol || !svc.DemandItem) return;
    const TOperState& st = *State0();
    const TProductionUnitType t = st.ProductionUnitType();
    const QStringList hp = t == puElHeatPump ? HeatPumpFormulaTexts() : QStringList();
    for (int32_t i = 0; i < svc.DemandCount(); ++i) {
        const QString sym = svc.DemandSymbol(i);
        bool use = st.EnableFormulars() && t != puWindfarm && !IsSolarKind(t) && t != puElHeatPump &&
                   t != puElectrolyzer && IsSymbolUsedInPowerCurve(sym);
        // The texts are there only for a heat pump, so for other kinds this loop has no turns and
        // the curve's answer stands.
        for (const QString& f : hp)
            if (!use && FormulaUsesSymbol(f.toLower(), sym)) use = true;
        if (use)
            if (TKVBaseData* d = svc.DemandItem(i)) list << d;
    }
}

void TEnergyPlant::GetMyUsedTSInStrategyList()
{
    // Cleared before the early return, so a unit without a state ends with an empty list and not
    // with that of an earlier call.
    MyUsedTSInStrategyList.clear();
    TExtCondCalc* ext = GetExtCondCalc();
    const TOperState* st = State0();
    if (!ext || !st) return;
    const QStringList bids = ConnectedMarketBiddingFormulas();
    for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
        TExtCondWeather* w = ext->GetWeather(i);
        const QString sym = ext->GetWeatherSymbol(i);
        if (FormulaUsesSymbol(st->PriorityFunc(), sym) || FormulaUsesSymbol(st->MaxAllowedFunc(), sym)) {
            MyUsedTSInStrategyList << w;
            // A series found in the priority or the limit is done with; going on to the bids could
            // enter it again.
            continue;
        }
        for (const QString& b : bids)
            if (FormulaUsesSymbol(b, sym)) MyUsedTSInStrategyList << w;
    }
}

QList<TKVBaseData*> TEnergyPlant::GetReferencesToOtherBaseData()
{
    QList<TKVBaseData*> refs;
    TFuelDataCalc* fuels = GetFuelDataCalc();
    // The fuel lists of a rejection unit's state are not taken as references. For other units,
    // inputs come first and then outputs, so a fuel in both lists appears twice.
    if (FEnergyPlantType != eptRejection && fuels)
        if (const TOperState* st = State0()) {
            for (int32_t i = 0; i < st->FuelInputIDs().Count(); ++i)
                if (TFuels* f = fuels->GetDataUID(st->FuelInputIDs()[i])) refs << f;
            for (int32_t i = 0; i < st->FuelOutputIDs().Count(); ++i)
                if (TFuels* f = fuels->GetDataUID(st->FuelOutputIDs()[i])) refs << f;
        }
    // This refills the unit's own list of used series with All set, so a caller who relies on the
    // narrower list has to call GetMyUsedTSList(false) again afterwards.
    GetMyUsedTSList(true);
    refs << MyUsedTSList();
    return refs;
}

// --- renames --------------------------------------------------------------------------------------------------

namespace {
void RenameInCurves(TOperState* St, uint32_t OldID, uint32_t NewID, const QString& OldSym, const QString& NewSym)
{
    // A unit without a first state has no curves to follow the rename, so the handlers below can
    // pass State0() on untested.
    if (!St) return;
    for (int32_t i = 0; i < St->PowerCurve().Count(); ++i)
        St->PowerCurve().Items(i).HandleDataIdChange(OldID, NewID, OldSym, NewSym);
}
}  // namespace

void TEnergyPlant::HandleWeatherDataIdChange(uint32_t OldID, uint32_t NewID, const QString& OldSym,
                                             const QString& NewSym)
{
    RenameInCurves(State0(), OldID, NewID, OldSym, NewSym);
    // The curves are not the only place for a weather series: the wind farm and the solar part
    // hold its ID, and the heat pump handles the change itself. Without this call they would still
    // refer to OldID.
    HandleWeatherIdInParts(OldID, NewID, OldSym, NewSym);
}

void TEnergyPlant::HandleFuelDataIdChange(uint32_t OldID, uint32_t NewID, const QString& OldSym, const QString& NewSym)
{
    RenameInCurves(State0(), OldID, NewID, OldSym, NewSym);
}

void TEnergyPlant::HandleDemandDataIdChange(uint32_t OldID, uint32_t NewID, const QString& OldSym,
                                            const QString& NewSym)
{
    RenameInCurves(State0(), OldID, NewID, OldSym, NewSym);
}

void TEnergyPlant::HandleECUDataIdChange(uint32_t OldID, uint32_t NewID, const QString& OldSym, const QString& NewSym)
{
    TOperState* st = State0();
    if (!st) return;
    // The state can name another unit in two conditions, each tested on its own because both may
    // hold the same ID. The curves follow last, since their formulas can refer to a unit too.
    if (st->OperOnlyNoProdID() == OldID) st->SetOperOnlyNoProdID(NewID);
    if (st->OperOnlyProdID() == OldID) st->SetOperOnlyProdID(NewID);
    RenameInCurves(st, OldID, NewID, OldSym, NewSym);
}

// The unit holds its market by ID alone, so the symbols are not needed and their parameters stay
// unnamed.
void TEnergyPlant::HandleElMarketDataIdChange(uint32_t OldID, uint32_t NewID, const QString&, const QString&)
{
    if (FElectricityMarketID == OldID) FElectricityMarketID = NewID;
}

}  // namespace kx
