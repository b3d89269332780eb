/*
 * Keeps the unit texts of items and power-curve cells in step with the unit of their fuel. The two
 * free entry points check that the service exists and the fuel is known, then hand over to the
 * service. The service reads the new unit from the fuel itself, so the fuel must already hold its
 * new state when they are called, while the old unit has to come in as an argument. Both
 * operations then run the same two passes: first the items found in the document tree, then the
 * power-curve cells reached through a SitesServices hook.
 */
#include "sites/UnitUpdateService.h"

#include <QtCore/QCoreApplication>
#include <memory>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "foundation/QELDialogs.h"
#include "foundation/axsDialogs.h"
#include "sites/EnergyTypeUnitData.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/KXPropertyAttributes.h"
#include "sites/SitesServices.h"

namespace kx {

namespace {

// The slot is a function-local static, so it is built on first use and starts out empty; until
// creation and after release the getter gives nullptr.
std::unique_ptr<TUnitUpdateService>& UnitUpdateServiceSlot()
{
    static std::unique_ptr<TUnitUpdateService> instance;
    return instance;
}

// Gives nullptr both when there is no fuel calculation object and when that object has no entry
// for the id, so callers need one test only.
TFuels* KnownFuel(uint32_t FuelId)
{
    const TFuelDataCalc* calc = GetFuelDataCalc();
    return calc ? calc->GetDataUID(FuelId) : nullptr;
}

// Depth-first through a category's nodes and groups.
void VisitCarrierItems(TKVSubData& Node, uint32_t FuelId, bool Markets,
                       const std::function<void(TKVBaseData*)>& Callback)
{
    for (int32_t i = 0; i < Node.SubData().Count(); ++i) {
        TKVSubData& child = Node.SubData().Items(i);
        auto* item = dynamic_cast<TEnergyTypeUnitData*>(child.BaseData());
        // The cast fails for groups and other node kinds. They get no callback, but the descent
        // below still goes through them, so a matching item is found at any depth.
        if (item && item->FuelId() == FuelId) {
            // The wholesale test is an optional hook. Without it every market of the fuel is
            // visited.
            const auto& wholesale = SitesServices().IsWholesaleMarket;
            if (!Markets || !wholesale || wholesale(item)) Callback(item);
        }
        // Runs after the callback, so a parent is handled before its children, and also below
        // items bound to another fuel.
        VisitCarrierItems(child, FuelId, Markets, Callback);
    }
}

}  // namespace

TUnitUpdateService* UnitUpdateService()
{
    return UnitUpdateServiceSlot().get();
}
void CreateUnitUpdateService()
{
    // Creating again destroys the previous instance, so a pointer taken earlier from
    // UnitUpdateService() must not be kept across this call.
    UnitUpdateServiceSlot() = std::make_unique<TUnitUpdateService>();
}
void FreeUnitUpdateService()
{
    UnitUpdateServiceSlot().reset();
}

void UpdateUserDefinedUnitsOfFuel(uint32_t FuelId, const QString& OldUnit)
{
    TUnitUpdateService* service = UnitUpdateService();
    const TFuels* fuel = KnownFuel(FuelId);
    // An empty user unit stops here; otherwise matching power texts would be rewritten to a bare
    // "/h".
    if (service && fuel && !fuel->GetUserUnitString().isEmpty()) service->UpdateUserDefinedUnits(FuelId, OldUnit);
}

void SwitchBetweenUnitTypesOfFuel(uint32_t FuelId, const TStoredUnitState& AStoredUnitState)
{
    TUnitUpdateService* service = UnitUpdateService();
    if (service && KnownFuel(FuelId)) service->SwitchBetweenUnitTypes(FuelId, AStoredUnitState);
}

// Match chooses between two tests. With it, OldUnit "Sack" rewrites the energy text "SACK" and the
// power text "sack/h" but leaves "kWh" alone; without it OldUnit plays no part and any marked text
// unlike the new one is replaced.
void TUnitUpdateService::UpdateUnitStringsOfData(TKVBaseData* Data, const QString& OldUnit, const QString& NewUnit,
                                                 const QString& NewPowerUnit, bool Match) const
{
    if (!Data) return;
    const QString oldPower = OldUnit + QStringLiteral("/h");
    for (const TPropInfo* p : MarkedUnitStringProperties(Data->ClassType())) {
        const QString text = p->GetStr(*Data);
        // The energy marker is tested first, so a property carrying both markers is treated as an
        // energy unit.
        if (p->Markers & EnergyUnitAttr) {
            // The setter is called only on a text that passes the test, so without Match an item
            // already showing the new unit is left untouched.
            if (Match ? text.compare(OldUnit, Qt::CaseInsensitive) == 0 : text != NewUnit) p->SetStr(*Data, NewUnit);
        } else if (p->Markers & PowerUnitAttr) {
            if (Match ? text.compare(oldPower, Qt::CaseInsensitive) == 0 : text != NewPowerUnit)
                p->SetStr(*Data, NewPowerUnit);
        }
    }
}

void TUnitUpdateService::ForEachDataOfFuel(uint32_t FuelId, const std::function<void(TKVBaseData*)>& Callback) const
{
    // Without a current alternative there is no tree to walk and the callback is never called.
    TKVMain* alt = CurrentKVMain();
    if (!alt) return;
    // Demands, transmissions, markets (wholesale only), storages.
    for (int32_t baseId : {ridDemandCalc, ridTransmissionCalc, ridPriorityPeriodsCalc, ridStorageDataCalc})
        if (TKVSubData* node = alt->SubDataById(baseId))
            VisitCarrierItems(*node, FuelId, baseId == ridPriorityPeriodsCalc, Callback);
}

void TUnitUpdateService::ForEachPowerCurveElementOfFuel(
    uint32_t FuelId, const std::function<void(IPowerCurveUnitElement&)>& Callback) const
{
    // The cells are reached only through this hook; when it is not set, the cell pass does nothing
    // and the item pass still counts.
    if (const auto& walk = SitesServices().ForEachPowerCurveElementOfFuel) walk(FuelId, Callback);
}

void TUnitUpdateService::UpdateUserDefinedUnits(uint32_t FuelId, const QString& OldUnit)
{
    // Checked again here because the method is public and can be called without the entry point.
    const TFuels* fuel = KnownFuel(FuelId);
    if (!fuel) return;
    // The user unit and its power unit (the user unit + "/h").
    const QString newUnit = fuel->GetUserUnitString();
    const QString newPowerUnit = newUnit + QStringLiteral("/h");
    ForEachDataOfFuel(FuelId,
                      [&](TKVBaseData* d) { UpdateUnitStringsOfData(d, OldUnit, newUnit, newPowerUnit, true); });
    const QString oldPower = OldUnit + QStringLiteral("/h");
    ForEachPowerCurveElementOfFuel(FuelId, [&](IPowerCurveUnitElement& e) {
        // Unlike the item texts, a cell is compared with regard to letter case. Its choice of
        // whether to use its own text stays as it was, since the fuel keeps the same kind of unit.
        if (e.puAsString() == oldPower) e.SetpuAsString(newPowerUnit);
    });
}

void TUnitUpdateService::SwitchBetweenUnitTypes(uint32_t FuelId, const TStoredUnitState& AStoredUnitState)
{
    const TFuels* fuel = KnownFuel(FuelId);
    if (!fuel) return;
    // The fuel's present setting tells the direction of the switch: true means it has just moved
    // to its user unit.
    if (fuel->UseUserUnit()) {
        const QString newUnit = fuel->GetUserUnitString();
        const QString newPowerUnit = fuel->PowerUnitStr();
        // Match is false, so the empty old unit is not used for comparing, and texts naming any
        // unit are replaced.
        ForEachDataOfFuel(FuelId,
                          [&](TKVBaseData* d) { UpdateUnitStringsOfData(d, QString(), newUnit, newPowerUnit, false); });
        ForEachPowerCurveElementOfFuel(FuelId, [&](IPowerCurveUnitElement& e) {
            // A cell that already shows the new power unit is skipped whole, so its use-text flag
            // is not changed either.
            if (e.puAsString() != newPowerUnit) {
                e.SetpuAsString(newPowerUnit);
                e.SetUsepuAsString(false);
            }
        });
    } else {
        // The old name comes from the stored state, and only texts naming it are rewritten; an
        // item showing some other unit keeps it.
        const QString oldUnit = AStoredUnitState.StUserUnit;
        const QString newUnit = fuel->GeteuFuelEnergyStr();
        const QString newPowerUnit = fuel->puFuelEnergyStr();
        ForEachDataOfFuel(FuelId,
                          [&](TKVBaseData* d) { UpdateUnitStringsOfData(d, oldUnit, newUnit, newPowerUnit, true); });
        const QString oldPower = oldUnit + QStringLiteral("/h");
        ForEachPowerCurveElementOfFuel(FuelId, [&](IPowerCurveUnitElement& e) {
            if (e.puAsString() == oldPower) {
                e.SetpuAsString(newPowerUnit);
                e.SetUsepuAsString(true);
            }
        });
    }
    // The message appears after both passes, whether or not a text was changed, hence its "may
    // have changed".
    const QString text = QCoreApplication::translate(
        "UnitUpdateService",
        "%s has been changed unit definition type between \"other\" and \"in-built\" units. Note, model components "
        "using the resource may have changed their given measuring units.");
    // The %s is filled in after translation, so a translated sentence can place the fuel's name
    // where its grammar needs it.
    axsMessageDlg(QString(text).replace(QStringLiteral("%s"), fuel->GetDataName()), mtInformation, TMsgDlgButtons{mbOK},
                  0);
}

}  // namespace kx
