/*
 * Builds the list of items that were added, changed or deleted between the project's alternatives,
 * with the first alternative as the reference. Generate goes through the registered root
 * categories and sends them to CompareCategory or, for payments, to ComparePaymentTree; both
 * append to FRows. They share one working record, FRec, and switch the current alternative as they
 * go, which is why Generate holds a guard for it. The comparison also rewrites flags on the items
 * themselves, such as AddedInAlternative, and the state shown is read from those flags.
 */
#include "compare/CompareOverview.h"

#include "document/FormDataRegister.h"
#include "document/KVBaseData.h"
#include "document/KVMain.h"
#include "economy/EcoMergedTree.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"

#include <QtCore/QHash>

#include <algorithm>

namespace kx {

// Absent and unchanged both give an empty text, so the text alone can't tell the two apart.
QString ChangedModifiedText(TChangedModifiesType State)
{
    switch (State) {
        case cmtAdded:
            return QStringLiteral("Added");
        case cmtModified:
            return QStringLiteral("Changed");
        case cmtDeleted:
            return QStringLiteral("Deleted");
        case cmtNotFound:
        case cmtUnchangedModified:
            break;
    }
    return QString();
}

namespace {

bool AnyFlag(const TKVBaseData& Item)
{
    return Item.AddedInAlternative || Item.ModifiedInAlternative() || Item.RefHasDeletedInAlternative;
}

// Added wins over changed when both apply. Deleted is not decided here, since it describes an
// alternative that has no copy to look at.
TChangedModifiesType StateOf(const TKVBaseData& Item)
{
    if (Item.AddedInAlternative) return cmtAdded;
    if (Item.ModifiedInAlternative()) return cmtModified;
    return cmtUnchangedModified;
}

// The item with that id directly below Node, or nullptr.
TKVBaseData* ChildWithId(TKVSubData& Node, uint32_t UID)
{
    for (int32_t i = 0; i < Node.SubData().Count(); ++i)
        if (TKVBaseData* d = Node.SubData().Items(i).BaseData(); d && d->UniqueID() == UID) return d;
    return nullptr;
}

}  // namespace

// A negative index stands for the root itself, as used for categories without groups; otherwise
// the child at that index is taken.
TKVBaseData* TChangedModifiedBuilder::CategoryNode(TKVMain& Alt, int32_t BaseID, int32_t Index) const
{
    TKVBaseData* root = Alt.GetDataLevel0(BaseID);
    if (!root || Index < 0) return root;
    return Alt.GetData(root, Index);
}

TChangedModifiedList TChangedModifiedBuilder::Generate()
{
    TCurrentKVMainGuard keep;
    FRows.clear();
    FRec = {};
    FRec.CMList.assign(size_t(std::max(KVMainList().Count(), 0)), cmtNotFound);
    FUidList.clear();
    QList<int32_t> roots;
    FormDataRegister().FormGetRootIDList(roots);
    // Sorting makes the categories come out by ascending root id, whatever order the register
    // returns.
    std::sort(roots.begin(), roots.end());
    for (const int32_t id : roots) {
        switch (id) {
            case 200:
                for (int32_t group = 0; group < 3; ++group) CompareCategory(200, group);
                break;
            case 750:
                ComparePaymentTree(metEnvironment);
                break;
            case 800:
                ComparePaymentTree(metRevenues);
                ComparePaymentTree(metOperExp);
                for (int32_t group = 2; group < 5; ++group) CompareCategory(800, group);
                break;
            default:
                CompareCategory(id, -1);
                break;
        }
    }
    FUidList.clear();
    return std::move(FRows);
}

void TChangedModifiedBuilder::CompareCategory(int32_t BaseID, int32_t Index)
{
    TKVMainList& list = KVMainList();
    if (list.Count() == 0) return;
    // FUidList is not emptied between categories, so ids from earlier ones are tried again below;
    // those with no copy in this category are dropped there.
    const auto collect = [this](uint32_t UID) {
        if (std::find(FUidList.begin(), FUidList.end(), UID) == FUidList.end()) FUidList.push_back(UID);
    };

    // The reference's items, and whether some other alternative has lost one.
    QHash<uint32_t, QString> reference;
    TKVMain& ref = *list.Items(0);
    SetCurrentKVMain(&ref);
    if (TKVBaseData* cat = CategoryNode(ref, BaseID, Index))
        if (TKVSubData* node = ref.GetSubData(cat))
            for (int32_t i = 0; i < node->SubData().Count(); ++i) {
                TKVBaseData* item = node->SubData().Items(i).BaseData();
                if (!item) continue;
                if (!reference.contains(item->UniqueID())) reference.insert(item->UniqueID(), item->GetDataName());
                // Cleared first, so an earlier run leaves no trace. With three alternatives, an
                // item that only the third lacks is flagged.
                item->RefHasDeletedInAlternative = false;
                for (int32_t a = 1; a < list.Count(); ++a)
                    if (!list.Items(a)->GetSubDataById(item->UniqueID())) item->RefHasDeletedInAlternative = true;
            }
    for (int32_t a = 0; a < list.Count(); ++a) {
        TKVMain& alt = *list.Items(a);
        SetCurrentKVMain(&alt);
        TKVBaseData* cat = CategoryNode(alt, BaseID, Index);
        TKVSubData* node = cat ? alt.GetSubData(cat) : nullptr;
        if (!node) continue;
        if (AnyFlag(*cat)) collect(cat->UniqueID());
        for (int32_t i = 0; i < node->SubData().Count(); ++i) {
            TKVBaseData* item = node->SubData().Items(i).BaseData();
            if (!item) continue;
            // Needs the complete set of reference ids from the pass above. In the first
            // alternative itself this comes out false for each item.
            item->AddedInAlternative = !reference.contains(item->UniqueID());
            if (AnyFlag(*item)) collect(item->UniqueID());
        }
    }

    // One row an id that this category holds somewhere.
    for (const uint32_t uid : FUidList) {
        // FRec is shared by all rows, so the previous item's states and name have to be wiped
        // before this one is judged.
        std::fill(FRec.CMList.begin(), FRec.CMList.end(), cmtNotFound);
        FRec.Path.clear();
        FRec.Name.clear();
        FRec.UID = 0;
        std::vector<TKVBaseData*> copies(size_t(list.Count()), nullptr);  // below the node, or the node
        std::vector<bool> isNode(size_t(list.Count()), false);
        bool searching = true;
        for (int32_t a = 0; a < list.Count(); ++a) {
            TKVMain& alt = *list.Items(a);
            SetCurrentKVMain(&alt);
            TKVBaseData* cat = CategoryNode(alt, BaseID, Index);
            TKVSubData* node = cat ? alt.GetSubData(cat) : nullptr;
            if (!node) continue;
            TKVBaseData* found = nullptr;
            if (cat->UniqueID() == uid) {
                found = cat;
                isNode[size_t(a)] = true;
            } else {
                found = ChildWithId(*node, uid);
            }
            // Stored before the naming check below, so copies in later alternatives are still
            // gathered once the name is settled.
            copies[size_t(a)] = found;
            if (!found || !searching) continue;
            FRec.Name = found->GetDataName();
            FRec.UID = found->UniqueID();
            FRec.Path = FormDataRegister().GetRootNodeTextByFormClassName(node->FormClassName);
            // An item below the node is named by the first alternative that holds it; the
            // node itself by the last.
            if (!isNode[size_t(a)]) searching = false;
        }
        if (std::none_of(copies.begin(), copies.end(), [](const TKVBaseData* c) { return c != nullptr; })) continue;
        const TKVBaseData* refCopy = copies[0];
        // Only a flagged reference item turns gaps into deletions: an otherwise unchanged item
        // that is held, absent, held becomes unchanged, deleted, unchanged. An item the reference
        // lacks leaves its gaps as not found.
        if (refCopy && !isNode[0] && refCopy->RefHasDeletedInAlternative)
            for (int32_t a = 0; a < list.Count(); ++a)
                if (!copies[size_t(a)]) FRec.CMList[size_t(a)] = cmtDeleted;
        for (int32_t a = 0; a < list.Count(); ++a)
            if (const TKVBaseData* c = copies[size_t(a)]) FRec.CMList[size_t(a)] = StateOf(*c);
        if (!FRec.Name.isEmpty()) FRows.push_back(FRec);
    }
}

void TChangedModifiedBuilder::ComparePaymentTree(TEcoMergeType Kind)
{
    TKVMainList& list = KVMainList();
    if (list.Count() == 0) return;
    TEcoMergedTree merged;
    merged.MergeTrees(Kind);
    SetCurrentKVMain(list.Items(0));
    merged.Root().Walk([this](const TEcoMergedNode& Node, int32_t) {
        // An empty name means no row. CompareEconomyItemInAlternatives leaves it filled only where
        // the alternatives differ, and payment types that aren't compared leave it empty.
        FRec.Name.clear();
        const TKVBaseData* item = Node.Data();
        if (!item || dynamic_cast<const TEnvirMethodsBaseData*>(item) || dynamic_cast<const TEnvirMethodsData*>(item))
            return;
        const TEconomyData* payment = FindEconomyDataByUID(item->UniqueID());
        if (!payment) return;
        FRec.Path = payment->MyParent;
        if (payment->PaymentType() == ptPayment || payment->PaymentType() == ptEnvironment)
            CompareEconomyItemInAlternatives(payment->UniqueID());
        if (!FRec.Name.isEmpty()) FRows.push_back(FRec);
    });
}

void TChangedModifiedBuilder::CompareEconomyItemInAlternatives(uint32_t UID)
{
    TKVMainList& list = KVMainList();
    // The loop below switches the current alternative; the guard keeps that from reaching the
    // caller, which is in the middle of its tree walk.
    TCurrentKVMainGuard keep;
    std::vector<TEconomyData*> copies(size_t(list.Count()), nullptr);
    for (int32_t a = 0; a < list.Count(); ++a) {
        SetCurrentKVMain(list.Items(a));
        const TEconomyDataCalc* eco = GetEconomyDataCalc();
        copies[size_t(a)] = eco ? eco->GetEconomyData(UID) : nullptr;
    }
    const TEconomyData* named = nullptr;
    for (const TEconomyData* c : copies)
        if (c && !named) named = c;
    if (!named) {
        FRec.Name.clear();
        return;
    }
    FRec.Name = named->GetDataName();
    FRec.UID = UID;
    const bool inReference = copies[0] != nullptr;
    bool missing = false;
    bool modified = false;
    for (int32_t a = 0; a < list.Count(); ++a) {
        FRec.CMList[size_t(a)] = cmtNotFound;
        const TEconomyData* c = copies[size_t(a)];
        if (!c) {
            missing = true;
            if (inReference && a > 0) FRec.CMList[size_t(a)] = cmtDeleted;
        } else if (c->ModifiedInAlternative()) {
            modified = true;
        }
    }
    // Set afresh on every run: a payment that has since come into the reference is no
    // longer added anywhere.
    const bool added = missing && !inReference;
    for (TEconomyData* c : copies)
        if (c) c->AddedInAlternative = added;
    // Comes after the flags are written, so a payment now present and unmodified everywhere still
    // has its old added flag cleared.
    if (!missing && !modified) {
        FRec.Name.clear();
        return;
    }
    // An unmodified copy that isn't added keeps cmtNotFound here, unlike in CompareCategory; both
    // show as blank. A payment held only by the second of three alternatives gives not found,
    // added, not found.
    for (int32_t a = 0; a < list.Count(); ++a) {
        const TEconomyData* c = copies[size_t(a)];
        if (!c) continue;
        if (c->AddedInAlternative)
            FRec.CMList[size_t(a)] = cmtAdded;
        else if (c->ModifiedInAlternative())
            FRec.CMList[size_t(a)] = cmtModified;
    }
}

}  // namespace kx
