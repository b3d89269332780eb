// Editing one item in the modal data dialog, and carrying the edit to the item's
// counterparts in the other alternatives.
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "foundation/KXAppContext.h"

namespace kx {

namespace {

// A modified project identification keeps its own data but follows the reference's
// choice of modules: every alternative calculates with the same module.
void CopyModuleSelection(TKVBaseData& Dest, const TKVBaseData& Source)
{
    // Both casts are checked, so a pair in which either item is not a TProjectID stays as it is.
    // All other data of Dest is left alone.
    auto* d = dynamic_cast<TProjectID*>(&Dest);
    auto* s = dynamic_cast<const TProjectID*>(&Source);
    if (!d || !s) return;
    d->SetDesignModuleSelected(s->DesignModuleSelected());
    d->SetInvestModuleSelected(s->InvestModuleSelected());
    d->SetBudgetModuleSelected(s->BudgetModuleSelected());
    d->SetOperationModuleSelected(s->OperationModuleSelected());
    d->SetProcessModuleSelected(s->ProcessModuleSelected());
    d->SetNetworkModuleSelected(s->NetworkModuleSelected());
}

}  // namespace

// The node's own method works on CurrentKVMain(), not on this object, which is only checked for
// having a root node.
bool TKVMain::StartEditInDlg(TKVSubData* SD)
{
    return FRoot.Count() > 0 && SD && SD->StartEditInDlg();
}

bool TKVSubData::StartEditInDlg()
{
    if (!HasEditableData()) return false;
    TKVMain* cur = CurrentKVMain();
    if (!cur) return false;
    const TKVMainHooks& h = KVMainHooks();
    KVMainList().StopEditFormsAll();
    // The backup has to come before the item's flag is cleared for the dialog; afterwards the
    // earlier value would be lost and could not be restored on cancel.
    cur->BackupDataChanged();
    TKVBaseData* item = FBaseData.get();
    bool ok = false;
    QString newName;
    auto finish = [&] {
        if (!ok) {
            // Nothing was edited: the items keep the changed flags they had, or the
            // project would forget unsaved edits made before the dialog.
            cur->RestoreDataChanged(nullptr);
            return;
        }
        cur->RestoreDataChanged([cur](TKVBaseData* bd) { cur->PropagateEditToAlternatives(bd); });
        // With automatic updating the errors of the alternatives are refreshed together; otherwise
        // just this node gets a new status.
        if (cur->FUpdateAutomatic)
            cur->UpdateErrorInAlternatives();
        else
            StatusVal = GetStatus();
        if (NeighbourServices().RedrawGraphicalComponents) NeighbourServices().RedrawGraphicalComponents(false);
    };
    TryFinally([&] {
        if (item) item->SetChanged(false);
        QString entered;
        ok = h.RunDataDialog && h.RunDataDialog(this, entered);
        if (ok) {
            Fresh = false;
            // The new name is only noted here and applied after the finish step, so the edit is
            // carried over while the item still has its old name. The present name is trimmed for
            // the comparison: "Pump " against an entered "Pump" is no rename.
            if (!entered.isEmpty() && item && entered != item->GetDataName().trimmed()) newName = entered;
            if (h.UpdateWarningListVisibility) h.UpdateWarningListVisibility();
            cur->UpdateErrorListVisibility();
            if (h.Backup) h.Backup(false);
            const TKVSubData* parent = GetOwner();
            if (parent && parent->BaseID() == 375 && h.CreateAndAddGraphicalComponents)
                h.CreateAndAddGraphicalComponents(this, false);
            if (h.ValidateNodeGraphicalComponents) h.ValidateNodeGraphicalComponents(this);
        }
    }, finish);
    if (!newName.isEmpty() && (!h.TestNameOK || h.TestNameOK(newName, this, true)))
        cur->SetName(this, newName, false, false, true);
    // A data form that shows the node reads what the dialog wrote, or its next write
    // would put its older values back.
    if (ok && h.RefreshDataForm) h.RefreshDataForm(this);
    if (h.Refreshdata) h.Refreshdata();
    return ok;
}

// An edit outside the reference stays there: it marks the item as modified, and that mark later
// keeps the reference's edits away from it. An edit in the reference is assigned to each unmarked
// counterpart.
void TKVMain::PropagateEditToAlternatives(TKVBaseData* Item)
{
    if (!Item) return;
    if (!IsReference()) {
        Item->SetModifiedInAlternative(true);
        return;
    }
    const TNeighbourServices& ns = NeighbourServices();
    const bool reading = MainWindowState().DuringReadProject;
    const bool xml = KXAppContext().XMLModCMD();
    TKVMainList& list = KVMainList();
    TCurrentKVMainGuard guard;
    // Index 0 is the reference, which already holds the edit.
    for (int32_t i = 1; i < list.Count(); ++i) {
        TKVMain* alt = list.Items(i);
        SetCurrentKVMain(alt);
        TKVSubData* C = alt->GetSubDataByIdAndBaseData(Item);
        TKVBaseData* c = C ? C->BaseData() : nullptr;
        if (!c || c->ModifiedInAlternative()) {
            if (c && C->BaseID() == 100) CopyModuleSelection(*c, *Item);
            continue;
        }
        const QString& K = C->DataClassName();
        const bool weather = K == QLatin1String("TExtCondWeather");
        const bool demand = K == QLatin1String("TDemandData");
        const bool storage = K == QLatin1String("TStStorageFuelData");
        // While a project is read only the weather series need their copies refreshed.
        if (reading && !weather) continue;
        // Id, symbol and fuel are read before Assign overwrites them, because the updates below
        // need the old value beside the new one.
        const uint32_t oldId = c->UniqueID();
        const QString oldSymbol = GetItemSymbol(*c);
        const uint32_t oldFuel = storage ? FuelIdOfItem(c) : 0;
        const bool calcChanged = c->GetCalcChanged();
        if (!xml) c->PreSetData();
        c->Assign(*Item);
        if (!xml) c->PostSetData();
        // A recalculation still pending in the counterpart must survive the assignment: true there
        // and false in the reference item gives true.
        c->SetCalcChanged(calcChanged || Item->GetCalcChanged());
        if (c->GetPrimaryGraphComponents().Count() > 0) c->GetPrimaryGraphComponents().Redraw();
        // During reading, a weather counterpart gets the data and a redraw, but no symbol, fuel or
        // register update.
        if (reading) continue;
        if (weather) {
            alt->WeatherSymbolUpdateAnyWhere(oldId, Item->UniqueID(), oldSymbol, GetItemSymbol(*Item));
            if (!xml && ns.UpdateCalcTimeSeriesPrecedentOnWeatherData) ns.UpdateCalcTimeSeriesPrecedentOnWeatherData(c);
        } else if (demand) {
            alt->WeatherSymbolUpdateAnyWhere(oldId, Item->UniqueID(), oldSymbol, GetItemSymbol(*Item));
            if (!xml && ns.CollateDemand) ns.CollateDemand(Item->UniqueID());
        } else if (storage) {
            const uint32_t newFuel = FuelIdOfItem(c);
            // Storage hooks run as a delete followed by an add, and only when the fuel id really
            // differs; other storage edits leave them alone.
            if (newFuel != oldFuel) {
                if (ns.OnAfterStorageDelete) ns.OnAfterStorageDelete();
                if (ns.OnAfterStorageAdd) ns.OnAfterStorageAdd(newFuel);
            }
        }
        alt->RootDataRegister().UpdateInternalData(0, 0);
    }
}

}  // namespace kx
