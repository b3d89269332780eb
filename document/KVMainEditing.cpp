// New, copied, inserted, deleted and moved nodes of an alternative's tree, carried into
// the other alternatives on the counterparts (same unique id) unless those are marked
// modified there. Tree views and dialogs follow through the observers and hooks.
#include "document/KVMain.h"
#include "document/GraphicalComponent.h"
#include "document/KVConnection.h"
#include "document/NeighbourServices.h"
#include "document/ObjectStreaming.h"
#include "platform/stream/Streams.h"

#include <algorithm>

namespace kx {

namespace {

void RefreshRegister(TKVMain& M) { M.RootDataRegister().UpdateInternalData(0, 0); }

// The calculation-side object under a fixed id refreshes, when the alternative has one.
void RefreshObject(TKVMain& M, int32_t Id, TDateTime CalcBegin, TDateTime CalcEnd)
{
    if (TRootBaseData* obj = M.RootDataRegister().GetFromId(Id)) obj->UpdateInternalData(CalcBegin, CalcEnd);
}

// The data form shows the node; what fails there does not stop the edit that asked.
void StartEditNode(TKVSubData* SD)
{
    if (!DataTreeObservers().StartEdit || !SD) return;
    try {
        DataTreeObservers().StartEdit(SD);
    } catch (...) {
    }
}

// Dest gets Source's streamed state with item and subtree.
void CopyThroughStream(TKVSubData& Source, TKVSubData& Dest)
{
    // Writing leaves the position at the end of the stream, so it is set back to 0 before reading;
    // without that Dest would find nothing to read.
    TMemoryStream ms;
    WriteObjectToStream(ms, Source);
    ms.SetPosition(0);
    ReadObjectFromStream(ms, Dest, true);
}

// The copy's symbol goes 25 to the right of and 25 below the source's.
void PlaceBesideSource(TKVSubData& Source, TKVSubData& Copy)
{
    TKVBaseData* s = Source.BaseData();
    TKVBaseData* c = Copy.BaseData();
    // Without a primary symbol on both sides the copy stays where it was put. With one, a source
    // at left 100 and top 40 gives a copy at 125 and 65.
    if (!s || !c || s->GetPrimaryGraphComponents().Count() == 0 || c->GetPrimaryGraphComponents().Count() == 0) return;
    TGraphicalComponent* gs = s->GetPrimaryGraphComponents().Items(0).GraphicalComponent();
    TGraphicalComponent* gc = c->GetPrimaryGraphComponents().Items(0).GraphicalComponent();
    if (!gs || !gc) return;
    gc->SetLeft(gs->Left() + 25);
    gc->SetTop(gs->Top() + 25);
}

void RemoveNode(TKVSubData* SD)
{
    // A null node, or one that is in no collection, is ignored. After the call SD must not be used
    // any more.
    if (TKVSubDataColl* c = SD ? SD->Collection() : nullptr) c->Delete(c->IndexOf(SD));
}

// The item is of the named class or derives from it.
bool ItemIs(const TKVBaseData* Item, const char* ClassName)
{
    if (!Item) return false;
    // The walk starts at the item's own class and follows Parent to the root, comparing names, so
    // a derived class matches as well as the class itself.
    for (const TClassInfo* c = &Item->ClassType(); c; c = c->Parent)
        if (qstrcmp(c->Name, ClassName) == 0) return true;
    return false;
}

// Renames a node that has just been made. Nothing refers to it yet, so the
// calculation-side rename hooks stay quiet: they would move the references of an
// existing item of the old name onto the new node.
void RenameNewNode(TKVSubData& SD, const QString& Name)
{
    TFlagScope quiet(MainWindowState().LoadDataObjectInProgress, true);
    SD.SetName(Name);
}

// Target takes names and ids from Source; a group's children follow pair by pair.
void TakeNamesAndIds(TKVSubData& T, TKVSubData& S)
{
    // The pairing goes by position, so both subtrees need the same child order. If T has three
    // children and S two, the third keeps its own name and id. Children of anything but a
    // TKVDataGroup are not visited here.
    RenameNewNode(T, S.GetName());
    if (T.BaseData() && S.BaseData()) {
        T.BaseData()->SetUniqueID(S.BaseData()->UniqueID());
        if (IsSymbolDataClass(T.DataClassName())) SetItemSymbol(*T.BaseData(), GetItemSymbol(*S.BaseData()));
    }
    if (T.SubData().Count() == 0 || !ItemIs(T.BaseData(), "TKVDataGroup")) return;
    const int32_t n = std::min(T.SubData().Count(), S.SubData().Count());
    for (int32_t i = 0; i < n; ++i) TakeNamesAndIds(T.SubData().Items(i), S.SubData().Items(i));
}

}  // namespace

// NewLevel decides the place: true puts the new node under lSD, false beside it under lSD's
// parent. The reference then calls this same method on each alternative that has a counterpart of
// lSD, silently and with the new item's id, symbol and name. The result is null when lSD is null,
// when a sibling is wanted but lSD has no parent, or when no item was made.
TKVBaseData* TKVMain::NewData(TKVSubData* lSD, int32_t DType, bool NewLevel, const QString& DefNew,
                              const QString& DefName, const QString& lDataClassName, const QString& lFormClassName,
                              TAfterNewDataCB newDataCB, void* data, bool Silent, bool AddNew, bool lStartEdit,
                              bool lAddGraphical, uint32_t lUID, const QString& ASymbol, const QString& ADataName)
{
    if (!lSD) return nullptr;
    const TKVMainHooks& h = KVMainHooks();
    const TNeighbourServices& ns = NeighbourServices();
    // The earlier value is kept because this call may run inside another operation that has
    // already stopped the status checks. Finish puts it back instead of simply clearing it, and in
    // that case also calls ReadyForCalculation(false).
    const bool nested = FTempStopGetStatus;
    TKVSubData* N = nullptr;
    // What follows every new item, also when creating it failed.
    auto finish = [&] {
        FTempStopGetStatus = nested;
        if (nested) (CurrentKVMain() ? CurrentKVMain() : this)->ReadyForCalculation(false);
        if (lDataClassName == QLatin1String("TDemandData"))
            UpdateReportTree(ns.CalcStartTime ? ns.CalcStartTime() : 0, ns.CalcEndTime ? ns.CalcEndTime() : 0);
        if (!Silent && h.UpdateOverview) h.UpdateOverview(N);
    };
    FTempStopGetStatus = true;
    TryFinally([&] {
        if (NewLevel) {
            N = lSD->New(DType, DefNew, DefName, lDataClassName, lFormClassName, AddNew, lUID);
            if (N) N->Fresh = true;
            const bool shown = h.AddTreeEntry && h.AddTreeEntry(*this, lSD, N);
            if (!Silent && shown) {
                if (ns.ClearMainDiagramFocuses) ns.ClearMainDiagramFocuses();
                if (h.SelectTreeEntry) h.SelectTreeEntry(*this, N, true, lStartEdit);
            }
        } else if (TKVSubData* parent = lSD->GetOwner()) {
            // A sibling is made with id 0 whatever lUID says; the block after both branches sets
            // the wanted id.
            N = parent->New(DType, DefNew, DefName, lDataClassName, lFormClassName, true, 0);
            if (N) N->Fresh = true;
            const bool shown = h.AddTreeEntry && h.AddTreeEntry(*this, parent, N);
            if (!Silent && shown && h.SelectTreeEntry) h.SelectTreeEntry(*this, N, false, lStartEdit);
        }
        // A non-zero lUID comes with a call for an alternative. The new item must carry the
        // reference's id, since later edits, copies and deletions find their counterpart by it.
        // With lUID 0 the item keeps the id it was made with.
        if (N && lUID != 0 && N->BaseData()) {
            N->BaseData()->SetUniqueID(lUID);
            if (IsSymbolDataClass(lDataClassName)) SetItemSymbol(*N->BaseData(), ASymbol);
            if (!ADataName.isEmpty()) RenameNewNode(*N, ADataName);
        }
        RefreshRegister(*this);
        const bool weather = lDataClassName == QLatin1String("TExtCondWeather");
        if (weather || lDataClassName == QLatin1String("TIndexData")) {
            if (h.StopEditForms) h.StopEditForms(*this);
            if (h.Refreshdata) h.Refreshdata();
        }
        if (weather) {
            // The weather calculation object is refreshed before the time series of the new item
            // are collated.
            RefreshObject(*this, ridExtCondCalc, 1, 0);
            if (N && N->BaseData() && ns.CollateTS) ns.CollateTS(N->BaseData(), true, 0, 0, false, false);
        }
        if (N && N->BaseData()) {
            TKVBaseData* item = N->BaseData();
            // The callback runs before the item is carried over, so a name or symbol it sets is
            // what the alternatives receive below. It is passed on as well and runs again on each
            // item made there.
            if (newDataCB) newDataCB(item, N, data);
            if (lDataClassName == QLatin1String("TStStorageFuelData") && ns.OnAfterStorageAdd)
                ns.OnAfterStorageAdd(FuelIdOfItem(item));
            if (IsReference()) {
                TCurrentKVMainGuard guard;
                TFlagScope renameFlag(MainWindowState().PropagatedRename, true);
                const QString symbol = IsSymbolDataClass(lDataClassName) ? GetItemSymbol(*item) : QString();
                for (int32_t i = 1; i < KVMainList().Count(); ++i) {
                    TKVMain* alt = KVMainList().Items(i);
                    SetCurrentKVMain(alt);
                    // An alternative without a counterpart of lSD has no place for the new item
                    // and gets none.
                    if (TKVSubData* counterpart = alt->GetSubDataByIdAndBaseData(lSD->BaseData())) {
                        TKVBaseData* made =
                            alt->NewData(counterpart, DType, NewLevel, DefNew, DefName, lDataClassName, lFormClassName,
                                         newDataCB, data, true, AddNew, lStartEdit, lAddGraphical, item->UniqueID(),
                                         symbol, item->GetDataName());
                        // The nested call ran outside the reference and so marked its item as
                        // modified. The mark is taken back here, because with it
                        // PropagateEditToAlternatives would skip the item and later edits of the
                        // reference would not reach it.
                        if (made) made->SetModifiedInAlternative(false);
                    }
                    if (lStartEdit) StartEditNode(N);
                    if (h.ShowGraphical) h.ShowGraphical(false);
                }
            } else {
                item->SetModifiedInAlternative(true);
            }
            // The symbol comes last, when id, name and the callback's values are settled.
            if (lAddGraphical && h.CreateAndAddGraphicalComponents) h.CreateAndAddGraphicalComponents(N, false);
        }
    }, finish);
    return N ? N->BaseData() : nullptr;
}

TKVBaseData* TKVMain::NewData(TKVSubData* SD, int32_t DType, bool NewLevel, const QString& DefNew,
                              const QString& DefName, const QString& lDataClassName, const QString& lFormClassName,
                              TAfterNewDataCB newDataCB, void* data)
{
    // Open edit forms are stopped in all alternatives before the tree changes. The call then asks
    // for a visible, selected node with a symbol and an opened form; the id 0 means that none is
    // imposed.
    KVMainList().StopEditFormsAll();
    return NewData(SD, DType, NewLevel, DefNew, DefName, lDataClassName, lFormClassName, newDataCB, data, false, true,
                   true, true, 0, QString(), QString());
}

// The copy becomes a sibling of lSD, filled through the stream and then made unique. Called on the
// reference, it repeats the copy in each alternative from the counterpart found there, so the
// values that differ there are kept, and then hands over the reference's ids and names. A node
// without an owner cannot be copied and gives null.
TKVSubData* TKVMain::CopyData(TKVSubData* lSD, bool /*StartRename*/, TAfterNewDataCB copyDataCb,
                              const QString& /*ASymbol*/, bool AIsUpdatingAlternative)
{
    TKVMainWindowState& state = MainWindowState();
    const bool savedCopying = state.CopyDataInProgess;
    state.CopyDataInProgess = true;
    const bool ref = IsReference();
    // The reference's copy hands its ids to the copies in the other alternatives; the
    // lists go with this call on every exit.
    const bool ownLists = ref && !Load2UidList;
    if (ownLists) Load2UidList = std::make_unique<QList<uint32_t>>();
    const bool savedStop = FTempStopGetStatus;
    FTempStopGetStatus = true;
    TKVSubData* C = nullptr;
    // What ends every copy, also a failed one.
    auto finish = [&] {
        // Only the call that created the list drops it. A call that found a list in place leaves
        // it to whoever made it.
        if (ownLists) {
            Load2UidList.reset();
            LoadDictList().reset();
        }
        FTempStopGetStatus = savedStop;
        // The calculation-side objects know the copy before the check reads its name in
        // the formulas it joined.
        if (C && !savedStop) RefreshRegister(*this);
        // If the status checks were already stopped when the call began, neither the register
        // refresh nor this check runs.
        if (!savedStop) CalcGetStatus();
        state.CopyDataInProgess = savedCopying;
        if (KVMainHooks().UpdateOverview) KVMainHooks().UpdateOverview(C);
    };
    TryFinally([&] {
        TKVSubData* P = lSD ? lSD->GetOwner() : nullptr;
        if (P) {
            C = P->New(-1, QString(), QString(), lSD->DataClassName(), lSD->FormClassName, true, 0);
            try {
                CopyThroughStream(*lSD, *C);
                // The stream brings the source's state along, so the connections are removed
                // before the copy gets its own symbol; a new item starts without lines.
                if (C->BaseData()) C->BaseData()->Connections().Clear();
                MakeSubdataUnique(C, true);
                if (KVMainHooks().CreateAndAddGraphicalComponents)
                    KVMainHooks().CreateAndAddGraphicalComponents(C, false);
                PlaceBesideSource(*lSD, *C);
                // What names the original (a payment's units) names the copy too.
                const QString original = lSD->GetName(), copy = C->GetName();
                // Both names are read after MakeSubdataUnique, so the copy's name is final by now.
                // The walk covers the whole tree and leaves out just the copy and its source, not
                // their children.
                for (int32_t r = 0; r < FRoot.Count(); ++r)
                    ForEachNodePreOrder(FRoot.Items(r), [&](TKVSubData& N) {
                        if (&N != C && &N != lSD && N.BaseData())
                            N.BaseData()->HandleItemCopied(lSD->DataClassName(), original, copy);
                    });
            } catch (...) {
                // The half-made copy goes; nothing may point at it afterwards.
                RemoveNode(C);
                // The finish step still runs after the throw and hands C to the overview, so it
                // must be null and not point to the removed node.
                C = nullptr;
                throw;
            }
        }
        if (!C) return;
        if (copyDataCb) copyDataCb(C->BaseData(), C, nullptr);
        // The ids are collected after the callback, from the finished copy, and are applied to the
        // alternatives' copies below.
        if (ref && Load2UidList) C->GetUniqueIDList(*Load2UidList);
        if (ref) {
            TCurrentKVMainGuard guard;
            // The loop works on its own copy of the list, so nothing the nested calls do to the
            // member can change the ids handed out.
            const QList<uint32_t> ids = Load2UidList ? *Load2UidList : QList<uint32_t>();
            const QString symbol =
                C->BaseData() && IsSymbolDataClass(C->DataClassName()) ? GetItemSymbol(*C->BaseData()) : QString();
            for (int32_t i = 1; i < KVMainList().Count(); ++i) {
                TKVMain* alt = KVMainList().Items(i);
                SetCurrentKVMain(alt);
                alt->fCount = 0;
                TKVSubData* counterpart = alt->GetSubDataByIdAndBaseData(lSD->BaseData());
                if (!counterpart) continue;
                TKVSubData* copy = alt->CopyData(counterpart, false, copyDataCb, symbol, true);
                if (!copy) continue;
                // The order matters: the id list first, then names, ids and symbols pair by pair,
                // and last the modified mark, which the nested CopyData had set on the whole
                // subtree.
                copy->ApplyUniqueIDList(ids);
                TakeNamesAndIds(*copy, *C);
                copy->SetModifiedInAlternativeAll(false);
            }
        } else {
            C->SetModifiedInAlternativeAll(true);
        }
        // The nested calls pass true for AIsUpdatingAlternative, so copying a fuel in the
        // reference asks once and not again for each alternative.
        if (!AIsUpdatingAlternative && C->DataClassName() == QLatin1String("TFuels") && C->BaseData())
            AskAddMatchingMarket(C->BaseData());
    }, finish);
    return C;
}

// A streamed copy of lNewData is put under lOwnerData. In this tree lNewData stays in place even
// when IsMoving is set; in the other alternatives a moved node is removed here, right after its
// copy is made.
TKVSubData* TKVMain::CopyAndInsertData(TKVSubData* lNewData, TKVSubData* lOwnerData, bool CheckName, bool IsMoving)
{
    if (!lNewData || !lOwnerData) return nullptr;
    TFlagScope copying(MainWindowState().CopyDataInProgess, true);
    TKVSubData* C =
        lOwnerData->New(-1, QString(), QString(), lNewData->DataClassName(), lNewData->FormClassName, true, 0);
    try {
        CopyThroughStream(*lNewData, *C);
    } catch (...) {
        // If streaming fails, the half-filled node is taken out again before the exception goes on
        // to the caller.
        RemoveNode(C);
        throw;
    }
    if (C->BaseData()) C->BaseData()->Connections().Clear();
    if (CheckName) {
        // Every clash appends the next number to the name as it stands: X, X_1, X_1_2.
        int32_t n = 0;
        bool renamed = true;
        // A new name can clash with a sibling already passed, so the search starts over after each
        // rename. With siblings X_1 and X in that order and a copy named X, the first pass ends
        // with X_1, the second gives X_1_2, and the third finds no clash and ends the loop.
        while (renamed) {
            renamed = false;
            TKVSubDataColl* coll = C->Collection();
            for (int32_t i = 0; i < coll->Count(); ++i) {
                TKVSubData& sib = coll->Items(i);
                if (&sib == C || sib.GetName() != C->GetName()) continue;
                ++n;
                // A copy is a new item: the references to the sibling it clashed with stay
                // there. A moved item takes its references along to the new name.
                const QString numbered = QStringLiteral("%1_%2").arg(C->GetName()).arg(n);
                if (IsMoving)
                    C->SetName(numbered);
                else
                    RenameNewNode(*C, numbered);
                renamed = true;
            }
        }
    }
    if (KVMainHooks().AddTreeEntry) KVMainHooks().AddTreeEntry(*this, lOwnerData, C);
    if (KVMainHooks().CreateAndAddGraphicalComponents) KVMainHooks().CreateAndAddGraphicalComponents(C, true);
    if (IsReference()) {
        TCurrentKVMainGuard guard;
        for (int32_t i = 1; i < KVMainList().Count(); ++i) {
            TKVMain* alt = KVMainList().Items(i);
            SetCurrentKVMain(alt);
            TKVSubData* owner = alt->GetSubDataByIdAndBaseData(lOwnerData->BaseData());
            // Without the parent's counterpart nothing is made there.
            if (!owner) continue;
            // The alternative's own version of the node is preferred as the source, because its
            // values may differ from the reference's. Only when there is none does a temporary
            // copy of lNewData stand in.
            TKVSubData* X = alt->GetSubDataByIdAndBaseData(lNewData->BaseData());
            bool madeX = false;
            if (!X) {
                X = owner->New(-1, QString(), QString(), lNewData->DataClassName(), lNewData->FormClassName, true, 0);
                CopyThroughStream(*lNewData, *X);
                madeX = true;
            }
            TKVSubData* copy = alt->CopyAndInsertData(X, owner, false, false);
            if (copy && copy->BaseData() && C->BaseData()) {
                // The shared id makes this node the counterpart of C, and the cleared mark lets
                // later edits in the reference reach it.
                copy->BaseData()->SetUniqueID(C->BaseData()->UniqueID());
                copy->BaseData()->SetModifiedInAlternative(false);
            }
            // A moved node leaves its place; a helper copy always goes.
            if (IsMoving || madeX) alt->DelData(X, IsMoving);
        }
    }
    if (KVMainHooks().Backup) KVMainHooks().Backup(false);
    return C;
}

// The result is the plain question, or, when other items use this one, a first line naming them:
// with users B and C, "A is used by B, C." and then the question. Without an item or an
// alternative no users are looked for.
QString DeleteQuestion(TKVMain* Alt, TKVSubData& Node)
{
    const TKVBaseData* item = Node.BaseData();
    const QString name = item ? item->GetDataName() : Node.GetName();
    const QString question = QStringLiteral("Are you sure you want to delete %1?").arg(name);
    if (!item || !Alt) return question;
    QStringList users;
    auto add = [&](const TKVBaseData* User) {
        // Both searches below can find the same user, so a name already listed is not added again.
        // The item itself does not count as its own user.
        if (User && User != item && !users.contains(User->GetDataName())) users << User->GetDataName();
    };
    {
        // The references are read in the item's own alternative.
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(Alt);
        // The registry is set up before it is read, so the answer fits the tree as it is now.
        Alt->SetupDataReferenceRegistry();
        for (const TKVBaseData* user : Alt->DataReferenceRegistry().GetReferencesToData(item)) add(user);
        // A formula that names it fails once it is gone, whatever else it concerns.
        const QString named = item->GetDataName().trimmed();
        for (int32_t i = 0; i < Alt->Root().Count(); ++i)
            ForEachNodePreOrder(Alt->Root().Items(i), [&](TKVSubData& N) {
                if (N.BaseData() && N.BaseData()->NamesInFormula(named)) add(N.BaseData());
            });
    }
    if (users.isEmpty()) return question;
    // The three texts go in with one call to arg, so a percent sign with a digit inside an item's
    // name is not taken for a place marker.
    return QStringLiteral("%1 is used by %2.\n%3").arg(name, users.join(QStringLiteral(", ")), question);
}

// The node is removed from this tree first, then the calculation side and the views follow. A
// deletion in the reference finally goes on to the unmodified counterparts. A null node is
// ignored.
void TKVMain::DelData(TKVSubData* SD, bool ISMovingData)
{
    if (!SD) return;
    const TKVMainHooks& h = KVMainHooks();
    const TNeighbourServices& ns = NeighbourServices();
    // The callback comes first, while the node and its subtree are still complete.
    if (BeforeDeleteCB) BeforeDeleteCB(SD);
    // Id and class name are copied out now. SD is gone after the removal, yet both are needed to
    // refresh the right objects and to find the counterparts.
    const uint32_t U = SD->BaseData() ? SD->BaseData()->UniqueID() : 0;
    const QString K = SD->DataClassName();
    {
        // The stop covers just this block, so AfterDeleteCB and the overview below run with the
        // earlier setting restored.
        TFlagScope stop(FTempStopGetStatus, true);
        TKVSubData* P = SD->GetOwner();
        // This pointer would otherwise still refer to the freed node.
        if (LastShownDiagramNode == SD) LastShownDiagramNode = nullptr;
        // Forms and tree view let go of the node before it is freed.
        if (h.ReleaseNodeViews) h.ReleaseNodeViews(*this, SD);
        if (P) {
            if (h.DeleteGraphicalComponents) h.DeleteGraphicalComponents(SD);
            if (h.StopEditForms) h.StopEditForms(*this);
            P->DataChanged = true;
            TKVSubDataColl& kids = P->SubData();
            // The index must be taken before the deletion. With children A, B, C, deleting B at 1
            // selects C, which is now at 1; deleting C at 2 leaves two children, and the last one,
            // B, is selected.
            const int32_t i = kids.IndexOf(SD);
            kids.Delete(i);
            // The neighbour that takes the deleted node's place, else the new last child,
            // else the group itself.
            if (kids.Count() > 0)
                SelectedAfterDelete = &kids.Items(i < kids.Count() ? i : kids.Count() - 1);
            else
                SelectedAfterDelete = P;
            if (h.SelectTreeEntry) h.SelectTreeEntry(*this, SelectedAfterDelete, false, false);
            // Objects whose sort order follows the children of this group have to read the new
            // order.
            for (int32_t r = 0; r < RootDataRegister().Count(); ++r) {
                TRootBaseData& obj = RootDataRegister().RootDataRegisterAr(r);
                if (obj.RegisterSortOrderByBaseID() == P->BaseID()) obj.UpdateInternalData(0, 0);
            }
            if (K == QLatin1String("TInvestmentData") || K == QLatin1String("TFinancingData"))
                RefreshObject(*this, ridEconomyDataCalc, 0, 0);
            RefreshRegister(*this);
            if (K == QLatin1String("TExtCondWeather")) RefreshObject(*this, ridExtCondCalc, 1, 0);
            // A moved item takes its place (and its lines) again right after.
            if (!ISMovingData && h.DropLinesOfDeleted) h.DropLinesOfDeleted(*this);
        } else {
            RemoveNode(SD);
            SelectedAfterDelete = nullptr;
        }
        // These refreshes apply to a node without a parent too, and they go by the saved class
        // name because the node no longer exists.
        if (K == QLatin1String("TDemandData")) {
            RefreshObject(*this, ridStrategyDataCalc, 1, 0);
        } else if (K == QLatin1String("TStStorageFuelData")) {
            if (ns.OnAfterStorageDelete) ns.OnAfterStorageDelete();
        } else if (K == QLatin1String("TEnergyPlant")) {
            if (ns.OnAfterUnitDelete) ns.OnAfterUnitDelete();
        } else if (K == QLatin1String("TIndexData")) {
            if (ns.UpdateInflationIndexItems) ns.UpdateInflationIndexItems();
        }
    }
    if (!ISMovingData && AfterDeleteCB) AfterDeleteCB();
    if (K == QLatin1String("TDemandData"))
        UpdateReportTree(ns.CalcStartTime ? ns.CalcStartTime() : 0, ns.CalcEndTime ? ns.CalcEndTime() : 0);
    else if (K == QLatin1String("TSitedata") && h.ShowGraphical)
        h.ShowGraphical(false);
    if (h.UpdateOverview) h.UpdateOverview(nullptr);
    // Moves are left out, since CopyAndInsertData removes the moved nodes in the alternatives
    // itself. An id of 0 means the node had no item, so no counterpart could be found by it. The
    // nested calls run outside the reference and therefore do not spread further.
    if (IsReference() && !ISMovingData && KVMainList().Count() > 1 && U != 0) {
        TCurrentKVMainGuard guard;
        for (int32_t a = 1; a < KVMainList().Count(); ++a) {
            TKVMain* alt = KVMainList().Items(a);
            SetCurrentKVMain(alt);
            TKVSubData* there = alt->GetSubDataByIdAndDataClassName(U, K);
            // A counterpart modified in its alternative survives the deletion in the reference.
            if (there && !(there->BaseData() && there->BaseData()->ModifiedInAlternative())) alt->DelData(there, false);
            if (h.ValidateGraphicalComponents) h.ValidateGraphicalComponents(*alt);
        }
        // After the loop the last alternative is still the current one, so this one is made
        // current for its own validation.
        SetCurrentKVMain(this);
        if (h.ValidateGraphicalComponents) h.ValidateGraphicalComponents(*this);
        if (h.Backup) h.Backup(false);
    }
}

// A negative result means a stands before b: indexes 1 and 4 give -3. The order only means
// something for nodes of the same collection; a node without one gives 0.
int32_t TKVMain::Compare(const TKVSubData* a, const TKVSubData* b)
{
    if (!a || !b || !a->Collection() || !b->Collection()) return 0;
    return a->Collection()->IndexOf(a) - b->Collection()->IndexOf(b);
}

// Node b goes to the place of a. With A, B, C, D, Move(B, D) moves the node at index 3 to index 1.
void TKVMain::Move(TKVSubData* a, TKVSubData* b)
{
    if (!a || !b || !a->Collection() || !b->Collection()) return;
    const uint32_t ua = a->BaseData() ? a->BaseData()->UniqueID() : 0;
    const uint32_t ub = b->BaseData() ? b->BaseData()->UniqueID() : 0;
    auto moveIn = [](TKVMain& alt, TKVSubData* x, TKVSubData* y) {
        TKVSubDataColl* c = y->Collection();
        // The target is a's index, but b is moved within its own collection. An index that
        // collection does not have leaves the order alone, and the tree view is updated all the
        // same.
        const int32_t target = x->Collection()->IndexOf(x);
        if (target >= 0 && target < c->Count()) c->Move(c->IndexOf(y), target);
        if (KVMainHooks().UpdateTree) KVMainHooks().UpdateTree(alt);
    };
    moveIn(*this, a, b);
    TCurrentKVMainGuard guard;
    // This loop starts at 0 and leaves out only this alternative, so a move reaches all the
    // others, the reference included, wherever it was made. Items marked as modified are moved
    // too.
    for (int32_t i = 0; i < KVMainList().Count(); ++i) {
        TKVMain* alt = KVMainList().Items(i);
        if (alt == this) continue;
        SetCurrentKVMain(alt);
        TKVSubData* x = alt->GetSubDataById(ua);
        TKVSubData* y = alt->GetSubDataById(ub);
        if (x && y && x->Collection() && y->Collection()) moveIn(*alt, x, y);
    }
}

void TKVMain::NodeExpanded(TKVSubData* SD, bool Expanded)
{
    if (SD && SD->BaseData()) SD->BaseData()->SetExpanded(Expanded);
}

void TKVMain::CopySubData(TKVSubData* ParentSubData, TKVSubDataColl& SColl)
{
    // Only the direct children are walked. They are appended to what SColl already holds, so a
    // second call adds to the first.
    if (!ParentSubData) return;
    for (int32_t i = 0; i < ParentSubData->SubData().Count(); ++i)
        SColl.AddItem().Assign(ParentSubData->SubData().Items(i));
}

void TKVMain::PasteSubData(TKVSubData* ParentSubData, const TKVSubDataColl& SColl)
{
    // The items are added behind the existing children. Unlike CopyData, this does not call
    // MakeSubdataUnique and does not reach the other alternatives.
    if (!ParentSubData) return;
    for (int32_t i = 0; i < SColl.Count(); ++i) ParentSubData->SubData().AddItem().Assign(SColl.Items(i));
}

// Empty names and a base id of 0 mean that the present value stays. The result is false only when
// no node holds BaseData.
bool TKVMain::SetNamesAndId(const QString& lFormClassName, const QString& lDataClassName, int32_t lBaseID,
                            TKVBaseData* BaseData, const TKVBaseData* NewBaseData)
{
    TKVSubData* SD = GetSubData(BaseData);
    if (!SD) return false;
    if (!lFormClassName.isEmpty()) SD->FormClassName = lFormClassName;
    if (!lDataClassName.isEmpty()) SD->SetDataClassName(lDataClassName);
    if (lBaseID != 0) SD->SetBaseID(lBaseID);
    if (NewBaseData) {
        // The class name of the new item replaces one given in lDataClassName, so node and item
        // agree on the class.
        SD->SetDataClassName(NewBaseData->ClassName());
        SD->SetBaseData(NewBaseData);
    }
    // The name is read after a possible change of item and set again through SetName; an empty one
    // is skipped.
    const QString name = SD->GetName();
    if (!name.isEmpty()) SD->SetName(name);
    return true;
}

}  // namespace kx
