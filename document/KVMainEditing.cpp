// New, copied, inserted, deleted and moved nodes of an alternative's tree, carried into
// the other alternatives on the counterparts (same unique id) unless those are marked
// modified there. Tree views and dialogs follow through the observers and hooks.
#include "document/KVMain.h"
#include "document/GraphicalComponent.h"
#include "document/KVConnection.h"
#include "document/ObjectStreaming.h"
#include "platform/stream/Streams.h"

#include <algorithm>

namespace kx {

namespace {

// Sets a flag for a scope and gives it its previous value back, also on an exception.
class TFlagScope {
public:
    TFlagScope(bool& Flag, bool Value) : FFlag(Flag), FSaved(Flag) { FFlag = Value; }
    ~TFlagScope() { FFlag = FSaved; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};

void RefreshRegister(TKVMain& M) { M.RootDataRegister().UpdateInternalData(0, 0); }

// Dest gets Source's streamed state with item and subtree.
void CopyThroughStream(TKVSubData& Source, TKVSubData& Dest)
{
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
    if (!s || !c || s->GetPrimaryGraphComponents().Count() == 0 || c->GetPrimaryGraphComponents().Count() == 0) return;
    TGraphicalComponent* gs = s->GetPrimaryGraphComponents().Items(0).GraphicalComponent();
    TGraphicalComponent* gc = c->GetPrimaryGraphComponents().Items(0).GraphicalComponent();
    if (!gs || !gc) return;
    gc->SetLeft(gs->Left() + 25);
    gc->SetTop(gs->Top() + 25);
}

void RemoveNode(TKVSubData* SD)
{
    if (TKVSubDataColl* c = SD ? SD->Collection() : nullptr) c->Delete(c->IndexOf(SD));
}

// Target takes names and ids from Source; a group's children follow pair by pair.
void TakeNamesAndIds(TKVSubData& T, TKVSubData& S)
{
    T.SetName(S.GetName());
    if (T.BaseData() && S.BaseData()) T.BaseData()->SetUniqueID(S.BaseData()->UniqueID());
    if (T.SubData().Count() == 0 || !T.BaseData() || T.DataClassName() != QLatin1String("TKVDataGroup")) return;
    const int32_t n = std::min(T.SubData().Count(), S.SubData().Count());
    for (int32_t i = 0; i < n; ++i) TakeNamesAndIds(T.SubData().Items(i), S.SubData().Items(i));
}

}  // namespace

TKVBaseData* TKVMain::NewData(TKVSubData* lSD, int32_t DType, bool NewLevel, const QString& DefNew,
                              const QString& DefName, const QString& lDataClassName, const QString& lFormClassName,
                              TAfterNewDataCB newDataCB, void* data, bool Silent, bool AddNew, bool lStartEdit,
                              bool lAddGraphical, uint32_t lUID, const QString& ASymbol, const QString& ADataName)
{
    (void)ASymbol;  // symbols belong to the weather, demand and index items
    if (!lSD) return nullptr;
    const bool nested = FTempStopGetStatus;
    TKVSubData* N = nullptr;
    {
        TFlagScope stop(FTempStopGetStatus, true);
        if (NewLevel) {
            N = lSD->New(DType, DefNew, DefName, lDataClassName, lFormClassName, AddNew, lUID);
        } else if (TKVSubData* parent = lSD->GetOwner()) {
            N = parent->New(DType, DefNew, DefName, lDataClassName, lFormClassName, true, 0);
        }
        if (N && lUID != 0 && N->BaseData()) {
            N->BaseData()->SetUniqueID(lUID);
            if (!ADataName.isEmpty()) N->SetName(ADataName);
        }
        RefreshRegister(*this);
        if (lDataClassName == QLatin1String("TExtCondWeather") || lDataClassName == QLatin1String("TIndexData")) {
            if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*this);
            if (KVMainHooks().Refreshdata) KVMainHooks().Refreshdata();
        }
        if (N && N->BaseData()) {
            if (newDataCB) newDataCB(N->BaseData(), N, data);
            if (IsReference()) {
                TCurrentKVMainGuard guard;
                TFlagScope renameFlag(MainWindowState().PropagatedRename, true);
                for (int32_t i = 1; i < KVMainList().Count(); ++i) {
                    TKVMain* alt = KVMainList().Items(i);
                    SetCurrentKVMain(alt);
                    TKVSubData* counterpart = alt->GetSubDataByIdAndBaseData(lSD->BaseData());
                    if (!counterpart) continue;
                    TKVBaseData* made = alt->NewData(counterpart, DType, NewLevel, DefNew, DefName, lDataClassName,
                                                     lFormClassName, newDataCB, data, true, AddNew, lStartEdit,
                                                     lAddGraphical, N->BaseData()->UniqueID(), QString(),
                                                     N->GetName());
                    if (made) made->SetModifiedInAlternative(false);
                }
            } else {
                N->BaseData()->SetModifiedInAlternative(true);
            }
            if (lAddGraphical && KVMainHooks().CreateAndAddGraphicalComponents)
                KVMainHooks().CreateAndAddGraphicalComponents(N, false);
        }
    }
    if (nested) ReadyForCalculation(false);
    if (!Silent && N && DataTreeObservers().StartEdit && lStartEdit) DataTreeObservers().StartEdit(N);
    if (!Silent && KVMainHooks().UpdateOverview) KVMainHooks().UpdateOverview(N);
    return N ? N->BaseData() : nullptr;
}

TKVBaseData* TKVMain::NewData(TKVSubData* SD, int32_t DType, bool NewLevel, const QString& DefNew,
                              const QString& DefName, const QString& lDataClassName, const QString& lFormClassName,
                              TAfterNewDataCB newDataCB, void* data)
{
    KVMainList().StopEditFormsAll();
    return NewData(SD, DType, NewLevel, DefNew, DefName, lDataClassName, lFormClassName, newDataCB, data, false, true,
                   true, true, 0, QString(), QString());
}

TKVSubData* TKVMain::CopyData(TKVSubData* lSD, bool /*StartRename*/, TAfterNewDataCB copyDataCb,
                              const QString& /*ASymbol*/, bool /*AIsUpdatingAlternative*/)
{
    TFlagScope copying(MainWindowState().CopyDataInProgess, true);
    const bool ref = IsReference();
    // The reference's copy hands its ids to the copies in the other alternatives; the
    // list goes with this call on every exit.
    struct TReleaseLists {
        TKVMain* M;
        bool Own;
        ~TReleaseLists()
        {
            if (!Own) return;
            M->Load2UidList.reset();
            LoadDictList().reset();
        }
    } release{this, ref && !Load2UidList};
    if (ref && !Load2UidList) Load2UidList = std::make_unique<QList<uint32_t>>();
    const bool savedStop = FTempStopGetStatus;
    TKVSubData* C = nullptr;
    {
        TFlagScope stop(FTempStopGetStatus, true);
        TKVSubData* P = lSD ? lSD->GetOwner() : nullptr;
        if (P) {
            C = P->New(-1, QString(), QString(), lSD->DataClassName(), lSD->FormClassName, true, 0);
            try {
                CopyThroughStream(*lSD, *C);
                if (C->BaseData()) C->BaseData()->Connections().Clear();
                MakeSubdataUnique(C, true);
                if (KVMainHooks().CreateAndAddGraphicalComponents)
                    KVMainHooks().CreateAndAddGraphicalComponents(C, false);
                PlaceBesideSource(*lSD, *C);
            } catch (...) {
                RemoveNode(C);
                throw;
            }
        }
        if (C) {
            if (copyDataCb) copyDataCb(C->BaseData(), C, nullptr);
            if (ref && Load2UidList) C->GetUniqueIDList(*Load2UidList);
            if (ref) {
                TCurrentKVMainGuard guard;
                const QList<uint32_t> ids = Load2UidList ? *Load2UidList : QList<uint32_t>();
                for (int32_t i = 1; i < KVMainList().Count(); ++i) {
                    TKVMain* alt = KVMainList().Items(i);
                    SetCurrentKVMain(alt);
                    alt->fCount = 0;
                    TKVSubData* counterpart = alt->GetSubDataByIdAndBaseData(lSD->BaseData());
                    if (!counterpart) continue;
                    TKVSubData* copy = alt->CopyData(counterpart, false, copyDataCb, QString(), true);
                    if (!copy) continue;
                    copy->ApplyUniqueIDList(ids);
                    TakeNamesAndIds(*copy, *C);
                    copy->SetModifiedInAlternativeAll(false);
                }
            } else {
                C->SetModifiedInAlternativeAll(true);
            }
        }
    }
    if (!savedStop) CalcGetStatus();
    if (KVMainHooks().UpdateOverview) KVMainHooks().UpdateOverview(C);
    return C;
}

TKVSubData* TKVMain::CopyAndInsertData(TKVSubData* lNewData, TKVSubData* lOwnerData, bool CheckName, bool IsMoving)
{
    if (!lNewData || !lOwnerData) return nullptr;
    TFlagScope copying(MainWindowState().CopyDataInProgess, true);
    TKVSubData* C =
        lOwnerData->New(-1, QString(), QString(), lNewData->DataClassName(), lNewData->FormClassName, true, 0);
    try {
        CopyThroughStream(*lNewData, *C);
    } catch (...) {
        RemoveNode(C);
        throw;
    }
    if (C->BaseData()) C->BaseData()->Connections().Clear();
    if (CheckName) {
        // Every clash appends the next number to the name as it stands: X, X_1, X_1_2.
        int32_t n = 0;
        bool renamed = true;
        while (renamed) {
            renamed = false;
            TKVSubDataColl* coll = C->Collection();
            for (int32_t i = 0; i < coll->Count(); ++i) {
                TKVSubData& sib = coll->Items(i);
                if (&sib == C || sib.GetName() != C->GetName()) continue;
                ++n;
                C->SetName(QStringLiteral("%1_%2").arg(C->GetName()).arg(n));
                renamed = true;
            }
        }
    }
    if (KVMainHooks().CreateAndAddGraphicalComponents) KVMainHooks().CreateAndAddGraphicalComponents(C, true);
    if (IsReference()) {
        TCurrentKVMainGuard guard;
        for (int32_t i = 1; i < KVMainList().Count(); ++i) {
            TKVMain* alt = KVMainList().Items(i);
            SetCurrentKVMain(alt);
            TKVSubData* owner = alt->GetSubDataByIdAndBaseData(lOwnerData->BaseData());
            // Without the parent's counterpart nothing is made there.
            if (!owner) continue;
            TKVSubData* X = alt->GetSubDataByIdAndBaseData(lNewData->BaseData());
            bool madeX = false;
            if (!X) {
                X = owner->New(-1, QString(), QString(), lNewData->DataClassName(), lNewData->FormClassName, true, 0);
                CopyThroughStream(*lNewData, *X);
                madeX = true;
            }
            TKVSubData* copy = alt->CopyAndInsertData(X, owner, false, false);
            if (copy && copy->BaseData() && C->BaseData()) {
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

void TKVMain::DelData(TKVSubData* SD, bool ISMovingData)
{
    if (!SD) return;
    if (BeforeDeleteCB) BeforeDeleteCB(SD);
    const uint32_t U = SD->BaseData() ? SD->BaseData()->UniqueID() : 0;
    const QString K = SD->DataClassName();
    {
        TFlagScope stop(FTempStopGetStatus, true);
        TKVSubData* P = SD->GetOwner();
        if (LastShownDiagramNode == SD) LastShownDiagramNode = nullptr;
        if (P) {
            if (KVMainHooks().DeleteGraphicalComponents) KVMainHooks().DeleteGraphicalComponents(SD);
            if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*this);
            P->DataChanged = true;
            TKVSubDataColl& kids = P->SubData();
            const int32_t i = kids.IndexOf(SD);
            kids.Delete(i);
            // The neighbour that takes the deleted node's place, else the new last child,
            // else the group itself.
            if (kids.Count() > 0)
                SelectedAfterDelete = &kids.Items(i < kids.Count() ? i : kids.Count() - 1);
            else
                SelectedAfterDelete = P;
            for (int32_t r = 0; r < RootDataRegister().Count(); ++r) {
                TRootBaseData& obj = RootDataRegister().RootDataRegisterAr(r);
                if (obj.RegisterSortOrderByBaseID() == P->BaseID()) obj.UpdateInternalData(0, 0);
            }
            RefreshRegister(*this);
        } else {
            RemoveNode(SD);
            SelectedAfterDelete = nullptr;
        }
    }
    if (!ISMovingData && AfterDeleteCB) AfterDeleteCB();
    if (KVMainHooks().UpdateOverview) KVMainHooks().UpdateOverview(nullptr);
    if (IsReference() && !ISMovingData && KVMainList().Count() > 1 && U != 0) {
        TCurrentKVMainGuard guard;
        for (int32_t a = 1; a < KVMainList().Count(); ++a) {
            TKVMain* alt = KVMainList().Items(a);
            SetCurrentKVMain(alt);
            TKVSubData* there = alt->GetSubDataByIdAndDataClassName(U, K);
            if (there && !(there->BaseData() && there->BaseData()->ModifiedInAlternative())) alt->DelData(there, false);
            if (KVMainHooks().ValidateGraphicalComponents) KVMainHooks().ValidateGraphicalComponents(*alt);
        }
        SetCurrentKVMain(this);
        if (KVMainHooks().ValidateGraphicalComponents) KVMainHooks().ValidateGraphicalComponents(*this);
        if (KVMainHooks().Backup) KVMainHooks().Backup(false);
    }
}

int32_t TKVMain::Compare(const TKVSubData* a, const TKVSubData* b)
{
    if (!a || !b || !a->Collection() || !b->Collection()) return 0;
    return a->Collection()->IndexOf(a) - b->Collection()->IndexOf(b);
}

void TKVMain::Move(TKVSubData* a, TKVSubData* b)
{
    if (!a || !b || !a->Collection() || !b->Collection()) return;
    const uint32_t ua = a->BaseData() ? a->BaseData()->UniqueID() : 0;
    const uint32_t ub = b->BaseData() ? b->BaseData()->UniqueID() : 0;
    auto moveIn = [](TKVSubData* x, TKVSubData* y) {
        TKVSubDataColl* c = y->Collection();
        const int32_t target = x->Collection()->IndexOf(x);
        if (target >= 0 && target < c->Count()) c->Move(c->IndexOf(y), target);
    };
    moveIn(a, b);
    TCurrentKVMainGuard guard;
    for (int32_t i = 0; i < KVMainList().Count(); ++i) {
        TKVMain* alt = KVMainList().Items(i);
        if (alt == this) continue;
        SetCurrentKVMain(alt);
        TKVSubData* x = alt->GetSubDataById(ua);
        TKVSubData* y = alt->GetSubDataById(ub);
        if (x && y && x->Collection() && y->Collection()) moveIn(x, y);
    }
}

void TKVMain::CopySubData(TKVSubData* ParentSubData, TKVSubDataColl& SColl)
{
    if (!ParentSubData) return;
    for (int32_t i = 0; i < ParentSubData->SubData().Count(); ++i)
        SColl.AddItem().Assign(ParentSubData->SubData().Items(i));
}

void TKVMain::PasteSubData(TKVSubData* ParentSubData, const TKVSubDataColl& SColl)
{
    if (!ParentSubData) return;
    for (int32_t i = 0; i < SColl.Count(); ++i) ParentSubData->SubData().AddItem().Assign(SColl.Items(i));
}

bool TKVMain::SetNamesAndId(const QString& lFormClassName, const QString& lDataClassName, int32_t lBaseID,
                            TKVBaseData* BaseData, const TKVBaseData* NewBaseData)
{
    TKVSubData* SD = GetSubData(BaseData);
    if (!SD) return false;
    if (!lFormClassName.isEmpty()) SD->FormClassName = lFormClassName;
    if (!lDataClassName.isEmpty()) SD->SetDataClassName(lDataClassName);
    if (lBaseID != 0) SD->SetBaseID(lBaseID);
    if (NewBaseData) {
        SD->SetDataClassName(NewBaseData->ClassName());
        SD->SetBaseData(NewBaseData);
    }
    const QString name = SD->GetName();
    if (!name.isEmpty()) SD->SetName(name);
    return true;
}

}  // namespace kx
