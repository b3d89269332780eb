/*
 * Chooses an editor form name for a production-unit type, fills a newly created plant with the
 * presets of its type and builds the add-unit menu. The setup runs in stages: a switch for types
 * with their own presets, then collector coefficients, then default carriers. Types with a case in
 * that first switch have open editors stopped before the first write and their own node opened for
 * editing after the last. Calls to editors go through hooks that may be unset, in which case the
 * presets are still written.
 */
#include "editors/ECUCallbackMethods.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "sites/ECUsDatatypes.h"
#include "sites/EnergyCarrierIds.h"
#include "units/EnergyPlant.h"
#include "units/SolarUnitData.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kx {

// Types without a case, including values outside the enumeration, get the general editor, so an
// empty result arises for the fuel consumer alone.
QString UnitTypeToFormClassName(int32_t Type)
{
    switch (Type) {
        case puWindfarm: return QStringLiteral("TEUWindfarmfrm");
        case puSolarCollector: return QStringLiteral("TEUSolarHeatCollectorform");
        case puSolarPV: return QStringLiteral("TEUSolarVoltaicform");
        case puTubeSolarCollector: return QStringLiteral("TEUSolarHeatTubeCollectorform");
        case puElHeatPump: return QStringLiteral("TEUHeatPumpForm");
        case puElectrolyzer: return QStringLiteral("TEUElectrolyzerForm");
        case puFuelConsumer: return QString();
        default: return QStringLiteral("TEUProductionUnit");
    }
}

namespace {

// Ends editing in the open editors of the current alternative, so that the new unit
// is not written over by a form still holding another item.
void StopEditForms()
{
    TKVMain* alt = CurrentKVMain();
    if (alt && KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
}

// Node is the one made for the plant, but editing starts on the item that Node finds for it. With
// no node, no such item or no observer, nothing happens.
void StartEditNewItem(TEnergyPlant* Plant, TKVSubData* Node)
{
    if (!Node) return;
    TKVSubData* own = Node->GetItemByBaseData(Plant);
    if (own && DataTreeObservers().StartEdit) DataTreeObservers().StartEdit(own);
}

// Sizes the list to Ids and copies them in order. A boiler has no default input, so its fuel
// inputs stay as they were while its outputs become the one entry heat.
void SetIds(TLongWordAr& L, const std::vector<uint32_t>& Ids)
{
    if (Ids.empty()) return;  // keeps its single existing entry
    L.SetCount(int32_t(Ids.size()));
    for (size_t i = 0; i < Ids.size(); ++i) L.SetItem(int32_t(i), Ids[i]);
}

}  // namespace

// A plant without a first state still gets its plant-level presets; what belongs to the state is
// skipped. In each case of the first switch the writes must stay between StopEditForms and
// StartEditNewItem, so that the editor opens on finished presets.
void SetupNewProductionUnit(TEnergyPlant* Plant, TKVSubData* Node, int32_t Type)
{
    if (!Plant) return;
    TOperState* s = Plant->State0();
    switch (Type) {
        case puHeatExchanger:
            StopEditForms();
            Plant->SetAutoPrioType(aptCalc);
            if (s) {
                s->SetProductionUnitType(puHeatExchanger);
                s->SetMaxAllowedFunc(QStringLiteral("999999999"));
                // The flag is added to the others already set; the fuel consumer below clears the
                // same one and keeps the rest.
                s->SetControlFlags(s->ControlFlags() | kCtrlPartialLoad);
            }
            StartEditNewItem(Plant, Node);
            break;
        case puWindfarm:
            StopEditForms();
            if (s) s->SetProductionUnitType(puWindfarm);
            Plant->SetAutoPrioType(aptCalc);
            // Overwrites the list's single existing entry, so no SetCount comes first.
            if (s) s->FuelOutputIDs().SetItem(0, kElectricityFuelID);
            StartEditNewItem(Plant, Node);
            break;
        case puElHeatPump:
            StopEditForms();
            Plant->SetAutoPrioType(aptCalc);
            if (s) {
                s->SetProductionUnitType(puElHeatPump);
                s->FuelInputIDs().SetItem(0, kElectricityFuelID);
                s->FuelOutputIDs().SetItem(0, kHeatFuelID);
            }
            StartEditNewItem(Plant, Node);
            break;
        case puElectrolyzer:
            StopEditForms();
            if (s) s->SetProductionUnitType(puElectrolyzer);
            Plant->SetAutoPrioType(aptCalc);
            Plant->SetMustRunUnit(false);
            Plant->Electrolyzer().SetElectricityInputID(kElectricityFuelID);
            Plant->Electrolyzer().SetHeatOutputID(kHeatFuelID);
            StartEditNewItem(Plant, Node);
            break;
        case puFuelConsumer:
            StopEditForms();
            if (s) s->SetProductionUnitType(puFuelConsumer);
            Plant->SetAutoPrioType(aptCalc);
            if (s) s->SetControlFlags(s->ControlFlags() & ~kCtrlPartialLoad);
            StartEditNewItem(Plant, Node);
            break;
        default:
            // The range test must precede the cast to the enumeration. A CHP is left with the type
            // it has, and so is a plant of another kind than eptProdUnit. Solar units get their
            // type here as well, since they have no case above.
            if (Type != puCHP && Plant->EnergyPlantType() == eptProdUnit && s && Type >= 0 &&
                Type <= int32_t(puFuelConsumer))
                s->SetProductionUnitType(TProductionUnitType(Type));
            break;
    }
    // A collector field at its defaults yields heat: a common flat-plate collector's
    // coefficients (an efficiency and incidence modifier of 0 give nothing at all).
    if (Type == puSolarCollector || Type == puTubeSolarCollector) {
        // These values are plant data, so they are set even when the plant has no state.
        TSolarUnitData& sol = Plant->SolarUnit();
        sol.SetN0(kNewCollectorN0);
        sol.SetK0(kNewCollectorA1);
        sol.SetK1(kNewCollectorA2);
        sol.SetIncidenceAngleModSavedAsCoeff(true);
        sol.SetIncidenceAngleModCoef(kNewCollectorIamCoefficient);
        // The modifier at 50 degrees takes the tangent of half that angle: tan(25 degrees) is
        // about 0.466, its power 3.6 about 0.064, which leaves 0.936. It is stored beside the
        // coefficient, so the two must change together.
        sol.SetIncidenceAngleMod50(1 - std::pow(std::tan(25 * 3.141592653589793 / 180), kNewCollectorIamCoefficient));
    }
    // Default carriers of the general units and the chillers, in the order heat,
    // electricity, cooling.
    if (!s || Type < 0 || Type > int32_t(puFuelConsumer)) return;
    // The type was checked against the enumeration's range before this lookup. Groups other than 0
    // and 1 keep the carriers set so far.
    const int32_t group = ProductionUnitTypeGroup(Type);
    if (group != 0 && group != 1) return;
    std::vector<uint32_t> in, out;
    // The loop's order fixes the order of the entries: a CHP gets the outputs heat, then
    // electricity, and no input.
    for (uint32_t id : {kHeatFuelID, kElectricityFuelID, kCoolingFuelID}) {
        switch (Type) {
            case puCHP:
                if (id != kCoolingFuelID) out.push_back(id);
                break;
            case puBoiler:
            case puHeatExchanger:
                if (id == kHeatFuelID) out.push_back(id);
                break;
            case puElecboiler:
                if (id == kElectricityFuelID) in.push_back(id);
                if (id == kHeatFuelID) out.push_back(id);
                break;
            case puAbsorpCool:
                if (id == kHeatFuelID) in.push_back(id);
                if (id == kCoolingFuelID) out.push_back(id);
                break;
            case puElectricalCool:
                if (id != kCoolingFuelID) in.push_back(id);
                if (id == kCoolingFuelID) out.push_back(id);
                break;
            default: break;
        }
    }
    // A type without a case in the loop leaves both lists empty, and SetIds then keeps whatever
    // carriers the first switch wrote.
    SetIds(s->FuelInputIDs(), in);
    SetIds(s->FuelOutputIDs(), out);
}

std::vector<TAddUnitMenuEntry> AddUnitMenuEntries(bool WithUnits, bool WithRejections)
{
    std::vector<TAddUnitMenuEntry> links;
    std::array<int32_t, 4> counters{};
    // Inserts an entry at the end of its group: the position is the number of entries in all
    // groups up to and including its own. With only the four separators present, the first unit of
    // group 1 goes to position 2, just before the separator of group 2, and the next one to
    // position 3. Group indexes the counters, so it must lie in 0 to 3.
    auto insert = [&](TAddUnitMenuEntry E) {
        int64_t pos = 0;
        for (int32_t g = 0; g <= E.Group; ++g) pos += counters[size_t(g)];
        pos = std::min<int64_t>(pos, int64_t(links.size()));
        links.insert(links.begin() + pos, std::move(E));
        // E has been moved into the list by now, so its group is read from there.
        int32_t& c = counters[size_t(links[size_t(pos)].Group)];
        if (c == std::numeric_limits<int32_t>::max()) throw std::overflow_error("Integer overflow");
        ++c;
    };
    // The separators must go in first: each gives its group a count of 1, which places later items
    // behind it.
    for (int32_t g = 0; g < 4; ++g) insert({TAddUnitMenuEntry::Separator, g, ProductionUnitGroupName(g), 0});
    if (WithUnits)
        for (int32_t t = 0; t < int32_t(puFuelConsumer); ++t)
            insert({TAddUnitMenuEntry::Unit, ProductionUnitTypeGroup(t), ProductionUnitTypeName(t), t});
    if (WithRejections)
        for (int32_t k = 0; k < 3; ++k) insert({TAddUnitMenuEntry::Rejection, 3, RejectionTypeName(k), k});
    return links;
}

}  // namespace kx
