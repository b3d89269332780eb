// Items entering a tree from outside (a loaded single-item file, a copy) get ids that
// do not collide with the project's and names that do not collide with the existing
// ones.
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ObjectStreaming.h"

namespace kx {

std::unique_ptr<QHash<uint32_t, uint32_t>>& LoadDictList()
{
    static std::unique_ptr<QHash<uint32_t, uint32_t>> list;
    return list;
}

namespace {

// The item is of the named class or derives from it.
bool UniqueItemIs(const TKVBaseData* Item, const char* ClassName)
{
    if (!Item) return false;
    for (const TClassInfo* c = &Item->ClassType(); c; c = c->Parent)
        if (qstrcmp(c->Name, ClassName) == 0) return true;
    return false;
}

bool IsEconomyItem(const TKVSubData& SD) { return UniqueItemIs(SD.BaseData(), "TEconomyData"); }

// Renames a node that has just entered the tree. Nothing refers to it yet, so the
// calculation-side rename hooks must not run: they would move the references of an
// existing item of the old name (Pump_Copy) onto the new one (Pump_Copy_1).
void RenameInserted(TKVSubData& SD, const QString& Name)
{
    TFlagScope quiet(MainWindowState().LoadDataObjectInProgress, true);
    SD.SetName(Name);
}

// Removes one occurrence of Own, then answers the first of Base, Base_1, Base_2 ...
// (as built by Make) whose upper-case form is not in Taken.
template <class M>
QString FirstFree(QStringList Taken, const QString& Own, const QString& First, M&& Make)
{
    for (QString& t : Taken) t = t.toUpper();
    Taken.removeOne(Own.toUpper());
    QString candidate = First;
    for (int n = 1; Taken.contains(candidate.toUpper()); ++n) candidate = Make(n);
    return candidate;
}

// New or mapped id of one inserted item (the current alternative decides which).
void ResetOwnUniqueID(TKVMain& cur, TKVBaseData& item)
{
    TKVBaseData* bd = &item;
    auto& dict = LoadDictList();
    if (cur.IsReference()) {
        bd->SetUniqueID(0);
        if (dict && !dict->contains(bd->UniqueID())) dict->insert(bd->UniqueID(), bd->UniqueID());
    } else if (!dict) {
        bd->SetModifiedInAlternative(true);
        bd->SetUniqueID(0);
    } else if (dict->contains(bd->UniqueID())) {
        bd->SetUniqueID(dict->value(bd->UniqueID()));
    } else {
        bd->SetUniqueID(0);
        bd->SetModifiedInAlternative(true);
    }
}

}  // namespace

bool TKVMain::ResetUIdNeeded(uint32_t Uid) const { return !LoadUidList || LoadUidList->contains(Uid); }

void TKVSubData::ResetUniqueID()
{
    TKVMain* cur = CurrentKVMain();
    if (!cur) return;
    TKVBaseData* bd = BaseData();
    // A node whose id is free keeps it; its children are still looked at.
    if (bd && cur->ResetUIdNeeded(bd->UniqueID())) ResetOwnUniqueID(*cur, *bd);
    for (int32_t i = 0; i < SubData().Count(); ++i) {
        TKVSubData& child = SubData().Items(i);
        if (child.BaseData() && cur->ResetUIdNeeded(child.BaseData()->UniqueID())) child.ResetUniqueID();
    }
}

void TKVSubData::ResetUID(bool Start)
{
    if (!Start && BaseData()) BaseData()->SetUniqueID(0);
    for (int32_t i = 0; i < SubData().Count(); ++i) SubData().Items(i).ResetUID(false);
}

void TKVSubData::ApplyUniqueIDList(const QList<uint32_t>& AUidList)
{
    TKVMain* cur = CurrentKVMain();
    if (!cur) return;
    ForEachNodePreOrder(*this, [&](TKVSubData& sd) {
        TKVBaseData* bd = sd.BaseData();
        if (!bd) return;
        const int32_t k = cur->fCount;
        if (k < 0 || k >= AUidList.size())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(k));
        bd->SetUniqueID(AUidList[k]);
        bd->SetModifiedInAlternative(false);
        cur->fCount = k + 1;
    });
}

void TKVMain::ResetAllUIDs()
{
    QList<TKVBaseData*> list;
    GetBDList(list, false);
    for (TKVBaseData* bd : list) bd->SetUniqueID(0);
}

void TKVMain::MakeSubdataUnique(TKVSubData* lSD, bool lCopying)
{
    if (!lSD || !lSD->BaseData()) return;
    TKVBaseData* bd = lSD->BaseData();
    bd->SetUniqueID(0);
    for (int32_t i = 0; i < lSD->SubData().Count(); ++i)
        if (TKVBaseData* child = lSD->SubData().Items(i).BaseData()) child->SetUniqueID(0);
    lSD->ResetUniqueID();
    // During a load the walk above stops at the fresh ids of step one; items further down
    // that still hold an id of the project (a file saved from this project) get theirs here.
    if (TKVMain* cur = CurrentKVMain(); cur && cur->LoadUidList)
        ForEachNodePreOrder(*lSD, [cur](TKVSubData& sd) {
            if (sd.BaseData() && cur->ResetUIdNeeded(sd.BaseData()->UniqueID())) sd.ResetUniqueID();
        });
    if (lCopying) {
        RenameInserted(*lSD, lSD->GetName() + QStringLiteral("_Copy"));
        // The copy of a weather series is nobody's prognosis but its own.
        if (lSD->DataClassName() == QLatin1String("TExtCondWeather") && NeighbourServices().SetPrognosisID)
            NeighbourServices().SetPrognosisID(bd, bd->UniqueID());
        bd->CopiedInProject();
    }
    if (!IsEconomyItem(*lSD)) {
        const QString name = lSD->GetName();
        QString unique = name;
        try {
            QStringList names;
            GetDataNameList(names, IsReference(), 2147483647);
            unique = FirstFree(names, name, name, [&](int n) { return QStringLiteral("%1_%2").arg(name).arg(n); });
        } catch (...) {
            if (unique != name) RenameInserted(*lSD, unique);
            throw;
        }
        if (unique != name) RenameInserted(*lSD, unique);
    }
    const QString symbol = IsSymbolDataClass(lSD->DataClassName()) ? GetItemSymbol(*bd) : QString();
    if (!symbol.isEmpty()) {
        QString unique = lCopying ? symbol + QStringLiteral("_Copy") : symbol;
        try {
            QStringList symbols;
            GetDataSymbolList(symbols, IsReference());
            unique = FirstFree(symbols, symbol, unique, [&](int n) {
                return lCopying ? QStringLiteral("%1_Copy_%2").arg(symbol).arg(n)
                                : QStringLiteral("%1_%2").arg(symbol).arg(n);
            });
        } catch (...) {
            SetItemSymbol(*bd, unique);
            throw;
        }
        SetItemSymbol(*bd, unique);
    }
    if (lSD->SubData().Count() == 0) return;
    const bool group = UniqueItemIs(bd, "TKVDataGroup");
    bool paymentGroup = false;
    if (!group && IsEconomyItem(*lSD) && KVMainHooks().PaymentKind) {
        const TPaymentKind k = KVMainHooks().PaymentKind(bd);
        paymentGroup = k == TPaymentKind::ptPaymentGroup || k == TPaymentKind::ptEnvironmentGroup;
    }
    if (!group && !paymentGroup) return;
    for (int32_t i = 0; i < lSD->SubData().Count(); ++i)
        MakeSubdataUnique(&lSD->SubData().Items(i), group && lCopying);
}

void TKVMain::SyncMainNodesToReference()
{
    TKVMainList& list = KVMainList();
    TKVMain* ref = list.Count() > 0 ? list.Items(0) : nullptr;
    if (!ref || this == ref || CurrentKVMain() == ref || FRoot.Count() != ref->FRoot.Count()) return;
    const TFormDataRegister& reg = FormDataRegister();
    auto isCategory = [&reg](const QString& FormClassName) {
        for (const TFormDataRegisterData& e : reg.Entries())
            if (e.FormClassName == FormClassName) return e.RootBaseID != -1;
        return false;
    };
    for (int32_t i = 0; i < FRoot.Count(); ++i) {
        TKVSubData& own = FRoot.Items(i);
        TKVSubData& theirs = ref->FRoot.Items(i);
        TKVBaseData* o = own.BaseData();
        const TKVBaseData* t = theirs.BaseData();
        if (o && t && o->UniqueID() != t->UniqueID()) o->SetUniqueID(t->UniqueID());
        for (int32_t k = 0; k < theirs.SubData().Count(); ++k) {
            try {
                TKVSubData& refChild = theirs.SubData().Items(k);
                if (!isCategory(refChild.FormClassName) || k >= own.SubData().Count()) continue;
                TKVBaseData* oc = own.SubData().Items(k).BaseData();
                const TKVBaseData* tc = refChild.BaseData();
                if (oc && tc && oc->UniqueID() != tc->UniqueID()) oc->SetUniqueID(tc->UniqueID());
            } catch (...) {
                // One pair that cannot be aligned must not keep the others from it.
            }
        }
    }
}

}  // namespace kx
